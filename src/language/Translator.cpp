/*
 * Loads the conversion library, resolves its two procedures and wraps them so each returns a
 * string sized to what the procedure reports. The Variant helpers walk scalars and arrays of one
 * or two dimensions, sending each text through the procedure chosen by kind; ConvertVariantKind
 * screens out the cases that change nothing.
 */
#include "language/Translator.h"

#include <dlfcn.h>

#include <vector>

#include "platform/os/Files.h"
#include "platform/text/Format.h"

namespace tv {

namespace {

// The folder part of a path with its trailing '/', e.g. "/opt/app/bin/x.so" gives "/opt/app/bin/";
// a name without '/' gives "".
std::string FolderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Declared ahead because ConvertValue and ConvertArray call each other for nested and
// two-dimension arrays.
Variant ConvertArray(const TTranslator& t, int kind, const Variant& array);

std::string ConvertText(const TTranslator& t, int kind, const std::string& text) {
    // Any kind other than BIG5 to GB goes to GBToBIG5, so callers pass only the two conversion
    // kinds.
    return kind == kConvertBIG5ToGB ? t.BIG5ToGB(text) : t.GBToBIG5(text);
}

Variant ConvertValue(const TTranslator& t, int kind, const Variant& value) {
    if (value.IsBlank()) return value;
    if (value.IsArray()) return ConvertArray(t, kind, value);
    if (kind != kConvertBIG5ToGB && kind != kConvertGBToBIG5) return value;
    return Variant(ConvertText(t, kind, value.AsString()));
}

Variant ConvertArray(const TTranslator& t, int kind, const Variant& array) {
    // The result starts as a copy, so elements that are not written keep their values, and arrays
    // of three or more dimensions come back unchanged.
    Variant result = array;
    if (array.DimCount() == 1) {
        for (int i = array.LowBound(1); i <= array.HighBound(1); ++i) {
            const Variant item = array.GetElement({i});
            if (item.IsArray())
                result.PutElement({i}, ConvertArray(t, kind, item));
            else if (kind == kConvertBIG5ToGB || kind == kConvertGBToBIG5)
                result.PutElement({i}, Variant(ConvertText(t, kind, VarToStr(item))));
        }
    } else if (array.DimCount() == 2) {
        // Each element goes through ConvertValue here, so empty and null elements stay, unlike the
        // one-dimension branch where VarToStr turns them into text.
        for (int i = array.LowBound(1); i <= array.HighBound(1); ++i)
            for (int j = array.LowBound(2); j <= array.HighBound(2); ++j)
                result.PutElement({i, j}, ConvertValue(t, kind, array.GetElement({i, j})));
    }
    return result;
}

}  // namespace

std::string TTranslator::LibraryPath() {
    const std::string here = FolderOf(ModuleFileName(reinterpret_cast<const void*>(&TTranslator::LibraryPath)));
    for (const std::string& folder : {here, here + "../lib/"})
        if (!folder.empty() && FileExists(folder + kConversionLibrary)) return folder + kConversionLibrary;
    return {};
}

TTranslator::TTranslator(const std::string& library) {
    // An empty result from LibraryPath falls back to the bare file name, leaving the search to the
    // dynamic loader.
    std::string path = library.empty() ? LibraryPath() : library;
    if (path.empty()) path = kConversionLibrary;
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const auto slash = path.rfind('/');
        throw Exception(Format("Load Library %s Error!", {slash == std::string::npos ? path : path.substr(slash + 1)}));
    }
    gbToBig5_ = reinterpret_cast<Proc>(::dlsym(handle_, "GBtoBIG5"));
    big5ToGb_ = reinterpret_cast<Proc>(::dlsym(handle_, "BIG5toGB"));
    if (!gbToBig5_ || !big5ToGb_) {
        ::dlclose(handle_);
        // The library is released before raising, since a constructor that throws never reaches
        // the destructor.
        handle_ = nullptr;
        throw Exception("Get Library Procedure Address Error!");
    }
}

TTranslator::~TTranslator() {
    if (handle_) ::dlclose(handle_);
}

std::string TTranslator::Call(Proc proc, const char* name, std::string_view text) {
    if (text.empty()) return {};
    // The converted text is as long as the source unless characters change their width, so
    // one call nearly always does; the procedure reports the length it needs otherwise.
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const long n = proc(text.data(), static_cast<long>(text.size()), out.data(), static_cast<long>(out.size()));
        if (n < 0) break;
        if (static_cast<std::size_t>(n) <= out.size()) {
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
        // Too small: the buffer grows to exactly the reported length and the call runs once more,
        // e.g. 10 bytes of text get a 26-byte buffer, a report of 30 gets a 30-byte retry; a
        // second shortfall raises.
        out.assign(static_cast<std::size_t>(n), '\0');
    }
    throw EConvertError(Format("%s failed", {name}));
}

std::string TTranslator::GBToBIG5(std::string_view text) const { return Call(gbToBig5_, "GBtoBIG5", text); }

std::string TTranslator::BIG5ToGB(std::string_view text) const { return Call(big5ToGb_, "BIG5toGB", text); }

Variant ConvertVariantKind(const TTranslator* translator, int kind, const Variant& value) {
    if (kind == kConvertNone || !translator || value.IsBlank()) return value;
    return ConvertValue(*translator, kind, value);
}

}  // namespace tv
