/*
 * Implements the string lists declared with it: an ordered vector of text and object-pointer pairs
 * with bounds-checked access, Name=Value lookup, and conversion to and from CR LF text, comma text
 * and plain vectors. Each change that alters the strings goes through Changed, which either raises
 * OnChange at once or, inside a BeginUpdate/EndUpdate bracket, marks it pending so that EndUpdate
 * raises it once.
 */
#include "platform/component/StringList.h"

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"

namespace tv {

const TClassInfo& TStrings::StaticClass() {
    // Publishes Text as the only property, so reading or writing a list through type information
    // goes through Text and SetText.
    static const TClassInfo info = ClassBuilder<TStrings>("TStrings", &TPersistent::StaticClass())
                                       .Text("Text", &TStrings::Text, &TStrings::SetText)
                                       .Build();
    return info;
}

const TClassInfo& TStringList::StaticClass() {
    // Adds no properties; it inherits the published Text through its parent class info.
    static const TClassInfo info = ClassBuilder<TStringList>("TStringList", &TStrings::StaticClass()).Build();
    return info;
}

namespace {
[[noreturn]] void OutOfRange(int index) { throw EListError("List index out of bounds (" + IntToStr(index) + ")"); }
}  // namespace

const std::string& TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) OutOfRange(index);
    return items_[index].text;
}

void TStrings::SetStrings(int index, const std::string& s) {
    if (index < 0 || index >= Count()) OutOfRange(index);
    items_[index].text = s;
    Changed();
}

TObject* TStrings::Objects(int index) const {
    if (index < 0 || index >= Count()) OutOfRange(index);
    return items_[index].object;
}

// Only the object pointer changes here, so OnChange is not raised.
void TStrings::SetObjects(int index, TObject* obj) {
    if (index < 0 || index >= Count()) OutOfRange(index);
    items_[index].object = obj;
}

int TStrings::Add(const std::string& s, TObject* obj) {
    items_.push_back({s, obj});
    Changed();
    return Count() - 1;
}

// An index equal to Count is accepted and appends the string.
void TStrings::Insert(int index, const std::string& s, TObject* obj) {
    if (index < 0 || index > Count()) OutOfRange(index);
    items_.insert(items_.begin() + index, Item{s, obj});
    Changed();
}

void TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) OutOfRange(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i].text, s)) return i;
    return -1;
}

// Both indexes must name existing items; the item is taken out and put back, so moving 0 to 2 in
// [a,b,c] gives [b,c,a].
void TStrings::Move(int from, int to) {
    if (from == to) return;
    if (from < 0 || from >= Count()) OutOfRange(from);
    if (to < 0 || to >= Count()) OutOfRange(to);
    Item it = items_[from];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, it);
    Changed();
}

std::string TStrings::Text() const {
    std::string out;
    for (const Item& i : items_) out += i.text + "\r\n";
    return out;
}

// The update bracket folds the clearing and every pushed line into one OnChange. A break at the
// very end adds no empty last line: "a\r\nb\r\n" gives two lines, while "a\r\r" gives "a" and "".
void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    items_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            items_.push_back({std::string(text.substr(start)), nullptr});
            break;
        }
        items_.push_back({std::string(text.substr(start, end - start)), nullptr});
        // A CR directly followed by LF counts as one break; a lone CR or LF counts as one break
        // each.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    Changed();
    EndUpdate();
}

std::string TStrings::CommaText() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        if (i) out += ',';
        const std::string& s = items_[i].text;
        // Empty strings and those holding a space, comma or double quote are quoted, with inner
        // quotes doubled: he"y becomes "he""y".
        bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

// Splits at the first '=', so "a=b=c" has the name "a"; a line with no '=' has an empty name.
std::string TStrings::Names(int index) const {
    const std::string& s = Strings(index);
    std::size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        std::size_t eq = items_[i].text.find('=');
        if (eq != std::string::npos && SameText(std::string_view(items_[i].text).substr(0, eq), name)) return i;
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    // The value is everything after the first '='.
    return i < 0 ? std::string() : items_[i].text.substr(items_[i].text.find('=') + 1);
}

// An empty value removes the named line rather than storing "name=".
void TStrings::SetValues(std::string_view name, const std::string& value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0)
        Add(std::string(name) + "=" + value);
    else
        SetStrings(i, std::string(name) + "=" + value);
}

void TStrings::Assign(const TPersistent& source) {
    auto* other = dynamic_cast<const TStrings*>(&source);
    // A source that is not a string list goes to the base class's Assign.
    if (!other) return TPersistent::Assign(source);
    BeginUpdate();
    items_ = other->items_;
    Changed();
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    for (const Item& i : other.items_) items_.push_back(i);
    Changed();
    EndUpdate();
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> out;
    for (const Item& i : items_) out.push_back(i.text);
    return out;
}

void TStrings::SetVector(const std::vector<std::string>& lines) {
    BeginUpdate();
    items_.clear();
    for (const std::string& s : lines) items_.push_back({s, nullptr});
    Changed();
    EndUpdate();
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate leaves the count at zero and raises nothing.
    if (updateCount_ > 0 && --updateCount_ == 0 && pending_) {
        pending_ = false;
        OnChange(this);
    }
}

void TStrings::Changed() {
    if (updateCount_ > 0) {
        pending_ = true;
        return;
    }
    OnChange(this);
}

}  // namespace tv
