#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

namespace bb {

class Text;
class Toggle;

// The pause dialog over the game (the back key during play, or a pause control): the coin
// balance, the sound and music switches as in the option dialog, the how-to-play guide,
// continue (the game resumes when it closes), home (the game is given up), retry (a new game)
// and share. Once the dialog has begun to close, its buttons do nothing.
//
// Layout fields: mCoinsTxt, ToggleSound, ToggleMusic.
class UIPause : public UIFloatDialog {
    BB_COMPONENT(UIPause)
public:
    Ref<Text> mCoinsTxt;
    Ref<Toggle> ToggleSound;
    Ref<Toggle> ToggleMusic;

    void BeforeShow() override;
    void AfterShow() override;
    void AfterClose() override;
    void UpdateCoins();
    void ClickToggleSound(bool isOn);
    void ClickToggleMusic(bool isOn);
    void HowToPlay();
    void ContinueGame();
    void BackHome();
    void Retry();
    void FbShare();
    void Close(bool playAnim) override;
    void CloseToJump(bool playAnim) override;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The dialog has begun to close (or to jump away).
    bool mLeaving = false;
};

} // namespace bb
