#pragma once

#include "engine/Engine.h"
#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bb {

class GameObject;

// The emulated phone's store page for one app: a sheet drawn by the engine above the game
// (template "Prefabs/DeviceStoreSheet", a root canvas on the sorting layer "Overlay") showing the
// app's package id, an Install control and a Close control. It comes to the front the way the
// store app does on a phone: it is a foreground screen (Engine::PushForegroundScreen), so the
// application pauses when it opens and the game stands still behind it; it takes all input while
// shown, and the back key closes it. It is drawn above the test ads' screens, since an ad's click
// may open it. Install hands the id to the activity's hook, which adds it to the installed
// packages, and closes the sheet.
//
// Closing takes the sheet's objects away at once; the screen itself goes in the Foreground phase
// of the next frame, so that the game's resume arrives at the start of a game frame (as when an
// ad screen goes) and the back key that closed the sheet never reaches the game.
//
// Main thread only; one page at a time (opening another page while one is shown shows that one
// instead). The sheet lives in the scene of the engine it was opened with; when that engine ends
// the sheet ends with it, and when this object ends first it takes the sheet down and resumes
// the game at once.
class DesktopStoreSheet {
public:
    static constexpr const char* kTemplate = "Prefabs/DeviceStoreSheet";
    // Names that input scripts press ("300 press DeviceStoreSheet.Install").
    static constexpr const char* kInstallAction = "DeviceStoreSheet.Install";
    static constexpr const char* kCloseAction = "DeviceStoreSheet.Close";

    struct Hooks {
        std::function<bool(const std::string& packageId)> isInstalled;
        std::function<void(const std::string& packageId, const std::string& referrer)> install;
    };

    explicit DesktopStoreSheet(Hooks hooks);
    ~DesktopStoreSheet();
    DesktopStoreSheet(const DesktopStoreSheet&) = delete;
    DesktopStoreSheet& operator=(const DesktopStoreSheet&) = delete;

    // Shows the page of `packageId`; `referrer` (already decoded, may be empty) is shown under
    // it. False, with a log line, when no engine runs or the template cannot be built.
    bool Open(const std::string& packageId, const std::string& referrer);
    // The Install control: installs the app unless it is installed already, then closes.
    void Install();
    // The Close control and the back key.
    void Close();

    bool IsOpen() const { return mOpen && !mEngineToken.expired(); }
    // Whether the sheet still holds the game paused (from Open until the frame after Close).
    bool HoldsForeground() const { return mPushed && !mEngineToken.expired(); }
    const std::string& GetPackageId() const { return mPackageId; }
    // The sheet's root object while it is shown, else null.
    GameObject* GetRoot() const;

    // What the page calls the app: its package id's last part with a capital first letter
    // ("com.bounceback.pebblepilot" -> "Pebblepilot").
    static std::string DisplayNameOf(const std::string& packageId);

private:
    void Refresh();
    void OnForegroundPhase();
    // Ends everything at once: objects, service and the engine's foreground screen.
    void TakeDown();

    Hooks mHooks;
    bool mOpen = false;   // the page is shown
    bool mPushed = false; // the engine holds our foreground screen
    Ref<GameObject> mRoot;
    std::string mPackageId;
    std::string mReferrer;
    // Alive exactly as long as our Foreground service in the engine that shows the sheet.
    std::weak_ptr<int> mEngineToken;
    Engine::ServiceId mService = 0;
    uint64_t mOpenedFrame = 0;
};

} // namespace bb
