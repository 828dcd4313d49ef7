#pragma once
// Synthesised keyboard and mouse input, delivered as the window system delivers it: keys to
// the control's focused widget after the application's shortcuts had their chance, mouse
// buttons to the widget under the point (and, while a button is held, to the widget that got
// the press). Everything the input sets off has run when a call returns.
//
//   SendKey(*edit, VK_RETURN);                        // key down (and press), key up
//   SendKey(*form, 'V', {ssCtrl, ssAlt});             // to the form's focused control
//   SendChars(*edit, "EQ01");                         // bytes of the control's code page
//   SendClick(*grid, mbLeft, {ssCtrl}, 40, 30);       // client coordinates

#include <string>

#include "platform/ui/Input.h"

namespace tv {

class TControl;
class TWinControl;

void SendKeyDown(TWinControl& control, Word key, TShiftState shift = {});
void SendKeyUp(TWinControl& control, Word key, TShiftState shift = {});
void SendKey(TWinControl& control, Word key, TShiftState shift = {});
// Types each character of text (bytes in the control's code page) as one key.
void SendChars(TWinControl& control, const std::string& text);

// The shift state's ssShift, ssCtrl and ssAlt are the keys held with the mouse.
void SendMouseDown(TControl& control, TMouseButton button, TShiftState shift, int x, int y);
void SendMouseUp(TControl& control, TMouseButton button, TShiftState shift, int x, int y);
void SendMouseMove(TControl& control, TShiftState shift, int x, int y);
void SendClick(TControl& control, TMouseButton button, TShiftState shift, int x, int y);
// Press, release, double click, release: the sequence a double click makes.
void SendDblClick(TControl& control, TMouseButton button, TShiftState shift, int x, int y);

}  // namespace tv
