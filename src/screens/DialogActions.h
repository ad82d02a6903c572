#pragma once

#include "common/Callback.h"

#include <string>

namespace bb {

class Text;
class Toggle;
class UIDialog;
class UIFloatDialog;
class UIGame;

// The steps that several of the game's pop-ups share: where the game and home screens are, the
// smart interstitial on the phone, the way into a rewarded video, going home, retrying, and the
// sound and music switches. Main thread only.
class DialogActions {
public:
    // "Runs on the phone": a device bridge is installed.
    static bool OnPhone();
    // The game screen of the UI controller (or the scene's), null when there is none.
    static UIGame* Game();
    // The home screen of the UI controller, null when the scene has none.
    static UIDialog* Home();

    // On the phone: AdSdk::ShowSmartInterstitial with the stored play counter.
    static void SmartInterstitial();
    // The video-open path: on the phone, when a video may be watched, the video-open tip opens
    // and `action` runs (it starts the video); when none may, the video-unavailable tip opens.
    // Elsewhere nothing happens.
    static void OpenVideo(Callback<> action);
    // A rewarded video asked for from a tip: the video (completion action or, when empty, the
    // video reward message) and the "UmengClickToWatchVideo" "True" report.
    static Callback<> WatchVideoAction(Callback<> completed);

    // Jumps from `dialog` to the home screen; `jumpAction` runs after the jump. In a scene without
    // a home screen the dialog closes, `jumpAction` runs and a new game starts.
    static void JumpHome(UIFloatDialog& dialog, Callback<> jumpAction);
    // Retry from a pop-up over the game: the game is given up now and the game screen hidden;
    // once `dialog` has closed, the screen shows again with a new game.
    static void RetryGame(UIFloatDialog& dialog);

    // A pop-up's coin label shows the player's coins.
    static void ShowCoins(Text* label);
    // Wires a settings switch: `onChange` runs for every change, then the switch takes the
    // stored value and "<name> is True|False" is logged.
    static void SetUpSwitch(Toggle* toggle, const char* name, bool stored, Callback<bool> onChange);
    // The option and pause dialogs' menu video.
    static void MenuVideo();

    static std::string BoolText(bool value) { return value ? "True" : "False"; }
};

} // namespace bb
