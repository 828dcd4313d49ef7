// The document store serves files of the company's folder and nothing a name could reach
// beside it: parent steps, absolute paths, backslashes, links out of the folder, other
// companies' folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "appserver/DocumentStore.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

TEST(DocumentStoreTest, ServesOnlyPlainNamesInsideTheCompanysFolder) {
    // The process id in the root's name keeps concurrent test runs from sharing or deleting each
    // other's folder.
    const fs::path root = fs::temp_directory_path() / ("tv-docvault-" + std::to_string(::getpid()));
    fs::create_directories(root / "DEMO" / "docs");
    fs::create_directories(root / "OTHER");
    std::ofstream(root / "DEMO" / "docs" / "A-100.pdf") << "doc";
    std::ofstream(root / "OTHER" / "secret.pdf") << "other";
    std::ofstream(root / "loose.txt") << "loose";
    // out.pdf lies inside DEMO/docs but points at loose.txt in the root, so following it would
    // leave the company's folder; in.pdf, made next, points the other way and stays inside.
    fs::create_symlink(root / "loose.txt", root / "DEMO" / "docs" / "out.pdf");
    fs::create_symlink(root / "DEMO" / "docs" / "A-100.pdf", root / "DEMO" / "in.pdf");
    // The store is expected to find company folders under this directory; the third argument
    // overwrites any earlier value.
    setenv("TV_DOCVAULT_DIR", root.c_str(), 1);

    struct Case {
        std::string company, name, bytes;
        bool served;
    };
    // The parent-step case that resolves back to docs/A-100.pdf is still refused, so any ".." is
    // rejected; folder names, empty names and companies with steps or slashes fail too.
    for (const Case& c : std::vector<Case>{{"DEMO", "docs/A-100.pdf", "doc", true},
                                           {"DEMO", "in.pdf", "doc", true},  // a link that stays inside
                                           {"DEMO", "docs/../docs/A-100.pdf", "", false},
                                           {"DEMO", "../loose.txt", "", false},
                                           {"DEMO", "../OTHER/secret.pdf", "", false},
                                           {"DEMO", (root / "loose.txt").string(), "", false},
                                           {"DEMO", "docs\\..\\..\\loose.txt", "", false},
                                           {"DEMO", "docs/out.pdf", "", false},
                                           {"DEMO", "docs", "", false},
                                           {"DEMO", "", "", false},
                                           {"..", "loose.txt", "", false},
                                           {"DEMO/../OTHER", "secret.pdf", "", false},
                                           {"NOPE", "docs/A-100.pdf", "", false}}) {
        // Reset per case, so a refused read must leave bytes empty for the second check to pass.
        std::string bytes;
        EXPECT_EQ(ReadStoredDocument(c.company, c.name, bytes), c.served) << c.company << " " << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.company << " " << c.name;
    }
    unsetenv("TV_DOCVAULT_DIR");
    fs::remove_all(root);
}

}  // namespace
}  // namespace tv
