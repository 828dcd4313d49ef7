#pragma once
// The code page a control shows its byte texts in: its font's character set decides (134 GB,
// 136 BIG5, anything else the system code page).

#include <QString>
#include <string>
#include <string_view>

namespace tv {

int CharsetCodePage(int charset);
QString DecodeText(std::string_view bytes, int codePage);
std::string EncodeText(const QString& text, int codePage);

}  // namespace tv
