#include "screens/PopupFixture.h"

#include "gameplay/Speaker.h"
#include "monetisation/FBSdk.h"
#include "screens/UIOption.h"
#include "screens/UIPause.h"
#include "screens/UIQuitWindow.h"

#include "data/DataSetting.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "engine/ui/Toggle.h"

#include <string>

namespace bb::test {
namespace {

class OptionDialogTest : public PopupFixture {};

// The two dialogs with the sound and music switches: the option dialog over the home screen and
// the pause dialog over a game.
struct SwitchCase {
    // Becomes the end of the generated test name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    // Chooses the dialog and, with it, whether a game has to be started first.
    bool inGame;
};

class SettingSwitchTest : public OptionDialogTest, public ::testing::WithParamInterface<SwitchCase> {
protected:
    // Returns the dialog after its entry animation, or null when the controller holds none, so
    // callers check the result before using it.
    UIFloatDialog* OpenDialog()
    {
        if (GetParam().inGame) {
            Play();
            control->ShowPause();
        } else {
            control->ShowOption();
        }
        Frames(kShown);
        return GetParam().inGame ? static_cast<UIFloatDialog*>(control->uiPause.Get())
                                 : static_cast<UIFloatDialog*>(control->uiOption.Get());
    }
    // Gives null both when the row is missing and when it carries no Toggle.
    static Toggle* Switch(UIFloatDialog* dialog, const char* row)
    {
        GameObject* node = dialog->GetGameObject()->Find(row);
        return node ? node->GetComponent<Toggle>() : nullptr;
    }
    static bool MusicPlaying() { return Speaker::Get()->mMusic->IsPlaying(); }
    // Plays a jump itself and then returns the total so far, so each call has an effect. With
    // sound on the total grows by one; with sound off it stays where it was.
    static int JumpSounds()
    {
        Speaker::Get()->PlayJump();
        return AudioSystem::Ensure().CountPlays("Sound/jump.wav");
    }
};

TEST_P(SettingSwitchTest, TheSwitchesTakeEffectAtOnceAndSurviveARestart)
{
    Boot();
    // Captured from before the dialog opens, because the switch messages checked below are logged
    // while it is being set up.
    LogCapture log;
    UIFloatDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Toggle* sound = Switch(dialog, "Window/SoundRow/ToggleSound");
    Toggle* music = Switch(dialog, "Window/MusicRow/ToggleMusic");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(music, nullptr);
    // Each test starts with a fresh data folder, so these are the defaults of a first run.
    EXPECT_TRUE(sound->IsOn());
    EXPECT_TRUE(music->IsOn());
    EXPECT_TRUE(log.Contains("ToggleSound is True"));
    EXPECT_TRUE(log.Contains("ToggleMusic is True"));
    ASSERT_TRUE(MusicPlaying());
    const int jumps = JumpSounds();
    EXPECT_EQ(jumps, 1);

    Click(music->GetGameObject());
    EXPECT_FALSE(music->IsOn());
    EXPECT_FALSE(DataSetting::Instance()->GetGameMusic());
    EXPECT_FALSE(MusicPlaying());
    Click(sound->GetGameObject());
    EXPECT_FALSE(DataSetting::Instance()->GetGameSound());
    // The call asks for another jump, and the unchanged total shows that the switch kept it
    // silent.
    EXPECT_EQ(JumpSounds(), jumps);

    // The next run reads both switches off: no music from the start, the dialog shows them off.
    EndRun();
    Boot();
    Frames(2);
    EXPECT_FALSE(DataSetting::Instance()->GetGameMusic());
    EXPECT_FALSE(DataSetting::Instance()->GetGameSound());
    EXPECT_FALSE(MusicPlaying());
    // The dialog and switch pointers belong to the run that ended, so all three are fetched again
    // before use.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    music = Switch(dialog, "Window/MusicRow/ToggleMusic");
    sound = Switch(dialog, "Window/SoundRow/ToggleSound");
    EXPECT_FALSE(music->IsOn());
    EXPECT_FALSE(sound->IsOn());
    EXPECT_TRUE(log.Contains("ToggleMusic is False"));

    Click(music->GetGameObject());
    EXPECT_TRUE(DataSetting::Instance()->GetGameMusic());
    EXPECT_TRUE(MusicPlaying());
}

TEST_P(SettingSwitchTest, ShowingTheStoredSettingsDoesNotRestartTheMusic)
{
    Boot();
    ASSERT_TRUE(MusicPlaying());
    // Setting a toggle to its stored value could run the same handler as a click. Comparing play
    // counts catches a restart that IsPlaying alone would miss; in the pause case the count also
    // spans the start of a game.
    const int plays = AudioSystem::Ensure().CountPlays("Sound/music.ogg");
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(AudioSystem::Ensure().CountPlays("Sound/music.ogg"), plays);
    EXPECT_TRUE(MusicPlaying());
}

// The share button asks the share service, which may be gone (its single instance ends with the
// run): the press then does nothing, as at every other place that shares.
TEST_P(SettingSwitchTest, TheShareButtonDoesNothingWhenTheShareServiceIsGone)
{
    Boot();
    UIFloatDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    GameObject* share = EventSystem::FindControlByAction(GetParam().inGame ? "UIPause.FbShare" : "UIOption.FbShare");
    ASSERT_NE(share, nullptr);
    // The lookup goes by action name across the controls, so this confirms that the button found
    // belongs to the open dialog.
    ASSERT_TRUE(share->IsDescendantOf(dialog->GetGameObject()));
    // Comes after the dialog is open and the button found, because both need the services that end
    // here.
    SingletonRegistry::Shutdown();
    ASSERT_EQ(FBSdk::Instance(), nullptr);
    LogCapture log;
    Click(share);
    Frames(2);
    EXPECT_FALSE(log.Contains("FBSdk Share")) << "no share is tried without the service";
    EXPECT_TRUE(dialog->IsShow());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SettingSwitchTest,
                         ::testing::Values(SwitchCase{"Options", false}, SwitchCase{"Pause", true}),
                         [](const ::testing::TestParamInfo<SwitchCase>& param) { return std::string(param.param.name); });

TEST_F(OptionDialogTest, TheBackKeyOverTheOptionDialogClosesItAndDoesNotOfferToQuit)
{
    InstallPhone();
    Boot();
    control->ShowOption();
    Frames(kShown);
    ASSERT_EQ(Open("UIOption"), 1);

    PressBack();
    Frames(kShown);
    EXPECT_EQ(Open("UIOption"), 0);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
    EXPECT_EQ(control->mCurrentTopDialog.Get(), control->uiHome.Get());

    // With nothing open the home screen asks; back again means staying.
    PressBack();
    Frames(kShown);
    ASSERT_EQ(Open("UIQuitWindow"), 1);
    PressBack();
    Frames(kShown);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
    EXPECT_EQ(phone.sentToBack, 0);
    EXPECT_TRUE(control->uiHome->IsShow());
}

TEST_F(OptionDialogTest, ExitFromTheQuitWindowSendsTheGameToTheBackground)
{
    InstallPhone();
    Boot();
    PressBack();
    Frames(kShown);
    UIQuitWindow* quit = nullptr;
    // Closed windows may still be listed under the canvas, so only a live one is taken.
    for (GameObject* child : control->GetCanvasObject()->GetChildren())
        if (child->IsAlive() && child->GetComponent<UIQuitWindow>())
            quit = child->GetComponent<UIQuitWindow>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->floatParentDialog.Get(), control->uiHome.Get());

    Click(quit, "Window/StayButton");
    Frames(kShown);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
    EXPECT_EQ(phone.sentToBack, 0);

    PressBack();
    Frames(kShown);
    ASSERT_EQ(Open("UIQuitWindow"), 1);
    // The first window was closed by Stay, so the new one must be looked up instead of reusing the
    // old pointer.
    for (GameObject* child : control->GetCanvasObject()->GetChildren())
        if (child->IsAlive() && child->GetComponent<UIQuitWindow>())
            quit = child->GetComponent<UIQuitWindow>();
    Click(quit, "Window/ExitButton");
    // Checked before any further frames: the request goes out with the click and does not wait for
    // the exit animation.
    EXPECT_EQ(phone.sentToBack, 1);
    Frames(kShown);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
    // The game keeps running behind other apps: the home screen is still up.
    EXPECT_TRUE(control->uiHome->IsShow());
}

// On the plain desktop there is nothing to go behind: Exit ends the game (its run finishes the
// frame and exits as a closed window does).
TEST_F(OptionDialogTest, WithoutADeviceTheQuitDialogStillAsksAndExitEndsTheGame)
{
    Boot();
    AdSdk::Instance()->ShowQuit();
    Frames(kShown);
    ASSERT_EQ(Open("UIQuitWindow"), 1);
    EXPECT_FALSE(engine.QuitRequested());
    GameObject* exitButton = nullptr;
    for (GameObject* child : control->GetCanvasObject()->GetChildren())
        if (child->IsAlive() && child->GetName() == "UIQuitWindow")
            exitButton = child->Find("Window/ExitButton");
    Click(exitButton);
    Frames(kShown);
    EXPECT_EQ(Open("UIQuitWindow"), 0);
    EXPECT_EQ(phone.sentToBack, 0);
    EXPECT_TRUE(engine.QuitRequested()) << "Exit did not end the game";
}

TEST_F(OptionDialogTest, AQuitRequestWithNowhereToShowTheDialogSendsTheGameToTheBackground)
{
    // The ad manager was never given the canvas: there is no dialog to ask with.
    InstallPhone();
    // Without Boot, control is null, so Open cannot be used here and the phone's counter is the
    // only evidence.
    AdSdk::Instance()->ShowQuit();
    EXPECT_EQ(phone.sentToBack, 1);
}

TEST_F(OptionDialogTest, TheBackKeyInAGameOpensOnePauseDialogAndTheNextPressResumes)
{
    InstallPhone();
    Boot();
    UIGame* game = Play();
    // PressBack runs just two frames, so the pause dialog is still animating in when the second
    // press arrives.
    PressBack();
    EXPECT_EQ(Open("UIPause"), 1);
    EXPECT_TRUE(game->gamePause);
    // A second press while the pause dialog comes in goes to the pause dialog, never to a
    // second one.
    PressBack();
    EXPECT_LE(Open("UIPause"), 1);
    Frames(kShown);
    EXPECT_EQ(Open("UIPause"), 0);
    EXPECT_FALSE(game->gamePause);
    EXPECT_TRUE(game->IsShow());
    EXPECT_EQ(Open("UIQuitWindow"), 0);

    PressBack();
    Frames(kShown);
    EXPECT_EQ(Open("UIPause"), 1);
    PressBack();
    Frames(kShown);
    EXPECT_EQ(Open("UIPause"), 0);
    EXPECT_FALSE(game->gamePause);
}

TEST_F(OptionDialogTest, ThePauseDialogResumesGoesHomeOrRetries)
{
    Boot();
    UIGame* game = Play();
    SetCoins(17);
    control->ShowPause();
    Frames(kShown);
    UIPause* pause = control->uiPause.Get();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->mCoinsTxt->GetText(), "17");
    EXPECT_TRUE(game->gamePause);
    // A gift that arrives meanwhile shows over the pause dialog and refreshes its coins.
    MessageBus::Broadcast(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE);
    // The gift is worth 5 coins, 17 + 5 = 22, and the label changes during the broadcast, before
    // another frame runs.
    EXPECT_EQ(pause->mCoinsTxt->GetText(), "22");
    ASSERT_FALSE(control->uiGetGiftDownloads.IsEmpty());
    EXPECT_EQ(control->uiGetGiftDownloads->floatParentDialog.Get(), pause);
    Frames(kShown);
    Click(control->uiGetGiftDownloads.Get(), "Window/OKButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiGetGiftDownloads.IsEmpty());
    EXPECT_TRUE(game->gamePause);

    // How to play opens over the pause dialog; the game stays paused until both are gone.
    Click(pause, "Window/HowToPlayButton");
    Frames(kShown);
    ASSERT_FALSE(control->uiGuide.IsEmpty());
    EXPECT_EQ(control->uiGuide->floatParentDialog.Get(), pause);
    Click(control->uiGuide.Get(), "Window/OKButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiGuide.IsEmpty());
    EXPECT_TRUE(game->gamePause);

    Click(pause, "Window/ContinueButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiPause.IsEmpty());
    EXPECT_FALSE(game->gamePause);
    EXPECT_FALSE(game->gameGiveUp);

    // Retry: a new game at once behind the closing dialog.
    game->mScore = 12;
    control->ShowPause();
    Frames(kShown);
    Click(control->uiPause.Get(), "Window/RetryButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiPause.IsEmpty());
    EXPECT_TRUE(game->IsShow());
    EXPECT_FALSE(game->gameGiveUp);
    EXPECT_EQ(game->GetScore(), 0);
    // Retrying still records the abandoned game's score: 12 becomes the best while the new game
    // starts from 0.
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 12);
    EXPECT_FALSE(game->mPoolBalls.empty());

    // Home: the game is given up and the home screen comes back.
    game->mScore = 30;
    control->ShowPause();
    Frames(kShown);
    Click(control->uiPause.Get(), "Window/HomeButton");
    Frames(kShown);
    EXPECT_TRUE(control->uiPause.IsEmpty());
    EXPECT_FALSE(game->IsShow());
    EXPECT_TRUE(game->gameGiveUp);
    EXPECT_TRUE(game->mPoolBalls.empty());
    EXPECT_TRUE(control->uiHome->IsShow());
    // Going home records the score too, and 30 replaces the earlier best of 12.
    EXPECT_EQ(DataUser::Instance()->GetDataUser().bestScore, 30);
    EXPECT_EQ(Open("UIPause"), 0);
}

} // namespace
} // namespace bb::test
