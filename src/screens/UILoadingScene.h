#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>

namespace bb {

class Image;
class Text;

// The loading screen, the only thing in the first scene. When the scene begins it counts its
// label from 0% to 89%, one step a frame (90 frames on any device), then loads the main scene
// in the background with its activation held back, shows 90% to 98% while the scene is being
// built, shows "100%" for a frame once it is built and then lets it replace the loading scene.
// The label never reads 99%. A main scene that cannot be read leaves the loading screen up with an error line.
//
// Template fields: uiLoading (the percentage label), mProgressFill (optional: a filled image
// that follows the label), mSceneName (the scene to bring up, "MainScene").
class UILoadingScene : public Component {
    BB_COMPONENT(UILoadingScene)
public:
    static constexpr int kCountedSteps = 90;

    Ref<Text> uiLoading;
    Ref<Image> mProgressFill;
    std::string mSceneName = "MainScene";

    // What the label shows, e.g. "45%".
    const std::string& GetShownText() const;

    void BindFields(FieldBinder& b) override;
    void Start() override;

private:
    Routine LoadMainScene();
    void ShowPercent(int percent);
};

} // namespace bb
