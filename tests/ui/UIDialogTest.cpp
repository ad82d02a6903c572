#include "ui/DialogTestUtil.h"

#include "engine/core/CoreTestUtil.h"
#include "engine/core/Log.h"

#include <cmath>

namespace bb::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

using UIDialogTest = DialogFixture;

TEST_F(UIDialogTest, ShowWithoutAnimationRunsBothCallbacksAtOnceAndTheHooksOneFrameLater)
{
    JournalDialog* screen = Make("Screen", 0, 0);
    screen->beforeShowCallback = [] { Note("beforeShowCallback"); };
    screen->afterShowCallback = [] { Note("afterShowCallback"); };
    engine.Frame();

    screen->Show(false);
    EXPECT_TRUE(screen->IsShow());
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"beforeShowCallback", "afterShowCallback"}));
    EXPECT_EQ(holder->top.Get(), screen);

    engine.Frame();
    EXPECT_EQ(journal.Names(),
              (std::vector<std::string>{"beforeShowCallback", "afterShowCallback", "Screen.BeforeShow", "Screen.AfterShow"}));
    EXPECT_EQ(journal.entries[2].frame, journal.entries[0].frame + 1);
}

// Closing hands over either to the son named before the close or, without one, to the parent.
enum class HandOver { ToSon, ToParent };

class DialogHandOverTest : public DialogFixture, public ::testing::WithParamInterface<HandOver> {};

TEST_P(DialogHandOverTest, ThreeAnimationsPlayOneAfterAnotherForTheirFullLengthEachWay)
{
    JournalDialog* screen = Make("Screen", 3, 0.3f);
    JournalDialog* next = Make("Next", 0, 0);
    screen->afterShowCallback = [] { Note("shown"); };
    engine.Frame();

    const double start = Time::Now();
    screen->Show(true);
    auto anim = [&](int i) { return screen->anims[static_cast<size_t>(i)].Get(); };
    Frames(9); // 0.15 s: only the first animation has started
    EXPECT_TRUE(anim(0)->IsPlaying());
    EXPECT_FALSE(anim(1)->IsPlaying());
    EXPECT_EQ(anim(1)->GetElapsed(), 0);
    Frames(18); // 0.45 s: the second one
    EXPECT_FALSE(anim(0)->IsPlaying());
    EXPECT_TRUE(anim(1)->IsPlaying());
    EXPECT_FALSE(anim(2)->IsPlaying());
    EXPECT_EQ(journal.Find("shown"), nullptr);

    FramesUntil([&] { return journal.Find("shown") != nullptr; });
    const double shownAfter = journal.Find("shown")->time - start;
    EXPECT_GE(shownAfter, 0.9 - 1e-6);
    EXPECT_LE(shownAfter, 0.9 + 3 * kFrame + 1e-6);
    EXPECT_EQ(anim(2)->GetGameObject()->GetLocalScale().x, 1.0f);
    Frames(2);
    EXPECT_EQ(journal.Count("Screen.AfterShow"), 1);

    // Closing plays them backwards, last first, and only then hands over.
    if (GetParam() == HandOver::ToSon) {
        screen->SetSonDialog(next);
        EXPECT_EQ(next->parentDialog.Get(), screen);
    } else {
        screen->parentDialog = Ref<UIDialog>(next);
    }
    const double closeStart = Time::Now();
    screen->Close(true);
    Frames(9);
    EXPECT_TRUE(anim(2)->IsPlayingBackwards());
    EXPECT_FALSE(anim(1)->IsPlaying());
    EXPECT_FALSE(anim(0)->IsPlaying());
    EXPECT_FALSE(next->IsShow());
    Frames(18);
    EXPECT_TRUE(anim(1)->IsPlayingBackwards());
    EXPECT_FALSE(anim(0)->IsPlaying());
    EXPECT_FALSE(next->IsShow());

    FramesUntil([&] { return next->IsShow(); });
    const double handedOver = Time::Now() - closeStart;
    EXPECT_GE(handedOver, 0.9 - 1e-6);
    EXPECT_LE(handedOver, 0.9 + 3 * kFrame + 1e-6);
    EXPECT_FALSE(screen->IsShow());
    EXPECT_EQ(anim(0)->GetGameObject()->GetLocalScale().x, 0.0f);
    // The next dialog was shown (and became the top) before the closing screen ran its hook.
    EXPECT_EQ(holder->top.Get(), next);
    EXPECT_EQ(journal.Count("Screen.AfterClose"), 1);
}

INSTANTIATE_TEST_SUITE_P(Closing, DialogHandOverTest, ::testing::Values(HandOver::ToSon, HandOver::ToParent),
                         [](const ::testing::TestParamInfo<HandOver>& param) {
                             return param.param == HandOver::ToSon ? std::string("ToTheSon") : std::string("ToTheParent");
                         });

TEST_F(UIDialogTest, AJumpFromAScreenShowsTheTargetAfterItsExitAndNeitherSonNorParent)
{
    JournalDialog* parent = Make("Parent", 0, 0);
    JournalDialog* screen = Make("Screen", 2, 0.3f);
    JournalDialog* son = Make("Son", 0, 0);
    JournalDialog* target = Make("Target", 0, 0);
    screen->parentDialog = Ref<UIDialog>(parent);
    screen->Show(true);
    Frames(40);
    screen->SetSonDialog(son);
    int closed = 0, jumped = 0;
    screen->afterCloseCallback = [&] { ++closed; };
    screen->afterJumpToCallback = [&] { Note("jumped"); ++jumped; };
    target->beforeShowCallback = [] { Note("target shown"); };
    journal.entries.clear();

    const double start = Time::Now();
    screen->JumpTo(target);
    EXPECT_TRUE(screen->anims[1]->IsPlayingBackwards());
    FramesUntil([&] { return target->IsShow(); });
    EXPECT_NEAR(Time::Now() - start, 0.6, 3 * kFrame);
    EXPECT_FALSE(screen->IsShow());
    EXPECT_FALSE(son->IsShow());
    EXPECT_FALSE(parent->IsShow());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(jumped, 1);
    // The target comes first, then the jump callback, then the closing screen's hook.
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"target shown", "jumped", "Screen.AfterClose"}));
    EXPECT_EQ(holder->top.Get(), target);
    EXPECT_EQ(screen->sonDialog.Get(), son); // links untouched

    // A jump has no check that the screen is shown: from a hidden one the target comes at once.
    target->Close(false);
    EXPECT_FALSE(target->IsShow());
    screen->JumpTo(target);
    EXPECT_TRUE(target->IsShow());
    EXPECT_EQ(jumped, 1);
}

TEST_F(UIDialogTest, AnEndlessOrEmptyAnimationEntryDoesNotHoldTheDialog)
{
    JournalDialog* screen = Make("Screen", 2, 0.3f);
    screen->anims.insert(screen->anims.begin() + 1, Ref<TweenAnimation>()); // an empty slot
    screen->anims.back()->loops = -1;                                        // loops for ever
    screen->afterShowCallback = [] { Note("shown"); };
    engine.Frame();
    const double start = Time::Now();
    screen->Show(true);
    const int frames = FramesUntil([&] { return journal.Find("shown") != nullptr; });
    ASSERT_LT(frames, 600);
    EXPECT_NEAR(journal.Find("shown")->time - start, 0.6, 3 * kFrame);
}

TEST_F(UIDialogTest, EachCallbackRunsOnceAtItsMoment)
{
    JournalDialog* screen = Make("Screen", 1, 0.3f);
    JournalDialog* target = Make("Target", 0, 0);
    int before = 0, shown = 0, closed = 0, jumped = 0;
    screen->beforeShowCallback = [&] { ++before; };
    screen->afterShowCallback = [&] { ++shown; };
    screen->afterCloseCallback = [&] { ++closed; };
    screen->afterJumpToCallback = [&] { ++jumped; };
    for (int round = 0; round < 2; ++round) {
        screen->Show(true);
        Frames(30);
        screen->Close(true);
        Frames(30);
        ASSERT_FALSE(screen->IsShow());
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(jumped, 0); // not a jump yet, and still armed for one
    EXPECT_FALSE(screen->afterShowCallback);
    EXPECT_TRUE(screen->afterJumpToCallback);
    for (int round = 0; round < 2; ++round) {
        screen->Show(false);
        screen->JumpTo(target);
        Frames(30);
    }
    EXPECT_EQ(jumped, 1);
    EXPECT_FALSE(screen->JumpToCallback);

    // A callback may arm the next one for the following moment: that one is kept.
    screen->afterShowCallback = [&] {
        ++shown;
        screen->afterShowCallback = [&] { shown += 10; };
    };
    screen->Show(false);
    EXPECT_EQ(shown, 2);
    screen->Show(false);
    EXPECT_EQ(shown, 12);
}

TEST_F(UIDialogTest, CloseIsIgnoredOnAHiddenScreenButAlwaysEndsAPopup)
{
    JournalDialog* parent = Make("Parent", 0, 0);
    JournalDialog* screen = Make("Screen", 1, 0.3f);
    screen->parentDialog = Ref<UIDialog>(parent);
    int closed = 0;
    screen->afterCloseCallback = [&] { ++closed; };
    screen->Close(true);
    Frames(30);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(parent->IsShow());
    EXPECT_EQ(journal.Count("Screen.AfterClose"), 0);

    // A pop-up whose node was switched off still goes through its close and is destroyed.
    JournalFloatDialog* popup = MakePopup("Popup", 1, 0.3f);
    popup->Show(true);
    Frames(60);
    popup->GetGameObject()->SetActive(false);
    const Ref<UIFloatDialog> handle(popup);
    popup->Close(true);
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_EQ(journal.Count("Popup.AfterClose"), 1);
}

TEST_F(UIDialogTest, ASecondCloseDuringTheExitShowsTheSonOnceAndAnInstantOneFinishesAtOnce)
{
    JournalDialog* screen = Make("Screen", 1, 0.3f);
    JournalDialog* son = Make("Son", 0, 0);
    screen->Show(true);
    Frames(30);
    screen->SetSonDialog(son);
    const double start = Time::Now();
    screen->Close(true);
    Frames(5);
    screen->Close(true); // a second tap on the same button
    FramesUntil([&] { return son->IsShow(); });
    EXPECT_NEAR(Time::Now() - start, 0.3, 3 * kFrame);
    Frames(30);
    EXPECT_EQ(journal.Count("Son.BeforeShow"), 1);
    EXPECT_EQ(journal.Count("Screen.AfterClose"), 1);
    EXPECT_FALSE(screen->IsClosing());

    // An instant close in the middle of the exit finishes it now, once.
    JournalFloatDialog* popup = MakePopup("Popup", 1, 0.3f);
    popup->Show(true);
    Frames(30);
    const Ref<UIFloatDialog> handle(popup);
    popup->Close(true);
    Frames(3);
    ASSERT_FALSE(handle.IsEmpty());
    popup->Close(false);
    EXPECT_TRUE(handle.IsEmpty());
    Frames(30);
    EXPECT_EQ(journal.Count("Popup.AfterClose"), 1);
    EXPECT_EQ(holder->top.Get(), son);
}

TEST_F(UIDialogTest, ClosingAScreenWithAPopupOverItIsRefusedOnlyOnTheBackKeyPath)
{
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* popup = MakePopup("Popup", 0, 0);
    screen->Show(false);
    popup->Show(false);
    ASSERT_EQ(screen->GetFloatSonDialog().size(), 1u);
    screen->DoClose();
    EXPECT_TRUE(screen->IsShow());
    screen->Close(false);
    EXPECT_FALSE(screen->IsShow());
}

TEST_F(UIDialogTest, APopupOverAPopupReturnsTheTopToTheOneBelowWhenItCloses)
{
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* a = MakePopup("A", 1, 0.3f);
    JournalFloatDialog* b = MakePopup("B", 1, 0.3f);
    screen->Show(false);
    a->Show(true);
    Frames(30);
    b->Show(true);
    Frames(30);
    EXPECT_EQ(a->floatParentDialog.Get(), screen);
    EXPECT_EQ(b->floatParentDialog.Get(), a);
    EXPECT_EQ(a->GetFloatSonDialog().size(), 1u);
    EXPECT_EQ(holder->top.Get(), b);
    // Drawn on top of everything open.
    EXPECT_EQ(b->GetGameObject()->GetSiblingIndex(), canvas->GetChildCount() - 1);

    const Ref<UIFloatDialog> handle(b);
    b->Close(true);
    // At once, before the exit animation: A is the top again and B has signed out.
    EXPECT_EQ(holder->top.Get(), a);
    EXPECT_TRUE(a->GetFloatSonDialog().empty());
    EXPECT_FALSE(handle.IsEmpty());
    FramesUntil([&] { return handle.IsEmpty(); });
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_TRUE(a->IsShow());
    EXPECT_EQ(journal.Count("B.AfterClose"), 1);
}

// A pop-up that comes up just as the player moves to another screen (a delayed interstitial, a
// tap that lands on the home screen's play button in the same frame): the screen shown after it
// is the top, and the pop-up closing later must not hand the top back to the screen it came up
// over, or the next pop-up (the game's continue or pause) would float over a hidden screen and
// the game would never know it is covered.
TEST_F(UIDialogTest, APopupClosingAfterAnotherScreenCameUpLeavesThatScreenOnTop)
{
    JournalDialog* home = Make("Home", 0, 0);
    JournalDialog* game = Make("Game", 0, 0);
    JournalFloatDialog* late = MakePopup("Late", 1, 0.3f);
    JournalFloatDialog* next = MakePopup("Next", 0, 0);
    home->Show(false);
    late->Show(true);
    EXPECT_EQ(late->floatParentDialog.Get(), home);
    home->Close(false);
    game->Show(false);
    EXPECT_EQ(holder->top.Get(), game);

    const Ref<UIFloatDialog> handle(late);
    late->Close(true);
    EXPECT_EQ(holder->top.Get(), game);
    FramesUntil([&] { return handle.IsEmpty(); });
    EXPECT_EQ(holder->top.Get(), game);
    next->Show(false);
    EXPECT_EQ(next->floatParentDialog.Get(), game);
    EXPECT_EQ(game->GetFloatSonDialog().size(), 1u);
}

// A pop-up that closes while one of its own pop-ups is still open hands the top to the dialog
// below it, as when it is the top: the one over it is about to lose its float parent.
TEST_F(UIDialogTest, APopupClosingUnderItsOwnPopupHandsTheTopToTheDialogBelow)
{
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalFloatDialog* a = MakePopup("A", 0, 0);
    JournalFloatDialog* b = MakePopup("B", 0, 0);
    screen->Show(false);
    a->Show(false);
    b->Show(false);
    ASSERT_EQ(holder->top.Get(), b);
    a->Close(false);
    EXPECT_EQ(holder->top.Get(), screen);
    EXPECT_TRUE(screen->GetFloatSonDialog().empty());
}

TEST_F(UIDialogTest, AJumpFromAPopupClosesItsSiblingsAtOnceAndOnlyItAnimates)
{
    JournalDialog* game = Make("Game", 1, 0.3f);
    JournalDialog* home = Make("Home", 0, 0);
    JournalDialog* earlierParent = Make("EarlierParent", 0, 0);
    game->parentDialog = Ref<UIDialog>(earlierParent);
    // Everything comes in with its entry animation, so that each exit has a way back to play
    // (an animation still at its start has nothing to play backwards).
    game->Show(true);
    Frames(40);
    // Three pop-ups side by side over the game screen.
    std::vector<JournalFloatDialog*> popups;
    for (const char* name : {"P1", "P2", "P3"}) {
        holder->top = Ref<UIDialog>(game);
        popups.push_back(MakePopup(name, 1, 0.3f));
        popups.back()->Show(true);
    }
    Frames(40);
    for (const JournalFloatDialog* popup : popups)
        ASSERT_FALSE(popup->anims[0]->IsPlaying());
    ASSERT_EQ(game->GetFloatSonDialog().size(), 3u);
    const Ref<UIFloatDialog> p1(popups[0]), p2(popups[1]), p3(popups[2]);
    int jumped = 0, gameClosed = 0;
    popups[1]->afterJumpToCallback = [&] { ++jumped; };
    game->afterCloseCallback = [&] { ++gameClosed; };
    journal.entries.clear();

    popups[1]->JumpTo(home);
    EXPECT_TRUE(p3.IsEmpty());
    EXPECT_TRUE(p1.IsEmpty());
    EXPECT_FALSE(p2.IsEmpty());
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"P3.AfterClose", "P1.AfterClose"}));
    EXPECT_TRUE(popups[1]->anims[0]->IsPlayingBackwards());

    FramesUntil([&] { return p2.IsEmpty(); });
    EXPECT_EQ(jumped, 1);
    // The game screen now plays its own exit before the home screen comes.
    EXPECT_TRUE(game->IsShow());
    EXPECT_FALSE(home->IsShow());
    EXPECT_TRUE(game->GetFloatSonDialog().empty());
    EXPECT_TRUE(game->anims[0]->IsPlayingBackwards());

    FramesUntil([&] { return home->IsShow(); });
    EXPECT_FALSE(game->IsShow());
    EXPECT_EQ(gameClosed, 0);              // a jump is not an ordinary close
    EXPECT_FALSE(earlierParent->IsShow()); // nor does it show the parent
    EXPECT_EQ(holder->top.Get(), home);
    EXPECT_EQ(journal.Count("Game.AfterClose"), 1);
}

TEST_F(UIDialogTest, AJumpFromAPopupWithoutParentDoesNothing)
{
    JournalFloatDialog* popup = MakePopup("Lonely", 0, 0);
    JournalDialog* home = Make("Home", 0, 0);
    popup->Show(false);
    popup->floatParentDialog.Reset();
    popup->JumpTo(home);
    Frames(5);
    EXPECT_TRUE(popup->IsShow());
    EXPECT_FALSE(home->IsShow());
}

TEST_F(UIDialogTest, ShowingAgainResetsTheSonAndThePopupsButKeepsTheParent)
{
    JournalDialog* parent = Make("Parent", 0, 0);
    JournalDialog* screen = Make("Screen", 0, 0);
    JournalDialog* son = Make("Son", 0, 0);
    parent->SetSonDialog(screen);
    screen->SetSonDialog(son);
    screen->Show(false);
    EXPECT_TRUE(screen->sonDialog.IsEmpty());
    EXPECT_EQ(screen->parentDialog.Get(), parent);
    // Closed without a son, the parent comes back.
    screen->Close(false);
    EXPECT_TRUE(parent->IsShow());
    EXPECT_FALSE(son->IsShow());
}

TEST_F(UIDialogTest, CreateBuildsFromTheTemplateOverItsParentAndRefusesWhatIsMissing)
{
    LogCapture log;
    UIFloatDialog* popup = UIDialog::Create<UIFloatDialog>(canvas, "TestPopup");
    ASSERT_NE(popup, nullptr);
    GameObject* node = popup->GetGameObject();
    EXPECT_EQ(node->GetParent(), canvas);
    EXPECT_EQ(node->GetSizeDelta().x, 0);
    EXPECT_EQ(node->GetLocalScale().x, 1);
    ASSERT_EQ(popup->anims.size(), 3u);
    for (const Ref<TweenAnimation>& anim : popup->anims)
        EXPECT_FALSE(anim.IsEmpty());

    EXPECT_EQ(UIDialog::Create<UIFloatDialog>(canvas, "NoSuchPopup"), nullptr);
    EXPECT_TRUE(log.Contains("UIDialog: no dialog template 'Prefabs/NoSuchPopup'"));
    // A template that is not a pop-up: refused, and nothing is left behind.
    const int children = canvas->GetChildCount();
    EXPECT_EQ(UIDialog::Create<UIFloatDialog>(canvas, "TestScreen"), nullptr);
    EXPECT_TRUE(log.Contains("has no UIFloatDialog component"));
    engine.Frame();
    EXPECT_EQ(canvas->GetChildCount(), children);
}

TEST_F(UIDialogTest, TheTestPopupTemplateTakesItsThreeAnimationsEachWay)
{
    UIFloatDialog* popup = UIDialog::Create<UIFloatDialog>(canvas, "TestPopup");
    ASSERT_NE(popup, nullptr);
    popup->afterShowCallback = [] { Note("shown"); };
    const double start = Time::Now();
    popup->Show(true);
    FramesUntil([&] { return journal.Find("shown") != nullptr; });
    EXPECT_NEAR(journal.Find("shown")->time - start, 0.9, 3 * kFrame);
    EXPECT_EQ(popup->GetGameObject()->Find("Window")->GetLocalScale().x, 1.0f);

    const Ref<UIFloatDialog> handle(popup);
    const double closeStart = Time::Now();
    popup->Close(true);
    FramesUntil([&] { return handle.IsEmpty(); });
    EXPECT_NEAR(Time::Now() - closeStart, 0.9, 3 * kFrame);
}

TEST_F(UIDialogTest, TemplateAnimationListsKeepTheirEmptySlots)
{
    TempResources resources;
    resources.Write("Prefabs/Slots.json", R"({"name": "Slots", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "components": [{"type": "JournalDialog", "anims": ["A", null, "B"]}],
        "children": [
          {"name": "A", "components": [{"type": "TweenAnimation", "duration": 0.3}]},
          {"name": "B", "components": [{"type": "TweenAnimation", "duration": 0.2}]}]})");
    JournalDialog* dialog = UIDialog::Create<JournalDialog>(canvas, "Slots");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->anims.size(), 3u);
    EXPECT_FALSE(dialog->anims[0].IsEmpty());
    EXPECT_TRUE(dialog->anims[1].IsEmpty());
    EXPECT_FALSE(dialog->anims[2].IsEmpty());
    dialog->afterShowCallback = [] { Note("shown"); };
    const double start = Time::Now();
    dialog->Show(true);
    FramesUntil([&] { return journal.Find("shown") != nullptr; });
    EXPECT_NEAR(journal.Find("shown")->time - start, 0.5, 3 * kFrame);
}

} // namespace
} // namespace bb::test
