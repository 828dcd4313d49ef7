/*
 * Checks the ownership rules of components. An owner lists what it owns in creation order, finds
 * it by name without regard to case, and frees it newest first when the owner itself is freed. The
 * tests also cover name validation, free notifications to components outside the owner, moving a
 * component between owners with InsertComponent, and lookups in the class registry by name.
 */
#include "platform/component/Component.h"

#include <gtest/gtest.h>

#include "TestComponents_p.h"

namespace tv::test {
namespace {

// The unnamed third component still counts and keeps its slot. An empty name is never matched by
// FindComponent, even though one component has an empty name.
TEST(ComponentTest, OwnerKeepsCreationOrderAndFindsByNameIgnoringCase) {
    TComponent owner(nullptr);
    auto* a = new TGadget(&owner);
    a->SetName("edTK001");
    auto* b = new TGadget(&owner);
    b->SetName("cdsMain");
    auto* unnamed = new TGadget(&owner);
    ASSERT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(2), unnamed);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(owner.FindComponent("EDTK001"), a);
    EXPECT_EQ(owner.Find<TGadget>("cdsmain"), b);
    EXPECT_EQ(owner.FindComponent("missing"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    // Index 3 is one past the last of the three components, so Components throws EListError
    // instead of returning null.
    EXPECT_THROW(owner.Components(3), EListError);
}

TEST(ComponentTest, NamesMustBeIdentifiersAndUniqueWithinTheOwner) {
    TComponent owner(nullptr);
    auto* a = new TGadget(&owner);
    a->SetName("btnOk");
    auto* b = new TGadget(&owner);
    // Uniqueness is checked without regard to case, so "BTNOK" clashes with a's "btnOk". A leading
    // digit and an embedded space are refused, while a leading underscore with a later digit is
    // accepted.
    EXPECT_THROW(b->SetName("BTNOK"), EComponentError);
    EXPECT_THROW(b->SetName("1st"), EComponentError);
    EXPECT_THROW(b->SetName("has space"), EComponentError);
    b->SetName("_ok2");
    EXPECT_EQ(b->Name(), "_ok2");
    // Only the other components' names are checked, so a component may rename itself to a
    // different casing of its own name.
    a->SetName("BtnOK");  // a component may change the case of its own name
    EXPECT_EQ(owner.FindComponent("btnok"), a);
}

// The root logs first because ~TGadget's body runs before the base TComponent destructor frees the
// owned components. Those are then freed in reverse creation order.
TEST(ComponentTest, FreeingTheOwnerFreesOwnedComponentsLastFirst) {
    std::vector<std::string> log;
    auto* owner = new TGadget(nullptr);
    owner->SetName("root");
    owner->log = &log;
    for (const char* n : {"first", "second", "third"}) {
        auto* g = new TGadget(owner);
        g->SetName(n);
        g->log = &log;
    }
    Free(owner);
    EXPECT_EQ(log, (std::vector<std::string>{"free root", "free third", "free second", "free first"}));
}

TEST(ComponentTest, AFreedComponentLeavesItsOwnerAndTellsWhoAsked) {
    TComponent owner(nullptr);
    auto* a = new TGadget(&owner);
    a->SetName("a");
    auto* watcher = new TGadget(&owner);
    // The watcher keeps a reference to a; after a is freed only the watcher remains in the owner,
    // which gives the count of 1.
    watcher->SetPartner(a);
    // Watch has no owner and no link to a. Only the FreeNotification request makes a report its
    // removal to it.
    struct Watch : TComponent {
        using TComponent::TComponent;
        TComponent* gone = nullptr;
        void Notification(TComponent* c, TOperation op) override {
            if (op == TOperation::opRemove) gone = c;
        }
    } outside(nullptr);
    outside.FreeNotification(a);
    Free(a);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.FindComponent("a"), nullptr);
    EXPECT_EQ(outside.gone, a);
}

TEST(ComponentTest, InsertingIntoAnotherOwnerMovesTheComponent) {
    TComponent first(nullptr), second(nullptr);
    auto* g = new TGadget(&first);
    g->SetName("moved");
    // The move takes g out of its previous owner's list, so it never sits in two lists at once.
    second.InsertComponent(g);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.FindComponent("moved"), g);
    EXPECT_EQ(g->Owner(), &second);
}

TEST(ComponentTest, ClassRegistryFindsClassesByNameIgnoringCase) {
    // TGadget must be registered before GetClass can find it. GetClass answers null for an unknown
    // name, while FindClass throws with the class name in the message.
    RegisterClass(TGadget::StaticClass());
    EXPECT_EQ(GetClass("tgadget"), &TGadget::StaticClass());
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    try {
        FindClass("TNothing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Class TNothing not found");
    }
    EXPECT_TRUE(TGadget::StaticClass().InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(TGadget::StaticClass()));
    // The test expects Create through TComponent's own class info to be refused with
    // EClassNotFound. TGadget's builder, by contrast, calls Creatable.
    EXPECT_THROW(TComponent::StaticClass().Create(nullptr), EClassNotFound);
}

}  // namespace
}  // namespace tv::test
