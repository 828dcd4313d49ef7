#pragma once
// TfrmCharacters: the characteristics picker, the look-up window over the company's item
// characteristics with a caption of its own.

#include "LookupWinCF.h"

namespace tv {

class TfrmCharacters : public TfrmLookupWin {
public:
    explicit TfrmCharacters(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace tv
