#pragma once

#include "device/Activity.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class DesktopStoreSheet;

// The activity of the emulated phone on a desktop. The installed packages start as the list the
// launcher was given (--installed-packages); sending to the background calls the hook that the
// window host sets (minimise). Opening an address: a store page link ("market://details?id=X")
// shows the emulated store's sheet for X over the paused game, whose Install control adds X to
// the installed packages; http and https addresses go to `xdg-open <url>`, started directly,
// never through a shell; every other address is refused with a log line.
class DesktopActivity : public Activity {
public:
    DesktopActivity(std::string packageId, std::string displayName, std::vector<std::string> installedPackages);
    ~DesktopActivity() override;

    std::string PackageId() const override { return mPackageId; }
    std::string DisplayName() const override { return mDisplayName; }
    std::vector<std::string> InstalledPackages() const override { return mInstalledPackages; }
    bool MoveTaskToBack() override;
    bool OpenUrl(const std::string& url) override;

    void SetInstalledPackages(std::vector<std::string> packages) { mInstalledPackages = std::move(packages); }
    // What the emulated store calls other apps (the game's own page shows its display name):
    // `titles` gives an app's title, empty when it knows none.
    void SetAppTitleLookup(std::function<std::string(const std::string& packageId)> titles)
    {
        mAppTitles = std::move(titles);
    }
    // `hook` sends the game to the background and says whether it could.
    void SetSendToBackHook(std::function<bool()> hook) { mSendToBack = std::move(hook); }
    // The program that opens addresses; "xdg-open" unless changed (tests use a recorder).
    void SetOpenProgram(std::string program) { mOpenProgram = std::move(program); }

    // "a,b,,c" -> {"a", "b", "c"}: the launcher's comma-separated list, blanks dropped.
    static std::vector<std::string> ParsePackageList(const std::string& commaSeparated);
    // Whether `url` may be opened at all (an http, https or market address).
    static bool IsOpenableUrl(const std::string& url);
    // The package id of a store page link ("market://details?id=X&..." -> X), or "" when `url`
    // is no such link or X is no valid package name.
    static std::string StorePagePackageOf(const std::string& url);
    // The referrer a store page link carries, decoded and made printable: its "referrer"
    // parameter, else its other parameters after the id; "" without any.
    static std::string StorePageReferrerOf(const std::string& url);

    // The emulated store (its sheet is shown while a store page is open).
    DesktopStoreSheet& GetStore() { return *mStore; }
    // Adds a package to the installed ones, as installing it from the store does; once only.
    void AddInstalledPackage(const std::string& packageId);
    bool IsInstalled(const std::string& packageId) const;

private:
    std::string mPackageId;
    std::string mDisplayName;
    std::vector<std::string> mInstalledPackages;
    std::function<bool()> mSendToBack;
    std::function<std::string(const std::string&)> mAppTitles;
    std::string mOpenProgram = "xdg-open";
    std::unique_ptr<DesktopStoreSheet> mStore;
};

} // namespace bb
