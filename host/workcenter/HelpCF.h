#pragma once
// TfrmHelp: the help a program asks the host for (CallHelp with the program prefix and the
// topic), or the shell's own keys. Texts come from Help/<prefix>/<topic>.txt in the client
// folder when there is one; Esc closes the window.

#include "ShellForm.h"

namespace tv {

class TLabel;
class TMemo;

class TfrmHelp : public TShellForm {
public:
    explicit TfrmHelp(TComponent* owner) : TShellForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblTopic = nullptr;
    TMemo* mmHelp = nullptr;

    // A program's topic; empty prefix and topic show the shell's own help.
    void ShowTopic(const std::string& prefix, const std::string& topic);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

}  // namespace tv
