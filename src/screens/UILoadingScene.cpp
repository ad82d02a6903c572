#include "screens/UILoadingScene.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/SceneLoadOperation.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace bb {

namespace {

// The engine's progress stops here while activation is held back. Compared as a float: the
// loader stores exactly 0.9f, which is below the double 0.9.
constexpr float kHeldProgress = 0.9f;

const std::string kNoText;

} // namespace

void UILoadingScene::BindFields(FieldBinder& b)
{
    b.Bind("uiLoading", uiLoading);
    b.Bind("mProgressFill", mProgressFill);
    b.Bind("mSceneName", mSceneName);
}

const std::string& UILoadingScene::GetShownText() const
{
    const Text* label = uiLoading.Get();
    return label ? label->GetText() : kNoText;
}

void UILoadingScene::Start() { StartRoutine(LoadMainScene()); }

void UILoadingScene::ShowPercent(int percent)
{
    if (Text* label = uiLoading.Get())
        label->SetText(fmt::format("{}%", percent));
    if (Image* fill = mProgressFill.Get())
        fill->SetFillAmount(std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f));
}

Routine UILoadingScene::LoadMainScene()
{
    // The first 90 steps take one frame each, whatever the device.
    for (int n = 0; n < kCountedSteps; ++n) {
        ShowPercent(n);
        co_await WaitEndOfFrame{};
    }

    const std::shared_ptr<SceneLoadOperation> result = Engine::Current().LoadSceneAsync(mSceneName);
    result->allowSceneActivation = false;
    Log::Info("UILoadingScene: loading scene '{}' in the background", mSceneName);
    const int startFrame = static_cast<int>(Time::FrameCount());
    while (!result->IsDone()) {
        const float progress = result->GetProgress();
        const float p = progress * 100.0f * 0.1f;
        if (progress < kHeldProgress) {
            ShowPercent(90 + static_cast<int>(p));
            co_await WaitEndOfFrame{};
            continue;
        }
        // The engine swaps scenes at the end of the frame that allows it, so "100%" is given
        // one frame on screen first.
        Log::Info("UILoadingScene: scene '{}' is ready after {} frame(s); showing 100% and switching to it",
                  mSceneName, static_cast<int>(Time::FrameCount()) - startFrame);
        ShowPercent(100);
        co_await WaitEndOfFrame{};
        result->allowSceneActivation = true;
        break;
    }
    if (result->HasFailed()) {
        Log::Error("UILoadingScene: scene '{}' could not be loaded; staying on the loading screen", mSceneName);
        co_return;
    }
    Log::Info("Load {} Complete!", mSceneName);
}

} // namespace bb
