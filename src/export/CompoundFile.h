#pragma once
// The container of a .xls file: a compound document (version 3, 512-byte sectors) holding one
// stream. A stream shorter than 4096 bytes is padded to that size, so everything lives in
// regular sectors and no mini stream is needed; the allocation table grows through extra
// DIFAT sectors, so streams of any size up to the format's limits fit.
//
//   std::string file = CompoundFileWithStream(u"Workbook", workbookBytes);

#include <string>
#include <string_view>

namespace tv {

std::string CompoundFileWithStream(std::u16string_view streamName, std::string_view stream);

}  // namespace tv
