// The demo form: every control of the suite from a resource, over a document data set, shown
// in GB (936), converted to BIG5 (950) and translated to English (437). Each is drawn to
// <build>/screenshots/controls-<code page>.png for a person to look at; the test checks that
// the texts reach the controls in the code page and that no two controls overlap.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QPainter>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "ControlsFixture_p.h"
#include "controls/BtChkBox.h"
#include "controls/ChkList.h"
#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/FDbChkBox.h"
#include "controls/KLCheckBox.h"
#include "controls/KlRadioButton.h"
#include "controls/KlbEdit.h"
#include "controls/SelectPnl.h"
#include "data/DataComponents.h"
#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/dbctrls/DBMemo.h"
#include "platform/dbctrls/DBRadioGroup.h"
#include "platform/dbctrls/DBText.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageControl.h"
#include "res/ControlsDemo.h"

namespace tv::test {
namespace {

// The class info marks the form creatable and ties it to the ControlsDemo resource; the tests look
// up the controls of the constructed form by name.
class TfrmControlsDemo : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmControlsDemo>("TfrmControlsDemo", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::ControlsDemo)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Texts for one run: codePage selects the labels and pictures, and each string is already encoded
// in that code page when it reaches the record.
struct DemoTexts {
    int codePage;
    std::string type, number, remark, enteredBy;
};

class ControlsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterControlClasses();
        RegisterDataComponentClasses();
        RegisterLanguageClasses();
        // The form class is registered with the others before the form is constructed.
        RegisterClass(TfrmControlsDemo::StaticClass());
        form = Construct<TfrmControlsDemo>(nullptr);
    }
    void TearDown() override { Free(form); }

    // Builds the document data set and feeds it to the form's dsDemo source. It then fills the
    // controls that take no field: the stamp picture, the check list, the code list and the date
    // range.
    void Fill(const DemoTexts& t) {
        cds.FieldDefs().Add("TK001", ftString, 4);
        cds.FieldDefs().Add("TK002", ftString, 11);
        cds.FieldDefs().Add("TK003", ftString, 8);
        cds.FieldDefs().Add("TK004", ftString, 1);
        cds.FieldDefs().Add("TK005", ftString, 1);
        cds.FieldDefs().Add("TK006", ftString, 1);
        cds.FieldDefs().Add("TK008", ftString, 1);
        cds.FieldDefs().Add("TK010", ftString, 60);
        cds.FieldDefs().Add("TK011", ftString, 20);
        cds.CreateDataSet();
        // The display label of TK003 is English for 437, simplified for GB and traditional
        // otherwise, encoded in the run's code page.
        cds.FieldByName("TK003").SetDisplayLabel(t.codePage == 437 ? "Doc. date" : FromUtf8(t.codePage == CP_GB ? "单据日期" : "單據日期", t.codePage));
        // The nine values follow the nine field definitions in order: the type, a document number
        // and a date, then Y, Y, N and S for TK004 to TK008, the remark, and who entered the
        // record.
        cds.AppendRecord({Variant(t.type), Variant("20240115001"), Variant("20240115"), Variant("Y"), Variant("Y"),
                          Variant("N"), Variant("S"), Variant(t.remark), Variant(t.enteredBy)});
        // The record is merged so it counts as stored data, then made current before the source
        // sees it.
        cds.MergeChangeLog();
        cds.First();
        auto* ds = form->Find<TDataSourceComponent>("dsDemo");
        ASSERT_NE(ds, nullptr);
        ds->SetDataSet(&cds);
        auto* stamp = form->Find<TImage>("imgStamp");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The resource picture is encoded as PNG into memory and read back through LoadFromData;
        // the English run takes the CONFIRM_ENG picture.
        LoadResourcePicture(t.codePage == 437 ? "CONFIRM_ENG" : "CONFIRM").save(&buffer, "PNG");
        ASSERT_TRUE(stamp->LoadFromData(std::string_view(png.constData(), png.size())));
        auto* list = form->Find<TFCheckListBox>("lstFields");
        // Only the first field of the list is checked.
        list->SetChecked(0, true);
        auto* panel = form->Find<TSelectPanel>("spCodes");
        // User choice is turned off before the three codes are added.
        panel->SetUserChoice(false);
        for (const char* code : {"EQ-001", "EQ-002", "PUMP-07"}) panel->List()->Add(code);
        // The date range is set through the panel's start and end edits.
        form->Find<TSelectPanel>("spDate")->StartEdit()->SetText("20240101");
        form->Find<TSelectPanel>("spDate")->EndEdit()->SetText("20241231");
    }

    // Draws the form and its second page; writes the picture and returns the form's.
    QImage Shoot(int codePage) {
        form->Show();
        QApplication::processEvents();
        QImage first = form->Widget()->grab().toImage();
        auto* pages = form->Find<TExtPageControl>("pgHead");
        // The second page is made active and events are processed, so it is laid out and painted
        // before the grab; page 0 is restored afterwards for the checks that follow.
        pages->SetActivePageIndex(1);
        QApplication::processEvents();
        QImage second = pages->Widget()->grab().toImage();
        pages->SetActivePageIndex(0);
        // The two grabs are stacked with an 8-pixel white gap, at the width of the form.
        QImage both(first.width(), first.height() + second.height() + 8, QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, first);
        p.drawImage(0, first.height() + 8, second);
        p.end();
        QDir().mkpath(TV_BINARY_DIR "/screenshots");
        // Each code page gets its own file, so the three runs leave three pictures.
        const QString path = QString(TV_BINARY_DIR "/screenshots/controls-%1.png").arg(codePage);
        EXPECT_TRUE(both.save(path)) << path.toStdString();
        return both;
    }

    // Visible controls of one parent whose rectangles overlap (labels included).
    static std::vector<std::string> Overlaps(TWinControl& parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent.ControlCount(); ++i) {
            TControl* a = parent.Controls(i);
            // Tab sheets are skipped, as each fills its page control and would meet every other
            // sheet.
            if (!a->Visible() || dynamic_cast<TTabSheet*>(a)) continue;
            const QRect ra(a->Left(), a->Top(), a->Width(), a->Height());
            for (int j = i + 1; j < parent.ControlCount(); ++j) {
                TControl* b = parent.Controls(j);
                if (!b->Visible() || dynamic_cast<TTabSheet*>(b)) continue;
                // Each pair is checked once, with j starting past i; an entry names both controls
                // and their classes.
                if (ra.intersects(QRect(b->Left(), b->Top(), b->Width(), b->Height())))
                    out.push_back(a->Name() + "/" + b->Name() + " " + a->ClassName() + "/" + b->ClassName());
            }
            // Window controls are searched inside in turn, except select panels, whose inner parts
            // are not checked.
            if (auto* w = dynamic_cast<TWinControl*>(a); w && !dynamic_cast<TSelectPanel*>(a)) {
                auto inner = Overlaps(*w);
                out.insert(out.end(), inner.begin(), inner.end());
            }
        }
        return out;
    }

    void CheckLayout() {
        auto* pages = form->Find<TExtPageControl>("pgHead");
        // Each page is checked on its own, then the form's direct children.
        for (int i = 0; i < pages->PageCount(); ++i)
            EXPECT_EQ(Overlaps(*pages->Pages(i)), std::vector<std::string>{}) << pages->Pages(i)->Name();
        EXPECT_EQ(Overlaps(*form), std::vector<std::string>{});
        // Every attached label fits on its page.
        for (const char* name : {"edTK001", "edTK002", "cboTK004"}) {
            auto* edit = form->Find<TControl>(name);
            // edTK001 and edTK002 are taken as DB edits, and any other name as a DB combo box.
            TLabel* label = dynamic_cast<TKlDBEdit*>(edit) ? static_cast<TKlDBEdit*>(edit)->EditLabel()
                                                            : static_cast<TKlDBComboBox*>(edit)->EditLabel();
            EXPECT_GE(label->Left(), 0) << name;
            // The label's right edge plus 4 may reach at most one past the edit's left, so the
            // label ends at least 3 pixels before the edit.
            EXPECT_LE(label->Left() + label->Width() + 4, edit->Left() + 1) << name;
        }
    }

    TfrmControlsDemo* form = nullptr;
    TClientDataSet cds;
};

TEST_F(ControlsFormTest, GbForm) {
    // The document number is left empty, and the remark and the enterer are GB text.
    Fill({CP_GB, "RV01", "", FromUtf8("第一季运转量", CP_GB), FromUtf8("张三", CP_GB)});
    auto* edit = form->Find<TKlBtnDBEdit>("edTK001");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->EditLabel()->Label()->text(), QString::fromUtf8("单据性质"));
    EXPECT_EQ(edit->Edit()->text(), QString("RV01"));
    EXPECT_EQ(form->Find<TKlDBComboBox>("cboTK004")->Combo()->currentText(), QString::fromUtf8("Y:已审核"));
    // TK008 holds "S", which the radio group shows as its second button.
    EXPECT_EQ(form->Find<TDBRadioGroup>("rgTK008")->ItemIndex(), 1);
    // TK005 holds "Y", so the bound check box is checked.
    EXPECT_EQ(form->Find<TFDbCheckBox>("chkTK005")->State(), cbChecked);
    EXPECT_EQ(form->Find<TDBText>("txtTK011")->Label()->text(), QString::fromUtf8("张三"));
    EXPECT_EQ(form->Find<TExtPageControl>("pgHead")->PageOfTab(2)->Name(), "tbsMore");
    Shoot(936);
    // Shown, the label takes its control's field label and stands beside it.
    EXPECT_EQ(form->Find<TDBLabel>("lblTK003")->Label()->text(), QString::fromUtf8("单据日期"));
    CheckLayout();
}

TEST_F(ControlsFormTest, Big5Form) {
    // The converter is owned by the form and converts the built form from 936 to 950 before the
    // data set is filled. Only the controls' own texts go through it; the record is written in
    // BIG5 directly.
    auto* conv = Construct<TCodeConverter>(form);
    conv->UseSettings("936", "950", "936", 2, 0);
    conv->ConvertForm(*form, "", true);
    Fill({CP_BIG5, "RV01", "", FromUtf8("第一季運轉量", CP_BIG5), FromUtf8("張三", CP_BIG5)});
    auto* edit = form->Find<TKlBtnDBEdit>("edTK001");
    // After conversion the edit reports the BIG5 code page.
    EXPECT_EQ(edit->CodePage(), CP_BIG5);
    EXPECT_EQ(edit->EditLabel()->Label()->text(), QString::fromUtf8("單據性質"));
    EXPECT_EQ(form->Find<TKlDBComboBox>("cboTK004")->Combo()->currentText(), QString::fromUtf8("Y:已審核"));
    // The third radio button's caption is converted as well.
    EXPECT_EQ(form->Find<TDBRadioGroup>("rgTK008")->Button(2)->text(), QString::fromUtf8("已核准"));
    EXPECT_EQ(form->Find<TSelectPanel>("spDate")->StartLabel()->Label()->text(), QString::fromUtf8("起"));
    // The select panel's list is a list view to the converter: columns and sub-items convert.
    TPikListView* codes = form->Find<TSelectPanel>("spCodes")->List();
    // Column 1's caption and the first sub-item of item 0 come out in BIG5, and the tree's header
    // shows the same text decoded.
    EXPECT_EQ(codes->Column(1)->Caption(), FromUtf8("設備名稱", CP_BIG5));
    EXPECT_EQ(codes->SubItem(0, 0), FromUtf8("循環水泵", CP_BIG5));
    EXPECT_EQ(codes->Tree()->headerItem()->text(1), QString::fromUtf8("設備名稱"));
    EXPECT_EQ(form->Find<TDBText>("txtTK011")->Label()->text(), QString::fromUtf8("張三"));
    Shoot(950);
    EXPECT_EQ(form->Find<TDBLabel>("lblTK003")->Label()->text(), QString::fromUtf8("單據日期"));
    CheckLayout();
}

TEST_F(ControlsFormTest, EnglishForm) {
    auto* lang = Construct<TLanguageController>(form);
    // The package is read from the source tree and applied with code page 437 before Fill, so the
    // data set fills a form that is already translated.
    lang->SetPackagePath(TV_SOURCE_DIR "/tests/controls/ENG/TfrmControlsDemo.Lng");
    lang->SetCodePage(437);
    lang->SetActive(true);
    lang->ApplyTo(*form);
    // The English texts are plain ASCII, valid in code page 437 as they are.
    Fill({437, "RV01", "", "First quarter", "J. Smith"});
    auto* edit = form->Find<TKlBtnDBEdit>("edTK001");
    EXPECT_EQ(edit->EditLabel()->Label()->text(), QString("Doc. type"));
    EXPECT_EQ(form->Find<TKlDBComboBox>("cboTK004")->Combo()->currentText(), QString("Y:Approved"));
    EXPECT_EQ(form->Find<TSelectPanel>("spDate")->EndLabel()->Label()->text(), QString("To"));
    Shoot(437);
    EXPECT_EQ(form->Find<TDBLabel>("lblTK003")->Label()->text(), QString("Doc. date"));
    CheckLayout();
}

}  // namespace
}  // namespace tv::test
