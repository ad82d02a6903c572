#include "ui/BackKeyArbiter.h"
#include "ui/DialogTestUtil.h"

namespace bb::test {
namespace {

using UIBackKeyTest = DialogFixture;

enum class MadeFirst { Popup, Screen };

// Whether the screen or the pop-up is made first decides which examines the key first each
// frame; neither order may let one press act on both.
class BackKeyOrderTest : public DialogFixture, public ::testing::WithParamInterface<MadeFirst> {};

TEST_P(BackKeyOrderTest, OnePressClosesOnlyThePopupOnTop)
{
    InstallPhone();
    JournalFloatDialog* popup = nullptr;
    JournalDialog* screen = nullptr;
    if (GetParam() == MadeFirst::Popup) {
        popup = MakePopup("Popup", 0, 0);
        screen = Make("Screen", 0, 0);
    } else {
        screen = Make("Screen", 0, 0);
        popup = MakePopup("Popup", 0, 0);
    }
    screen->Show(false);
    popup->Show(false);
    Frames(3);
    ASSERT_EQ(holder->top.Get(), popup);
    const Ref<UIFloatDialog> handle(popup);

    PressBack();
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_TRUE(screen->IsShow());
    EXPECT_EQ(journal.Count("Popup.DoClose"), 1);
    EXPECT_EQ(journal.Count("Screen.DoClose"), 0);

    // The next press reaches the screen, which is the top again.
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 1);
    EXPECT_FALSE(screen->IsShow());
}

INSTANTIATE_TEST_SUITE_P(CreationOrder, BackKeyOrderTest, ::testing::Values(MadeFirst::Popup, MadeFirst::Screen),
                         [](const ::testing::TestParamInfo<MadeFirst>& param) {
                             return param.param == MadeFirst::Popup ? std::string("PopupMadeFirst")
                                                                   : std::string("ScreenMadeFirst");
                         });

TEST_F(UIBackKeyTest, TheDialogDrawnOnTopTakesThePressWhicheverWasShownLast)
{
    InstallPhone();
    JournalDialog* first = Make("First", 0, 0);
    JournalDialog* second = Make("Second", 0, 0);
    second->Show(false);
    first->Show(false); // shown last, but drawn under Second
    holder->top.Reset();
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Second.DoClose"), 1);
    EXPECT_EQ(journal.Count("First.DoClose"), 0);
    EXPECT_TRUE(first->IsShow());
    EXPECT_FALSE(second->IsShow());
}

TEST_F(UIBackKeyTest, ACanvasSortedAboveWinsOverLaterSiblings)
{
    InstallPhone();
    // An overlay canvas that sorts above the main one, made before the screen.
    GameObject* overlay = GameObject::Create("Overlay", canvas);
    overlay->SetAsFirstSibling();
    auto* overlayCanvas = overlay->AddComponent<Canvas>();
    overlayCanvas->overrideSorting = true;
    overlayCanvas->sortingOrder = 5;
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalDialog* over = Make("Over", 0, 0);
    over->GetGameObject()->SetParent(overlay);
    screen->Show(false);
    over->Show(false);
    screen->Show(false); // the top dialog, shown last, later in the hierarchy
    EXPECT_TRUE(BackKeyArbiter::DrawsAbove(*over, *screen));
    EXPECT_FALSE(BackKeyArbiter::DrawsAbove(*screen, *over));
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Over.DoClose"), 1);
    EXPECT_EQ(journal.Count("Screen.DoClose"), 0);
}

TEST_F(UIBackKeyTest, OffThePhoneTheKeyDoesNothing)
{
    DeviceBridge::Uninstall();
    JournalDialog* screen = Make("Screen", 0, 0);
    screen->Show(false);
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 0);
    EXPECT_TRUE(screen->IsShow());
}

TEST_F(UIBackKeyTest, APopupLeftOverAfterItsParentClosedStillTakesThePressBeforeTheScreen)
{
    InstallPhone();
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* a = MakePopup("A", 0, 0);
    JournalFloatDialog* b = MakePopup("B", 0, 0);
    screen->Show(false);
    a->Show(false);
    b->Show(false);
    ASSERT_EQ(b->floatParentDialog.Get(), a);
    // A is closed from code with B still over it: the screen becomes the top dialog, B stays.
    a->Close(false);
    Frames(2);
    ASSERT_EQ(holder->top.Get(), screen);
    const Ref<UIFloatDialog> handle(b);
    ASSERT_FALSE(handle.IsEmpty());

    PressBack();
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_EQ(journal.Count("B.DoClose"), 1);
    EXPECT_EQ(journal.Count("Screen.DoClose"), 0);
    EXPECT_TRUE(screen->IsShow());
}

TEST_F(UIBackKeyTest, AScreenWithAPopupOverItIgnoresThePress)
{
    InstallPhone();
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* popup = MakePopup("Popup", 0, 0);
    screen->Show(false);
    popup->Show(false);
    popup->GetGameObject()->SetAsFirstSibling(); // drawn under the screen, yet still over it
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 1);
    EXPECT_EQ(journal.Count("Popup.DoClose"), 0);
    EXPECT_TRUE(screen->IsShow());
    EXPECT_TRUE(popup->IsShow());
}

TEST_F(UIBackKeyTest, ASecondPressDuringAnExitAnimationActsOnTheDialogBelowOrOnNothing)
{
    InstallPhone();
    JournalDialog* screen = Make("Screen", 1, 0.3f);
    JournalDialog* son = Make("Son", 0, 0);
    JournalFloatDialog* popup = MakePopup("Popup", 1, 0.3f);
    screen->Show(true);
    Frames(30);
    popup->Show(true);
    Frames(30);
    const Ref<UIFloatDialog> handle(popup);

    // The pop-up starts its 0.3 s exit; a second press in the middle of it goes to the screen,
    // which hands over to its son and is on its way out in turn.
    PressBack();
    ASSERT_TRUE(popup->IsClosing());
    screen->SetSonDialog(son);
    PressBack();
    EXPECT_EQ(journal.Count("Popup.DoClose"), 1);
    EXPECT_EQ(journal.Count("Screen.DoClose"), 1);
    EXPECT_TRUE(screen->IsClosing());

    // A third press while the screen's exit plays finds no dialog that wants it.
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 1);
    FramesUntil([&] { return son->IsShow(); });
    Frames(2);
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_FALSE(screen->IsShow());
    EXPECT_FALSE(screen->IsClosing());
    EXPECT_EQ(journal.Count("Son.BeforeShow"), 1);
    EXPECT_EQ(journal.Count("Screen.AfterClose"), 1);

    // Shown again, the screen takes the key as before.
    son->Close(false);
    EXPECT_TRUE(screen->IsShow()); // the son went back to its parent
    Frames(30);
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 2);
}

} // namespace
} // namespace bb::test
