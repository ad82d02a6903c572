#pragma once

#include "device/DeviceSheet.h"

#include <functional>
#include <string>

namespace bb {

class GameObject;

// The emulated phone's store page for one app: a sheet drawn by the engine above the game
// (template "Prefabs/DeviceStoreSheet", a root canvas on the sorting layer "Overlay") showing the
// app's package id, an Install control and a Close control. It comes to the front the way the
// store app does on a phone: it is one of the phone's sheets (DeviceSheet), so the application
// pauses when it opens and the game stands still behind it; it takes all input while shown, and
// the back key closes it. It is drawn above the test ads' screens, since an ad's click may open
// it. Install hands the id to the activity's hook, which adds it to the installed packages, and
// closes the sheet.
//
// Main thread only; one page at a time (opening another page while one is shown shows that one
// instead). Its lifetime rules are DeviceSheet's.
class DesktopStoreSheet {
public:
    static constexpr const char* kTemplate = "Prefabs/DeviceStoreSheet";
    // Names that input scripts press ("300 press DeviceStoreSheet.Install").
    static constexpr const char* kInstallAction = "DeviceStoreSheet.Install";
    static constexpr const char* kCloseAction = "DeviceStoreSheet.Close";

    struct Hooks {
        std::function<bool(const std::string& packageId)> isInstalled;
        std::function<void(const std::string& packageId, const std::string& referrer)> install;
        // The app's name as the store lists it; empty when the store does not know it.
        std::function<std::string(const std::string& packageId)> titleOf;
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

    bool IsOpen() const { return mSheet.IsOpen(); }
    // Whether the sheet still holds the game paused (from Open until the frame after Close).
    bool HoldsForeground() const { return mSheet.HoldsForeground(); }
    const std::string& GetPackageId() const { return mPackageId; }
    // The sheet's root object while it is shown, else null.
    GameObject* GetRoot() const { return mSheet.GetRoot(); }

    // What the page calls an app the store knows no name for: its package id's last part with a
    // capital first letter ("com.bounceback.pebblepilot" -> "Pebblepilot").
    static std::string DisplayNameOf(const std::string& packageId);
    // The name the page shows: the store's title for the app, else DisplayNameOf.
    std::string NameOf(const std::string& packageId) const;

private:
    void Refresh();

    Hooks mHooks;
    std::string mPackageId;
    std::string mReferrer;
    DeviceSheet mSheet; // last: it goes first, while the fields its hooks read still exist
};

} // namespace bb
