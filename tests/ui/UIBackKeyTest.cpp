#include "ui/BackKeyArbiter.h"
#include "ui/DialogTestUtil.h"

namespace bb::test {
namespace {

using UIBackKeyTest = DialogFixture;

// Whether the screen or the pop-up is made first decides which examines the key first each
// frame; neither order may let one press act on both.
class BackKeyOrderTest : public DialogFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BackKeyOrderTest, OnePressClosesOnlyThePopupOnTop)
{
    InstallPhone();
    const bool popupFirst = GetParam();
    JournalFloatDialog* popup = nullptr;
    JournalDialog* screen = nullptr;
    if (popupFirst) {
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

INSTANTIATE_TEST_SUITE_P(CreationOrder, BackKeyOrderTest, ::testing::Bool());

TEST_F(UIBackKeyTest, WithoutTheTopAmongThemTheLastShownDialogTakesThePress)
{
    InstallPhone();
    JournalDialog* first = Make("First", 0, 0);
    JournalDialog* second = Make("Second", 0, 0);
    first->Show(false);
    second->Show(false);
    holder->top.Reset();
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Second.DoClose"), 1);
    EXPECT_EQ(journal.Count("First.DoClose"), 0);
    EXPECT_TRUE(first->IsShow());
    EXPECT_FALSE(second->IsShow());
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

TEST_F(UIBackKeyTest, AScreenWithAPopupOverItIgnoresThePressWhenItIsTheTop)
{
    InstallPhone();
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* popup = MakePopup("Popup", 0, 0);
    screen->Show(false);
    popup->Show(false);
    holder->top = Ref<UIDialog>(screen); // as if the pop-up were not the top
    Frames(2);
    PressBack();
    EXPECT_EQ(journal.Count("Screen.DoClose"), 1);
    EXPECT_EQ(journal.Count("Popup.DoClose"), 0);
    EXPECT_TRUE(screen->IsShow());
    EXPECT_TRUE(popup->IsShow());
}

} // namespace
} // namespace bb::test
