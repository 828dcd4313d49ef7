#pragma once
// The message catalogue every installation starts with: a simplified-Chinese and an English text
// for each coded message the programs show. "%s" marks where an argument goes.

#include <string>
#include <vector>

namespace tv {

struct CatalogueMessage {
    std::string code;
    std::string chinese;  // UTF-8
    std::string english;
};

const std::vector<CatalogueMessage>& BuiltInMessages();

}  // namespace tv
