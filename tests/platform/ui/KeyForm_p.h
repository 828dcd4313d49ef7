/*
 * Bound handlers funnel into three private helpers, Key, Char and Mouse, which append one text
 * line to log and one shift state to shifts per event, so a test can check both in order. Key and
 * press hooks run after logging and receive the key by reference, so a test can rewrite or swallow
 * the key the control would otherwise act on. The double-click and menu handlers append to log
 * only, and only the first edit's mouse-down calls onMouse.
 */
#pragma once
// A form whose key and mouse handlers, bound by name from its resource, log what they see and
// then let the test act on the key.

#include <functional>
#include <string>
#include <vector>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "res/KeyForm.h"

namespace tv::test {

class TfrmKeys : public TForm {
public:
    using TForm::TForm;
    // The function-local static builds the class info once, on first call, chaining to TForm's
    // info; the field and method names registered here are what the resource's names are matched
    // against.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmKeys>("TfrmKeys", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::KeyForm)
                                           .Field("pnlMain", &TfrmKeys::pnlMain)
                                           .Field("edFirst", &TfrmKeys::edFirst)
                                           .Field("edSecond", &TfrmKeys::edSecond)
                                           .Field("lblNote", &TfrmKeys::lblNote)
                                           .Method("FormKeyDown", &TfrmKeys::FormKeyDown)
                                           .Method("FormKeyPress", &TfrmKeys::FormKeyPress)
                                           .Method("FormKeyUp", &TfrmKeys::FormKeyUp)
                                           .Method("FormMouseDown", &TfrmKeys::FormMouseDown)
                                           .Method("pnlMainKeyDown", &TfrmKeys::pnlMainKeyDown)
                                           .Method("pnlMainMouseDown", &TfrmKeys::pnlMainMouseDown)
                                           .Method("pnlMainMouseUp", &TfrmKeys::pnlMainMouseUp)
                                           .Method("pnlMainMouseMove", &TfrmKeys::pnlMainMouseMove)
                                           .Method("pnlMainDblClick", &TfrmKeys::pnlMainDblClick)
                                           .Method("edKeyDown", &TfrmKeys::edKeyDown)
                                           .Method("edKeyPress", &TfrmKeys::edKeyPress)
                                           .Method("edKeyUp", &TfrmKeys::edKeyUp)
                                           .Method("edFirstMouseDown", &TfrmKeys::edFirstMouseDown)
                                           .Method("lblNoteMouseDown", &TfrmKeys::lblNoteMouseDown)
                                           .Method("miSaveClick", &TfrmKeys::miSaveClick)
                                           .Build();
        return info;
    }
    // Returning the derived info lets code holding a TForm find the fields and handlers registered
    // above.
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Key handlers log "<sender> down|press|up <code>" and then call the matching hook.
    void FormKeyDown(TObject* s, Word& key, TShiftState shift) { Key(s, "down", key, shift, onDown); }
    // Press events carry no shift state, so Char records an empty one.
    void FormKeyPress(TObject* s, char& key) { Char(s, key); }
    void FormKeyUp(TObject* s, Word& key, TShiftState shift) { Key(s, "up", key, shift, onUp); }
    void pnlMainKeyDown(TObject* s, Word& key, TShiftState shift) { Key(s, "down", key, shift, onDown); }
    // Both edits may share this handler; Who(s) tells them apart in the log by the sender's name.
    void edKeyDown(TObject* s, Word& key, TShiftState shift) { Key(s, "down", key, shift, onDown); }
    void edKeyPress(TObject* s, char& key) { Char(s, key); }
    void edKeyUp(TObject* s, Word& key, TShiftState shift) { Key(s, "up", key, shift, onUp); }

    // Mouse handlers log "<sender> <what> <button> <x>,<y>".
    void FormMouseDown(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Mouse(s, "down", b, sh, x, y); }
    void pnlMainMouseDown(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Mouse(s, "down", b, sh, x, y); }
    void pnlMainMouseUp(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Mouse(s, "up", b, sh, x, y); }
    // A move has no button; -1 makes Mouse leave the button word out, e.g. "pnlMain move 4,7".
    void pnlMainMouseMove(TObject* s, TShiftState sh, int x, int y) { Mouse(s, "move", -1, sh, x, y); }
    // Logs no coordinates and adds no entry to shifts.
    void pnlMainDblClick(TObject* s) { log.push_back(Who(s) + " dblclick"); }
    // Logs first, then calls onMouse, so the hook already sees this event in log.
    void edFirstMouseDown(TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Mouse(s, "down", b, sh, x, y);
        if (onMouse) onMouse();
    }
    void lblNoteMouseDown(TObject* s, TMouseButton b, TShiftState sh, int x, int y) { Mouse(s, "down", b, sh, x, y); }
    // Logged without a sender name and with no entry in shifts.
    void miSaveClick(TObject*) { log.push_back("save"); }

    // Null until the resource has been loaded and the registered fields are filled.
    TPanel* pnlMain = nullptr;
    TEdit* edFirst = nullptr;
    TEdit* edSecond = nullptr;
    TLabel* lblNote = nullptr;

    std::vector<std::string> log;
    std::vector<TShiftState> shifts;  // of every key and mouse event, in log order
    // All hooks start empty, so by default the handlers only log.
    std::function<void(const std::string& who, Word& key)> onDown;
    std::function<void(const std::string& who, Word& key)> onUp;
    std::function<void(const std::string& who, char& key)> onPress;
    std::function<void()> onMouse;

private:
    // Gives "form" for the form itself, the component's Name for any other component, and "?" for
    // a null sender or one that is not a TComponent, since dynamic_cast yields null for both.
    std::string Who(TObject* sender) const {
        auto* c = dynamic_cast<TComponent*>(sender);
        return c == this ? "form" : c ? c->Name() : "?";
    }
    void Key(TObject* s, const char* what, Word& key, TShiftState shift,
             const std::function<void(const std::string&, Word&)>& hook) {
        // The code is logged before the hook runs, so the log shows the key as it arrived even if
        // the hook changes it.
        log.push_back(Who(s) + " " + what + " " + std::to_string(key));
        shifts.push_back(shift);
        if (hook) hook(Who(s), key);
    }
    void Char(TObject* s, char& key) {
        // The cast keeps bytes above 127 positive, so a key of '\x82' logs as 130 rather than a
        // negative number.
        log.push_back(Who(s) + " press " + std::to_string(static_cast<unsigned char>(key)));
        shifts.push_back({});
        if (onPress) onPress(Who(s), key);
    }
    void Mouse(TObject* s, const char* what, int button, TShiftState shift, int x, int y) {
        // Any non-negative button other than left or right is logged as " middle".
        std::string b = button < 0 ? "" : button == mbLeft ? " left" : button == mbRight ? " right" : " middle";
        // For example, a left press at 10,20 on the panel logs "pnlMain down left 10,20".
        log.push_back(Who(s) + " " + what + b + " " + std::to_string(x) + "," + std::to_string(y));
        shifts.push_back(shift);
    }
};

}  // namespace tv::test
