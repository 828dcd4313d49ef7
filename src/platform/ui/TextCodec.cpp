/*
 * Maps a font's character set to a code page, and converts byte texts to and from QString through
 * UTF-16 in that code page, so each control's texts are decoded and encoded the same way.
 */
#include "platform/ui/TextCodec.h"

#include "platform/component/Colors.h"
#include "platform/text/CodePage.h"

namespace tv {

int CharsetCodePage(int charset) {
    if (charset == GB2312_CHARSET) return CP_GB;
    if (charset == CHINESEBIG5_CHARSET) return CP_BIG5;
    return SystemCodePage();
}

QString DecodeText(std::string_view bytes, int codePage) {
    return QString::fromStdU16String(MultiByteToWide(bytes, codePage));
}

std::string EncodeText(const QString& text, int codePage) {
    return WideToMultiByte(text.toStdU16String(), codePage);
}

}  // namespace tv
