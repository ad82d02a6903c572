#pragma once

#include "engine/ui/Button.h"

#include <string>

namespace bb {

// The game's buttons: a click first plays `mAudioName` through the audio source pool, then does
// what any button click does (its onClick actions run). An empty name becomes "btn_click.mp3"
// when the button is created.
class UIButton : public Button {
    BB_COMPONENT(UIButton)
public:
    std::string mAudioName;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnPointerClick(PointerEventData& e) override;
};

} // namespace bb
