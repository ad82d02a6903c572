#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

namespace bb {

class Toggle;

// The option dialog of the home screen: the sound and music switches (saved at once; the music
// starts or stops at once, the sound from the next effect on), the how-to-play guide and the
// share button.
//
// Layout fields: ToggleSound, ToggleMusic.
class UIOption : public UIFloatDialog {
    BB_COMPONENT(UIOption)
public:
    Ref<Toggle> ToggleSound;
    Ref<Toggle> ToggleMusic;

    void AfterShow() override;
    void ClickToggleSound(bool isOn);
    void ClickToggleMusic(bool isOn);
    void HowToPlay();
    void FbShare();

    void BindFields(FieldBinder& b) override;
    void Start() override;
};

} // namespace bb
