/*
 * Registers TfrmCharacters as a creatable class with its own resource and TfrmLookupWin's class as
 * its parent; all behaviour comes from the look-up window.
 */
#include "CharactersCF.h"

#include "platform/component/ClassBuilder.h"
#include "res/CharactersCF.h"

namespace tv {

const TClassInfo& TfrmCharacters::StaticClass() {
    static const TClassInfo info = ClassBuilder<TfrmCharacters>("TfrmCharacters", &TfrmLookupWin::StaticClass())
                                       .Creatable()
                                       .Resource(res::CharactersCF)
                                       .Build();
    return info;
}

TfrmCharacters::TfrmCharacters(TComponent* owner) : TfrmLookupWin(owner) {}

}  // namespace tv
