#include "device/DeviceSheet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"

namespace bb {

DeviceSheet::DeviceSheet(std::string logName, Hooks hooks) : mLogName(std::move(logName)), mHooks(std::move(hooks)) {}

DeviceSheet::~DeviceSheet() { TakeDown(); }

GameObject* DeviceSheet::GetRoot() const { return IsOpen() ? mRoot.Get() : nullptr; }

GameObject* DeviceSheet::Open(const char* templ)
{
    if (!Engine::Exists()) {
        Log::Warn("{}: no engine runs to show the sheet", mLogName);
        return nullptr;
    }
    if (IsOpen())
        Close(); // its objects go; the foreground stays held
    if (!HoldsForeground())
        TakeDown(); // a sheet of an engine that has ended

    Engine& engine = Engine::Current();
    GameObject* root = Templates::Instantiate(templ);
    if (!root) {
        Log::Error("{}: cannot build {}", mLogName, templ);
        return nullptr; // a close still pending gives the foreground back as usual
    }
    engine.GetScene().DontDestroyOnLoad(root);
    mRoot = root;
    mOpen = true;
    mOpenedFrame = Time::FrameCount();
    if (!HoldsForeground()) {
        auto token = std::make_shared<int>(0);
        mEngineToken = token;
        mService = engine.AddService(FramePhase::Foreground, [this, token] { OnForegroundPhase(); });
        mPushed = true;
        engine.PushForegroundScreen();
    }
    return root;
}

void DeviceSheet::Close()
{
    if (!IsOpen())
        return;
    mOpen = false;
    if (GameObject* root = mRoot.Get())
        GameObject::Destroy(root);
    mRoot.Reset();
}

void DeviceSheet::OnForegroundPhase()
{
    if (IsOpen() && !mRoot) {
        // Something destroyed the sheet's objects: never leave the game paused behind nothing.
        Log::Warn("{}: the sheet lost its objects; back to the game", mLogName);
        if (mHooks.back)
            mHooks.back();
        Close();
        return;
    }
    // The sheet is the front-most of the phone's screens (ads wait for it), so the back key is
    // its own.
    if (IsOpen() && Time::FrameCount() != mOpenedFrame && Input::BackKeyDown()) {
        Log::Info("{}: back key", mLogName);
        if (mHooks.back)
            mHooks.back();
        Close(); // in case the handler kept it open
        return;
    }
    if (!mOpen) {
        TakeDown();
        if (mHooks.gone)
            mHooks.gone();
    }
}

void DeviceSheet::TakeDown()
{
    const bool live = !mEngineToken.expired();
    mOpen = false;
    if (live) {
        // The token is alive, so the engine that shows the sheet is the one that runs now.
        Engine& engine = Engine::Current();
        engine.RemoveService(mService);
        if (GameObject* root = mRoot.Get())
            GameObject::Destroy(root);
        if (mPushed)
            engine.PopForegroundScreen();
    }
    mPushed = false;
    mRoot.Reset();
    mEngineToken.reset();
    mService = 0;
}

} // namespace bb
