/*
 * Registers the UI classes and then the grid class once, because a static local's initialiser runs
 * only on the first call.
 */
#include "platform/grid/GridClasses.h"

#include "platform/grid/DBGrid.h"
#include "platform/ui/UiClasses.h"

namespace tv {

void RegisterGridClasses() {
    static const bool done = [] {
        RegisterUiClasses();
        RegisterClass(TwwDBGrid::StaticClass());
        return true;
    }();
    (void)done;
}

}  // namespace tv
