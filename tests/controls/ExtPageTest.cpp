/*
 * Tests the extended page control. It covers how tab positions map to pages when some tabs are
 * hidden, and the OnDrawTab hook that draws each visible tab. It also covers CollectLastControls,
 * which gathers for each page the name of the control last in tab order, together with the last
 * such control overall.
 */
#include "controls/ExtPage.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>

#include "ControlsFixture_p.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Panel.h"

namespace tv::test {
namespace {

class ExtPageTest : public ControlsTest {
protected:
    // Builds a named page control and one tab sheet per name, captioned with that name and added
    // in order.
    TExtPageControl* Pages(const std::vector<std::string>& names) {
        auto* pc = Construct<TExtPageControl>(form);
        pc->SetName("pgHead");
        pc->SetParent(form);
        pc->SetBounds(0, 0, 400, 300);
        for (const std::string& n : names) {
            auto* page = Construct<TTabSheet>(form);
            page->SetName(n);
            page->SetCaption(n);
            page->SetPageControl(pc);
        }
        return pc;
    }
    // Adds an edit with the given name and tab order to any parent, owned by the form.
    TEdit* EditOn(TWinControl* parent, const std::string& name, int tabOrder) {
        auto* e = Construct<TEdit>(form);
        e->SetName(name);
        e->SetParent(parent);
        e->SetTabOrder(tabOrder);
        return e;
    }
};

TEST_F(ExtPageTest, TabsShowTheVisiblePagesInOrder) {
    TExtPageControl* pc = Pages({"tbsOne", "tbsTwo", "tbsThree", "tbsFour"});
    pc->Pages(1)->SetTabVisible(false);
    ASSERT_NE(pc->PageOfTab(2), nullptr);
    EXPECT_EQ(pc->PageOfTab(2)->Caption(), "tbsFour");  // a hidden page before the third tab
    EXPECT_EQ(pc->PageOfTab(0)->Caption(), "tbsOne");
    // Only three tabs remain visible, so position 3 has no page.
    EXPECT_EQ(pc->PageOfTab(3), nullptr);
    // The tab bar keeps an entry for each page, by page index, and only hides it.
    EXPECT_FALSE(pc->Tabs()->tabBar()->isTabVisible(1));
    pc->Pages(1)->SetTabVisible(true);
    EXPECT_TRUE(pc->Tabs()->tabBar()->isTabVisible(1));
    EXPECT_EQ(pc->PageOfTab(2)->Caption(), "tbsThree");
    // OnDrawTab draws every visible tab when assigned.
    std::vector<std::pair<int, bool>> drawn;
    pc->OnDrawTab = [&](TObject*, int index, const TRectI&, bool active) { drawn.push_back({index, active}); };
    pc->Pages(2)->SetTabVisible(false);
    ShowForm();
    pc->Tabs()->tabBar()->repaint();
    // Repaints may draw tabs more than once, so only the first three calls are checked. The three
    // visible tabs are numbered 0 to 2, though the third is page 3, and position 0 is active.
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], std::make_pair(0, true));
    EXPECT_EQ(drawn[1], std::make_pair(1, false));
    EXPECT_EQ(drawn[2], std::make_pair(2, false));
}

TEST_F(ExtPageTest, LastControlOfEachPage) {
    TExtPageControl* pc = Pages({"tbsHead", "tbsPanelOnly", "tbsMore", "TbsUDF", "TbsBrowse"});
    EditOn(pc->Pages(0), "edA", 0);
    EditOn(pc->Pages(0), "edB", 2);
    EditOn(pc->Pages(0), "edC", 1);
    auto* panel = Construct<TPanel>(form);
    panel->SetParent(pc->Pages(1));
    EditOn(panel, "edOnPanel", 5);  // not directly on its page
    EditOn(pc->Pages(2), "edD", 3);
    EditOn(pc->Pages(2), "edE", 3);  // equal tab order: the first stays
    EditOn(pc->Pages(3), "edUdf", 0);
    EditOn(pc->Pages(4), "edBrowse", 0);
    TStringList names;
    TWinControl* last = nullptr;
    // edB has the highest tab order on the first page, and the panel's edit does not count for its
    // page. edD wins over edE at equal order, and the TbsUDF and TbsBrowse pages add no name,
    // though each holds an edit.
    CollectLastControls(*pc, names, last);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Strings(0), "edB");
    EXPECT_EQ(names.Strings(1), "edD");
    // The control returned is the one from the last page that gave a name.
    EXPECT_EQ(last, form->FindComponent("edD"));
}

}  // namespace
}  // namespace tv::test
