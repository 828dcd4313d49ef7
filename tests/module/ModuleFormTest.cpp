// The library as the host loads it, with the program's own form: a browse window over the demo
// documents of a fresh installation, reached through the in-process application server.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "ModuleHost_p.h"
#include "tests/data/DataTestSupport_p.h"

namespace tv::test {
namespace {

void CountNotify(void* data, std::int32_t code, TDLLBaseController*) {
    static_cast<std::vector<int>*>(data)->push_back(code);
}

class ModuleFormTest : public DemoInstallationTest {
protected:
    void SetUp() override {
        DemoInstallationTest::SetUp();
        if (IsSkipped()) return;
        unsetenv("TV_RVMI32C_PROBE");
        setenv("TV_CODEPAGE", "936", 1);  // a simplified-Chinese workstation
        const fs::path eng = dir_ / "client" / "MultiLanguage" / "ENG";
        fs::create_directories(eng);
        for (const char* name : {"TKLForm.Lng", "TfrmBase.Lng", "TfrmSingle.Lng", "TfrmDouble.Lng", "TfrmRVMI32.Lng",
                                 "TdmSingle.Lng", "TdmDouble.Lng", "TdmRVMI32.Lng"})
            fs::copy_file(fs::path(TV_SOURCE_DIR) / "src/resources/MultiLanguage/ENG" / name, eng / name,
                          fs::copy_options::overwrite_existing);
        EnsureQtApplication();
        getController = LoadModule();
    }
    void TearDown() override {
        delete controller;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        DemoInstallationTest::TearDown();
    }
    void UseUICodePage(const std::string& ui) {
        WriteFile(dir_ / "client" / "VeltraneC.ini", "[Server Information]\r\nComputerName=" + address_ +
                                                         "\r\nServerPort=" + std::to_string(port_) +
                                                         "\r\n[CodePage]\r\nUICodePage=" + ui + "\r\n");
    }
    // The controller of user's window, initialised and shown with every document listed.
    QWidget* Open(const std::string& user = "admin") {
        services = std::make_unique<THostServices>(user, kDemoCompany);
        controller = getController();
        controller->HostObject = services->HostObject();
        controller->OnNotify = {&CountNotify, &notified};
        EXPECT_EQ(controller->Initialize(VarArrayOf({user, kDemoCompany, kDemoDatabase, 0, ""})), 0);
        EXPECT_EQ(controller->SetPassCondition(VarArrayOf({0, "1=1"})), 0);
        controller->SetFormVisible(1);
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QAbstractItemView*>()) return w;
        return nullptr;
    }

    GetControllerFn getController = nullptr;
    std::unique_ptr<THostServices> services;
    TDLLBaseController* controller = nullptr;
    std::vector<int> notified;
};

TEST_F(ModuleFormTest, TheControllerShowsTheBrowseWindowOverTheDemoDocuments) {
    QWidget* window = Open();
    ASSERT_NE(window, nullptr) << "no browse window shown";
    EXPECT_FALSE(controller->IsFormGone());
    EXPECT_EQ(controller->GetFormVisible(), -1);
    auto* grid = window->findChild<QAbstractItemView*>();
    ASSERT_NE(grid, nullptr);
    const int documents = std::stoi(One("SELECT COUNT(*) FROM EQTTK WHERE COMPANY='DEMO'"));
    ASSERT_GT(documents, 0);
    EXPECT_EQ(grid->model()->rowCount(), documents);
    // The window's caption comes from the program description, the host's title stays the host's.
    EXPECT_FALSE(window->windowTitle().isEmpty());
    std::u16string title = u"untouched";
    controller->GetHostTitle(title);
    EXPECT_TRUE(title.empty());
    // Created (256), then shown (272).
    ASSERT_GE(notified.size(), 2u);
    EXPECT_EQ(notified[0], 256);
    EXPECT_NE(std::find(notified.begin(), notified.end(), 272), notified.end());
    controller->CloseForm(false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller->IsFormGone());
}

// The window in the simplified, traditional and English screens of a simplified workstation:
// menus from the resource or the English package, the documents' texts converted for the
// screen; each picture is kept under screenshots/.
TEST_F(ModuleFormTest, TheBrowseWindowShowsInEachScreenCodePage) {
    struct Case {
        std::string ui, menu, documentName, typeTitle, approverName;
    };
    const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots");
    QDir().mkpath(dir);
    for (const Case& c : std::vector<Case>{{"936", "资料(&D)", "设备运行量", "单别", "系统管理员"},
                                           {"950", "資料(&D)", "設備運行量", "單別", "系統管理員"},
                                           {"437", "&Data", "设备运行量", "Doc. type", "系统管理员"}}) {
        SCOPED_TRACE(c.ui);
        UseUICodePage(c.ui);
        QWidget* window = Open();
        ASSERT_NE(window, nullptr);
        window->resize(760, 420);
        QApplication::processEvents();
        auto* menu = window->findChild<QMenuBar*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().front()->text().toStdString(), c.menu);
        auto* grid = window->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->model()->rowCount(), 0);
        // The stored name is GB: a traditional screen shows it converted.
        bool named = false;
        for (int col = 0; col < grid->model()->columnCount(); ++col)
            named = named || grid->model()->index(0, col).data().toString().startsWith(QString::fromStdString(c.documentName));
        EXPECT_TRUE(named) << "no column starts with " << c.documentName;
        // The approver's name (the first document is approved) converts like the other texts.
        bool approver = false;
        for (int col = 0; col < grid->model()->columnCount(); ++col)
            approver = approver || grid->model()->index(0, col).data().toString().toStdString() == c.approverName;
        EXPECT_TRUE(approver) << "no column shows " << c.approverName;
        // Column titles follow the module's language package on an English screen.
        bool titled = false;
        for (int col = 0; col < grid->model()->columnCount(); ++col)
            titled = titled || grid->model()->headerData(col, Qt::Horizontal).toString().toStdString() == c.typeTitle;
        EXPECT_TRUE(titled) << "no column titled " << c.typeTitle;
        ASSERT_TRUE(window->grab().save(dir + "/controller-browse-" + QString::fromStdString(c.ui) + ".png"));
        controller->CloseForm(false);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete controller;
        controller = nullptr;
    }
}


// The document window as it opens on the first demo document, in the simplified, traditional
// and English screens: the header's controls and their labels overlap nothing, every label's
// text fits its width, and each picture is kept under screenshots/ (document-<code page>.png).
TEST_F(ModuleFormTest, TheDocumentWindowShowsADocumentInEachScreenCodePage) {
    struct Case {
        std::string ui, typeLabel, typeName, approverName;
    };
    const QString dir = QString::fromStdString(std::string(TV_BINARY_DIR) + "/screenshots");
    QDir().mkpath(dir);
    for (const Case& c : std::vector<Case>{{"936", "单别", "设备运行量单", "系统管理员"},
                                           {"950", "單別", "設備運行量單", "系統管理員"},
                                           {"437", "Doc. type", "设备运行量单", "系统管理员"}}) {
        SCOPED_TRACE(c.ui);
        UseUICodePage(c.ui);
        QWidget* window = Open();
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        // The header of the first document: its type edit, label and name.
        QLineEdit* type = nullptr;
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (e->isVisible() && e->text() == "R501") type = e;
        ASSERT_NE(type, nullptr) << "no edit shows the document type";
        QWidget* page = type->parentWidget();
        std::vector<QWidget*> shown;
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible()) shown.push_back(w);
        // Ten edits with their labels and buttons, three names.
        EXPECT_GE(shown.size(), 26u);
        bool labelled = false, named = false, approver = false;
        for (QWidget* w : shown)
            if (auto* label = qobject_cast<QLabel*>(w)) {
                labelled = labelled || label->text().toStdString() == c.typeLabel;
                named = named || label->text().toStdString() == c.typeName;
                approver = approver || label->text().toStdString() == c.approverName;
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << "cut: " << label->text().toStdString();
            }
        // The first demo document is approved: its stamp shows in every screen language (a
        // combo refilled for the screen once put the record into edit state, which hides it).
        bool stamped = false;
        for (QWidget* w : shown)
            if (auto* label = qobject_cast<QLabel*>(w)) stamped = stamped || !label->pixmap().isNull();
        EXPECT_TRUE(stamped) << "no approval stamp";
        EXPECT_TRUE(labelled) << "no label " << c.typeLabel;
        EXPECT_TRUE(named) << "no name " << c.typeName;
        // The status bar's panels show their texts whole, the mode word first ("Browse").
        int panels = 0;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->frameShape() == QFrame::Panel && !label->text().isEmpty()) {
                ++panels;
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << "cut in the status bar: " << label->text().toStdString();
            }
        EXPECT_GE(panels, 3);
        // The approver's name comes from the server's look-up, not a join: converted all the same.
        EXPECT_TRUE(approver) << "no approver name " << c.approverName;
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->metaObject()->className() << " " << shown[i]->property("text").toString().toStdString()
                    << " overlaps " << shown[j]->metaObject()->className() << " "
                    << shown[j]->property("text").toString().toStdString();
        const QString file = dir + "/document-" + QString::fromStdString(c.ui) + ".png";
        ASSERT_TRUE(window->grab().save(file));
        controller->CloseForm(false);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete controller;
        controller = nullptr;
    }
}

}  // namespace
}  // namespace tv::test
