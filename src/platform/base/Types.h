#pragma once
// Small value types that both the data layer and the controls use.

#include <cstdint>

namespace tv {

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

}  // namespace tv
