#pragma once
// TTranslator: the GB <-> BIG5 engine behind the code converter. It loads the outside
// conversion library libDirudodivi.so and calls its two procedures.
//
//   TTranslator t;                                // raises when the library is missing
//   std::string big5 = t.GBToBIG5(gbText);
//   Variant shown = ConvertVariantKind(&t, kConvertGBToBIG5, row);  // texts inside arrays too
//
// The library is looked for beside the binary that holds this code, then in ../lib from there
// (the build and installation layout), then by the loader's own search. Failures keep the
// messages the system has always shown: "Load Library %s Error!" (the library's file name) and
// "Get Library Procedure Address Error!".

#include <string>
#include <string_view>

#include "platform/base/Exceptions.h"
#include "platform/variant/Variant.h"

namespace tv {

inline constexpr const char* kConversionLibrary = "libDirudodivi.so";

// Kinds of a Variant conversion: 0 none, 1 BIG5 to GB, 2 GB to BIG5; others convert nothing.
inline constexpr int kConvertNone = 0;
inline constexpr int kConvertBIG5ToGB = 1;
inline constexpr int kConvertGBToBIG5 = 2;

class TTranslator {
public:
    // library: a path or file name to load instead of the standard one (tests).
    explicit TTranslator(const std::string& library = {});
    ~TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    // Empty stays empty. A failure of the library raises EConvertError.
    std::string GBToBIG5(std::string_view text) const;
    std::string BIG5ToGB(std::string_view text) const;

    // The file the standard constructor loads ("" when none is found, so the loader searches).
    static std::string LibraryPath();

private:
    using Proc = long (*)(const char*, long, char*, long);
    static std::string Call(Proc proc, const char* name, std::string_view text);

    void* handle_ = nullptr;
    Proc gbToBig5_ = nullptr;
    Proc big5ToGb_ = nullptr;
};

// The texts inside value converted by kind: a scalar becomes its converted text (a number
// comes back as text); an array of one dimension has every element converted, nested arrays
// by this rule and the rest as texts (empty and null become ""); an array of two dimensions
// has every element converted as a value (empty and null stay); more dimensions stay. Kind 0,
// another kind, no translator, or an empty or null value give an unchanged copy.
Variant ConvertVariantKind(const TTranslator* translator, int kind, const Variant& value);

}  // namespace tv
