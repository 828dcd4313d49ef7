// The browse window over the demo documents drawn as the user sees it in GB, in BIG5 and in
// English: build/screenshots/forms/browse-<code page>.png, for a person to look at. The test
// checks what a picture cannot: that the texts the window shows are in the screen's code page.

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <filesystem>

#include "platform/ui/Menus.h"
#include "platform/ui/StatusBar.h"
#include "tests/forms/FormsFixture_p.h"

namespace tv::test {
namespace {

class BrowseScreenshotTest : public BrowseFormTest {};

TEST_P(BrowseScreenshotTest, DrawsTheBrowseWindowInEachCodePage) {
    struct Case {
        int system;
        std::string ui, file, addCaption, mode;
    };
    for (const Case& c : std::vector<Case>{{936, "936", "browse-936", "新增(&A)", "浏览"},
                                           {950, "950", "browse-950", "新增(&A)", "瀏覽"},
                                           {936, "437", "browse-437", "&Add", "Browse"}}) {
        UseCodePages(c.system, c.ui);
        const std::filesystem::path eng = this->dir_ / "client" / "MultiLanguage" / "ENG";
        std::filesystem::create_directories(eng);
        for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng"})
            std::filesystem::copy_file(std::filesystem::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name,
                                       eng / name, std::filesystem::copy_options::overwrite_existing);
        TfrmTestBrowse* f = OpenForm();
        f->SetBounds(0, 0, 760, 420);
        QApplication::processEvents();
        const int page = c.ui == "950" ? 950 : 936;
        EXPECT_EQ(ToUtf8(f->miAdd->Caption(), page), c.addCaption) << c.ui;
        EXPECT_EQ(ToUtf8(f->StatusText(0), page), c.mode) << c.ui;

        const QPixmap picture = f->Widget()->window()->grab();
        const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots/forms");
        QDir().mkpath(dir);
        ASSERT_TRUE(picture.save(dir + "/" + QString::fromStdString(c.file) + ".png")) << c.file;
        f->Close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BrowseScreenshotTest, ::testing::Values(std::string("sqlite")), BackendName);

}  // namespace
}  // namespace tv::test
