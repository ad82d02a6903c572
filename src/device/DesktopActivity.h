#pragma once

#include "device/Activity.h"

#include <functional>
#include <string>
#include <vector>

namespace bb {

// The activity of the emulated phone on a desktop. The installed packages are the list the
// launcher was given (--installed-packages); sending to the background calls the hook that the
// window host sets (minimise); opening an address starts `xdg-open <url>` directly, never
// through a shell, and only for http, https and market addresses.
class DesktopActivity : public Activity {
public:
    DesktopActivity(std::string packageId, std::string displayName, std::vector<std::string> installedPackages);

    std::string PackageId() const override { return mPackageId; }
    std::string DisplayName() const override { return mDisplayName; }
    std::vector<std::string> InstalledPackages() const override { return mInstalledPackages; }
    bool MoveTaskToBack() override;
    bool OpenUrl(const std::string& url) override;

    void SetInstalledPackages(std::vector<std::string> packages) { mInstalledPackages = std::move(packages); }
    void SetSendToBackHook(std::function<void()> hook) { mSendToBack = std::move(hook); }
    // The program that opens addresses; "xdg-open" unless changed (tests use a recorder).
    void SetOpenProgram(std::string program) { mOpenProgram = std::move(program); }

    // "a,b,,c" -> {"a", "b", "c"}: the launcher's comma-separated list, blanks dropped.
    static std::vector<std::string> ParsePackageList(const std::string& commaSeparated);
    // Whether `url` may be handed to the system opener.
    static bool IsOpenableUrl(const std::string& url);

private:
    std::string mPackageId;
    std::string mDisplayName;
    std::vector<std::string> mInstalledPackages;
    std::function<void()> mSendToBack;
    std::string mOpenProgram = "xdg-open";
};

} // namespace bb
