/*
 * Keeps a Lines string list and a QPlainTextEdit in step in both directions. The syncing_ flag
 * stops the round trip: an edit in the widget rewrites Lines without writing back to the widget,
 * and a change to Lines rewrites the widget without running the widget's handler. OnChange is
 * therefore fired only for widget text changes that UpdateTexts did not make, and it runs after
 * the flag is cleared.
 */
#include "platform/ui/Memo.h"

#include <QPlainTextEdit>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
const TEnumInfo kScrollStyles{{"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
}  // namespace

const TClassInfo& TMemo::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TMemo>("TMemo", &TWinControl::StaticClass())
            .Creatable()
            .Object<TStrings>("Lines", [](const TMemo& m) { return const_cast<TMemo&>(m).Lines(); },
                              [](TMemo& m, TStrings* s) {
                                  if (s) m.Lines()->Assign(*s);
                              })
            .Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly)
            .Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap)
            .Enum("ScrollBars", kScrollStyles, &TMemo::ScrollBars, &TMemo::SetScrollBars)
            .Int("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength)
            .Text("ImeName", &TMemo::ImeName, &TMemo::SetImeName)
            .Event("OnChange", &TMemo::OnChange)
            .Build();
    return info;
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner, NewWidget<QPlainTextEdit>()) {
    Widget()->resize(185, 89);  // the class library's default size
    SetTabStop(true);
    lines_.OnChange = [this](TObject*) {
        // While the widget is writing Lines, the change is not sent back to the widget.
        if (!syncing_) UpdateTexts();
    };
    QObject::connect(Editor(), &QPlainTextEdit::textChanged, [this] {
        if (syncing_) return;
        syncing_ = true;
        // The widget's text is converted back to the code page before it is stored.
        lines_.SetText(Encode(Editor()->toPlainText()));
        syncing_ = false;
        RunGuarded([this] { OnChange(this); });
    });
}

QPlainTextEdit* TMemo::Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

// The text is rebuilt on every call into a member so that a reference can be returned; that
// reference changes with the next call.
const std::string& TMemo::GetText() const {
    textCache_ = lines_.Text();
    return textCache_;
}

void TMemo::SetTextValue(const std::string& text) { lines_.SetText(text); }

void TMemo::UpdateTexts() {
    if (!Editor()) return;
    std::string joined;
    // Lines are joined with "\n" and no trailing newline. For example, "a" and "b" give "a\nb".
    for (int i = 0; i < lines_.Count(); ++i) joined += (i ? "\n" : "") + lines_.Strings(i);
    // setPlainText emits textChanged; the flag keeps that emission from rewriting Lines or firing
    // OnChange.
    syncing_ = true;
    Editor()->setPlainText(Decode(joined));
    syncing_ = false;
}

void TMemo::SetReadOnly(bool v) {
    readOnly_ = v;
    if (Editor()) Editor()->setReadOnly(v);
}

void TMemo::SetWordWrap(bool v) {
    wordWrap_ = v;
    if (Editor()) Editor()->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    if (!Editor()) return;
    bool h = s == ssHorizontal || s == ssBoth;
    bool v = s == ssVertical || s == ssBoth;
    // A direction that is not chosen gets scroll bars as needed rather than none, so ssNone still
    // shows bars when the text overflows.
    Editor()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    Editor()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

}  // namespace tv
