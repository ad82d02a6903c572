#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bb {

class GameObject;

// One of the emulated phone's own sheets (the store page, the share sheet) in front of the game:
// a template built into the running engine's scene and kept across scene loads, shown as a
// foreground screen (Engine::PushForegroundScreen), so the application pauses when it opens and
// the game stands still behind it. It takes all input while shown, and the back key goes to the
// owner's back handler (never in the frame the sheet opened: that press belonged to whoever
// opened it).
//
// Closing takes the sheet's objects away at once; the foreground screen itself goes in the
// Foreground phase of the next frame, so the game's resume arrives at the start of a game frame
// (as when an ad screen goes) and the back key that closed the sheet never reaches the game. The
// owner's `gone` hook runs right after that pop, still in the Foreground phase: a result the
// sheet reports then reaches a game that is running again.
//
// Main thread only. The sheet lives in the engine it was opened with; when that engine ends the
// sheet ends with it (no hook runs), and when this object ends first it takes the sheet down and
// resumes the game at once.
class DeviceSheet {
public:
    struct Hooks {
        std::function<void()> back; // the back key while the sheet is shown
        std::function<void()> gone; // the game has its foreground again
    };

    // `logName` starts this sheet's log lines ("DesktopStoreSheet").
    DeviceSheet(std::string logName, Hooks hooks);
    ~DeviceSheet();
    DeviceSheet(const DeviceSheet&) = delete;
    DeviceSheet& operator=(const DeviceSheet&) = delete;

    // Builds `templ` in front of the game and returns its root; null, with a log line, when no
    // engine runs or the template cannot be built. Opened again before the last close went
    // through, the game never resumes in between.
    GameObject* Open(const char* templ);
    // Takes the sheet's objects away; the game resumes in the next frame.
    void Close();

    bool IsOpen() const { return mOpen && !mEngineToken.expired(); }
    // Whether the sheet still holds the game paused (from Open until the frame after Close).
    bool HoldsForeground() const { return mPushed && !mEngineToken.expired(); }
    // The sheet's root object while it is shown, else null.
    GameObject* GetRoot() const;

private:
    void OnForegroundPhase();
    // Ends everything at once: objects, service and the engine's foreground screen.
    void TakeDown();

    std::string mLogName;
    Hooks mHooks;
    bool mOpen = false;   // the sheet is shown
    bool mPushed = false; // the engine holds our foreground screen
    Ref<GameObject> mRoot;
    // Alive exactly as long as our Foreground service in the engine that shows the sheet.
    std::weak_ptr<int> mEngineToken;
    Engine::ServiceId mService = 0;
    uint64_t mOpenedFrame = 0;
};

} // namespace bb
