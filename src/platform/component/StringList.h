#pragma once
// String lists: the Items of combo and list boxes, the Lines of memos, the class library's
// TStringList. Strings are byte strings; Text joins lines with CR LF. IndexOf compares without
// regard to case, as the class library's lists do. OnChange fires after every change, once per
// BeginUpdate/EndUpdate bracket.

#include <string>
#include <string_view>
#include <vector>

#include "platform/component/ClassInfo.h"

namespace tv {

class TStrings : public TPersistent {
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const;  // EListError out of range
    void SetStrings(int index, const std::string& s);
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* obj);
    int Add(const std::string& s, TObject* obj = nullptr);
    void Insert(int index, const std::string& s, TObject* obj = nullptr);
    void Delete(int index);
    void Clear();
    int IndexOf(std::string_view s) const;  // -1 when absent
    void Move(int from, int to);

    std::string Text() const;  // every line followed by CR LF
    void SetText(std::string_view text);  // splits at CR LF, LF or CR
    std::string CommaText() const;
    // Name=Value lines.
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, const std::string& value);
    int IndexOfName(std::string_view name) const;

    void Assign(const TPersistent& source) override;
    void AddStrings(const TStrings& other);
    std::vector<std::string> ToVector() const;
    void SetVector(const std::vector<std::string>& lines);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    TNotifyEvent OnChange;

private:
    void Changed();
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    std::vector<Item> items_;
    int updateCount_ = 0;
    bool pending_ = false;
};

class TStringList : public TStrings {
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace tv
