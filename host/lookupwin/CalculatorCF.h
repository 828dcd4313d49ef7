#pragma once
// TfrmCalculator: a calculator over one expression line (+ - * /, brackets, the usual
// precedence). It opens with the field's number; Enter answers the expression's value,
// "=" shows it in the line, Esc cancels.

#include <optional>
#include <string>

#include "HostDialog.h"

namespace tv {

class TButton;
class TEdit;
class TLabel;

// The value of an arithmetic expression; none for a malformed one or a division by zero.
// Blanks and thousands separators are ignored.
std::optional<double> EvaluateExpression(const std::string& text);
// The value as the answer's text: at most ten decimals, no trailing zeros, "-" for negatives.
std::string CalculatorText(double value);

class TfrmCalculator : public THostDialog {
public:
    explicit TfrmCalculator(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TEdit* edExpression = nullptr;
    TLabel* lblResult = nullptr;
    TButton *btn0 = nullptr, *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr, *btn4 = nullptr;
    TButton *btn5 = nullptr, *btn6 = nullptr, *btn7 = nullptr, *btn8 = nullptr, *btn9 = nullptr;
    TButton *btnDot = nullptr, *btnAdd = nullptr, *btnSub = nullptr, *btnMul = nullptr, *btnDiv = nullptr;
    TButton *btnEquals = nullptr, *btnClear = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

    // The field's text; one that is not a number starts an empty line.
    void Open(const std::string& text);
    const std::string& Answer() const noexcept { return answer_; }

    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void KeyButtonClick(TObject* sender);  // digits and operators: the button's caption is typed
    void btnEqualsClick(TObject* sender);
    void btnClearClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);

private:
    bool Evaluate(bool intoLine);
    std::string answer_;
};

}  // namespace tv
