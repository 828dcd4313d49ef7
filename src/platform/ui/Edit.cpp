/*
 * Implements a one-line edit over a QLineEdit, plus two helpers: QtInputMask rewrites a field's
 * edit mask in Qt's input-mask syntax, and CutToBytes trims byte text to a byte limit. The edit
 * keeps its byte text in text_. Typing reaches it through the textChanged handler, which trims to
 * MaxLength, reads the text back and fires Change. SetTextValue applies CharCase and MaxLength
 * before pushing the text into the widget. updating_ silences the handler while the control
 * rewrites the widget itself.
 */
#include "platform/ui/Edit.h"

#include <string_view>

#include <QLineEdit>

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

// The body is the text before the first ';', and the blank is the character right after the
// second. E.g. "99:99:99;1; " gives the body "99:99:99" and the blank ' ', and ':' passes through
// as a literal, so the result is "00:00:00; ".
std::string QtInputMask(const std::string& editMask) {
    const std::size_t semi = editMask.find(';');
    const std::string body = editMask.substr(0, semi);
    if (body.empty()) return {};
    char blank = '_';
    // A mask that ends right at its second ';' keeps the '_' blank.
    if (semi != std::string::npos)
        if (const std::size_t second = editMask.find(';', semi + 1); second != std::string::npos && second + 1 < editMask.size())
            blank = editMask[second + 1];
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        switch (c) {
        // A backslash copies the next character escaped; a lone backslash at the end is dropped.
        case '\\':
            if (i + 1 < body.size()) out += std::string("\\") + body[++i];
            break;
        case '!': break;  // blanks lead rather than trail: Qt has no such rule
        // The pair "<>" becomes Qt's '!'; a lone '<' or '>' keeps its meaning as a lower-case or
        // upper-case switch.
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '>': out += '>'; break;
        // Each letter maps to Qt's letter for the same kind of character; for digits this swaps
        // '9' and '0'.
        case '9': out += '0'; break;
        case '0': out += '9'; break;
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '#': out += '#'; break;
        default:
            // Qt's own mask letters are plain characters here.
            if (std::string_view("NnXxHhBbDd[]{}").find(c) != std::string_view::npos) out += '\\';
            out += c;
        }
    }
    // The blank is always appended after a ';', Qt's separator for the blank character.
    return out + ";" + blank;
}


namespace {
const TEnumInfo kCharCases{{"ecNormal", "ecUpperCase", "ecLowerCase"}};
}  // namespace

// A limit of 0 or less means no limit. Lead bytes step by 2, and a pair that would cross the limit
// is left out. E.g. with a limit of 3 and two two-byte characters: i goes 0→2, then 2+2=4 exceeds
// 3, so 2 bytes are kept.
std::string CutToBytes(const std::string& text, int maxBytes, int codePage) {
    if (maxBytes <= 0 || static_cast<int>(text.size()) <= maxBytes) return text;
    int i = 0;
    while (i < maxBytes) {
        int step = IsLeadByte(static_cast<unsigned char>(text[i]), codePage) ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return text.substr(0, i);
}

const TClassInfo& TEdit::StaticClass() {
    static const TClassInfo info = ClassBuilder<TEdit>("TEdit", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Int("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength)
                                       .Bool("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly)
                                       .Int("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar)
                                       .Enum("CharCase", kCharCases, &TEdit::CharCase, &TEdit::SetCharCase)
                                       .Text("ImeName", &TEdit::ImeName, &TEdit::SetImeName)
                                       .Bool("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect)
                                       .Event("OnChange", &TEdit::OnChange)
                                       .Build();
    return info;
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner, NewWidget<QLineEdit>()) {
    Widget()->resize(121, 21);  // the class library's default size
    SetTabStop(true);
    // Fires for user edits and for SetTextValue's setText; it is skipped only while updating_ is
    // set.
    QObject::connect(Edit(), &QLineEdit::textChanged, [this] {
        if (updating_) return;
        // Keep what the user typed within MaxLength bytes.
        if (maxLength_ > 0) {
            std::string bytes = Encode(Edit()->text());
            std::string cut = CutToBytes(bytes, maxLength_, CodePage());
            // The widget is rewritten only when trimming removed bytes; updating_ keeps that
            // rewrite from running this handler again.
            if (cut.size() != bytes.size()) {
                updating_ = true;
                Edit()->setText(Decode(cut));
                updating_ = false;
            }
        }
        // text_ is read back from the widget after any trim, so it holds exactly what is shown,
        // encoded in the current code page.
        text_ = Encode(Edit()->text());
        RunGuarded([this] { Change(); });
    });
}

QLineEdit* TEdit::Edit() const { return static_cast<QLineEdit*>(Widget()); }

// The case is converted first and the bytes are cut after that.
std::string TEdit::Fitted(const std::string& text) const {
    std::string t = charCase_ == ecUpperCase ? UpperCase(text) : charCase_ == ecLowerCase ? LowerCase(text) : text;
    return CutToBytes(t, maxLength_, CodePage());
}

const std::string& TEdit::GetText() const { return text_; }

// Text that already matches after fitting changes nothing and fires no OnChange.
void TEdit::SetTextValue(const std::string& text) {
    std::string fitted = Fitted(text);
    if (fitted == text_) return;
    text_ = fitted;
    if (Edit()) Edit()->setText(Decode(text_));  // fires OnChange
}

// updating_ keeps the redisplay from firing OnChange and from encoding text_ again out of the
// widget.
void TEdit::UpdateTexts() {
    // A new code page shows the same bytes differently.
    if (!Edit()) return;
    updating_ = true;
    Edit()->setText(Decode(text_));
    updating_ = false;
}

void TEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    if (Edit()) Edit()->setReadOnly(v);
}

void TEdit::SetPasswordChar(int c) {
    passwordChar_ = c;
    // Any nonzero character switches to password echo; the widget shows Qt's own mask character,
    // not c.
    if (Edit()) Edit()->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SelectAll() {
    if (Edit()) Edit()->selectAll();
}

}  // namespace tv
