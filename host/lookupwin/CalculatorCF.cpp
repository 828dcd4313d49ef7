/*
 * Evaluates the calculator line with a small recursive-descent parser and runs the calculator
 * dialog around it. EvaluateExpression strips blanks, commas and tabs, then Parser walks the text
 * once through Expression, Term and Factor, one function per level of precedence. CalculatorText
 * turns a value back into the line's text. Open fills the line from the field, the keys and
 * buttons edit it, and Evaluate is the one place that parses it, storing the text form in answer_
 * for Answer to return.
 */
#include "CalculatorCF.h"

#include <QLineEdit>
#include <cmath>
#include <cstdio>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "res/CalculatorCF.h"

namespace tv {

namespace {

// expression := term { (+|-) term };  term := factor { (*|/) factor };
// factor := [+|-] factor | number | "(" expression ")"
class Parser {
public:
    // Commas are dropped with the blanks, so "1,234.5 * 2" is read as "1234.5*2".
    explicit Parser(std::string text) {
        for (char c : text)
            if (c != ' ' && c != ',' && c != '\t') s_ += c;
    }
    // Succeeds only when the whole text was consumed and the value is finite: "2)" leaves a
    // character behind and fails, and a product that overflows to infinity is rejected here.
    std::optional<double> Run() {
        auto v = Expression();
        if (!v || at_ != s_.size() || !std::isfinite(*v)) return std::nullopt;
        return v;
    }

private:
    std::optional<double> Expression() {
        auto v = Term();
        // The loop is left-associative: "8-3-2" is (8-3)-2 = 3, since each Term is folded into the
        // running value before the next operator is read.
        while (v && at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
            const char op = s_[at_++];
            auto r = Term();
            if (!r) return std::nullopt;
            *v = op == '+' ? *v + *r : *v - *r;
        }
        return v;
    }
    std::optional<double> Term() {
        auto v = Factor();
        while (v && at_ < s_.size() && (s_[at_] == '*' || s_[at_] == '/')) {
            const char op = s_[at_++];
            auto r = Factor();
            // A zero divisor fails the whole expression instead of giving infinity, so "1/(2-2)"
            // answers none.
            if (!r || (op == '/' && *r == 0)) return std::nullopt;
            *v = op == '*' ? *v * *r : *v / *r;
        }
        return v;
    }
    std::optional<double> Factor() {
        // depth_ counts nested factors (signs and brackets) open at once; more than 200 fails,
        // which bounds the recursion on input such as a long run of "(" or "-".
        if (at_ >= s_.size() || ++depth_ > 200) return std::nullopt;
        std::optional<double> v;
        if (s_[at_] == '+' || s_[at_] == '-') {
            // A sign binds to one factor only, so "-2*3" is (-2)*3 and "--4" is 4.
            const bool neg = s_[at_++] == '-';
            v = Factor();
            if (v && neg) *v = -*v;
        } else if (s_[at_] == '(') {
            ++at_;
            v = Expression();
            if (!v || at_ >= s_.size() || s_[at_] != ')') return std::nullopt;
            ++at_;
        } else {
            const std::size_t start = at_;
            bool dot = false;
            // Digits with at most one dot: ".5" reads as 0.5 and "5." as 5; in "1.2.3" the scan
            // stops at the second dot, which is then left over and Run fails.
            while (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || (s_[at_] == '.' && !dot))) {
                dot = dot || s_[at_] == '.';
                ++at_;
            }
            const std::string number = s_.substr(start, at_ - start);
            if (number.empty() || number == ".") return std::nullopt;
            v = std::strtod(number.c_str(), nullptr);
        }
        --depth_;
        return v;
    }
    std::string s_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

std::optional<double> EvaluateExpression(const std::string& text) { return Parser(text).Run(); }

std::string CalculatorText(double value) {
    char buf[64];
    // Fixed notation with ten decimals, then trailing zeros and a bare dot are cut: 2.5 gives
    // "2.5000000000" and then "2.5", and 3 gives "3".
    std::snprintf(buf, sizeof buf, "%.10f", value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.00000000001 prints as "-0.0000000000" and trims to "-0"; it is
    // shown as "0".
    if (s == "-0") s = "0";
    return s;
}

const TClassInfo& TfrmCalculator::StaticClass() {
    using T = TfrmCalculator;
    static const TClassInfo info = ClassBuilder<T>("TfrmCalculator", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::CalculatorCF)
                                       .Field("edExpression", &T::edExpression)
                                       .Field("lblResult", &T::lblResult)
                                       .Field("btn0", &T::btn0).Field("btn1", &T::btn1).Field("btn2", &T::btn2)
                                       .Field("btn3", &T::btn3).Field("btn4", &T::btn4).Field("btn5", &T::btn5)
                                       .Field("btn6", &T::btn6).Field("btn7", &T::btn7).Field("btn8", &T::btn8)
                                       .Field("btn9", &T::btn9).Field("btnDot", &T::btnDot)
                                       .Field("btnAdd", &T::btnAdd).Field("btnSub", &T::btnSub)
                                       .Field("btnMul", &T::btnMul).Field("btnDiv", &T::btnDiv)
                                       .Field("btnEquals", &T::btnEquals).Field("btnClear", &T::btnClear)
                                       .Field("btnOK", &T::btnOK).Field("btnCancel", &T::btnCancel)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("KeyButtonClick", &T::KeyButtonClick)
                                       .Method("btnEqualsClick", &T::btnEqualsClick)
                                       .Method("btnClearClick", &T::btnClearClick)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("btnCancelClick", &T::btnCancelClick)
                                       .Build();
    return info;
}

TfrmCalculator::TfrmCalculator(TComponent* owner) : THostDialog(owner) {}

void TfrmCalculator::Open(const std::string& text) {
    const auto v = EvaluateExpression(text);
    // A field text that does not evaluate starts an empty line; one that does is normalised, so
    // "1,000" opens as "1000".
    edExpression->SetText(v ? CalculatorText(*v) : std::string());
    lblResult->SetCaption("");
    // The cursor after the value: an operator typed goes on from it.
    SetActiveControl(edExpression);
    edExpression->Edit()->end(false);
}

bool TfrmCalculator::Evaluate(bool intoLine) {
    const auto v = EvaluateExpression(edExpression->Text());
    // On failure answer_ keeps its last value and the dialog stays open; only the label tells the
    // user.
    if (!v) {
        lblResult->SetCaption(LangText("sInvalid", "算式有误"));
        return false;
    }
    answer_ = CalculatorText(*v);
    lblResult->SetCaption("= " + answer_);
    if (intoLine) {
        edExpression->SetText(answer_);
        edExpression->Edit()->end(false);
    }
    return true;
}

// Only handled keys are cleared to 0; any other key returns early and reaches the edit as typing.
void TfrmCalculator::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_RETURN) {
        if (Evaluate(false)) SetModalResult(mrOk);
    } else if (key == VK_ESCAPE) {
        SetModalResult(mrCancel);
    } else if (key == VK_DELETE && shift.Contains(ssCtrl)) {
        btnClearClick(this);
    } else {
        return;
    }
    key = 0;
}

void TfrmCalculator::KeyButtonClick(TObject* sender) {
    auto* button = dynamic_cast<TButton*>(sender);
    if (!button) return;
    std::string add = button->Caption();
    // The multiply and divide buttons show symbols the parser does not read, so they type "*" and
    // "/". Only the caption's first byte is inserted, at the edit's cursor.
    if (add == "×") add = "*";
    else if (add == "÷") add = "/";
    edExpression->Edit()->insert(QString::fromStdString(add.substr(0, 1)));
    // Focus goes back to the line so typing can go on after a button click.
    SetActiveControl(edExpression);
}

void TfrmCalculator::btnEqualsClick(TObject*) { Evaluate(true); }

void TfrmCalculator::btnClearClick(TObject*) {
    edExpression->SetText("");
    lblResult->SetCaption("");
    SetActiveControl(edExpression);
}

void TfrmCalculator::btnOKClick(TObject*) {
    if (Evaluate(false)) SetModalResult(mrOk);
}

void TfrmCalculator::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
