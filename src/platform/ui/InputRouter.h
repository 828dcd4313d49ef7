#pragma once
// Publishes Qt's key and mouse events as the controls' events.
//
// One filter on the application sees each input event before any widget does. The event goes
// to the nearest control up the receiving widget's parent chain within its window (a grid's
// viewport belongs to the grid, a form's client area to the form); popup menus and message
// boxes belong to no control and are left alone.
//
// Keys: the form's handlers first when its KeyPreview is set, then the control's; key down
// before key press. A handler that sets the key to 0 or raises consumes it; a changed key is
// what the widget then receives. Key up follows the same rules. Auto-repeated key releases
// are not published, as the system sends none.
//
// Mouse: the widget handles the event first (a grid has moved to the clicked cell when
// OnMouseDown runs), then the control's handler gets it in its client coordinates. A double
// click fires OnDblClick, then OnMouseDown with ssDouble.
//
// Every handler runs inside RunGuarded.

namespace tv {

// Installs the filter once per application object; every control calls it when it is made.
void InstallInputRouter();

}  // namespace tv
