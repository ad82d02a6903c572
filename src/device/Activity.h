#pragma once

#include <string>
#include <vector>

namespace bb {

// The phone's current activity as the game needs it: who the app is, which other apps are
// installed, sending the app to the background and opening an address with the system.
class Activity {
public:
    virtual ~Activity() = default;

    virtual std::string PackageId() const = 0;
    virtual std::string DisplayName() const = 0;
    // Package names of the installed applications, in the order the system lists them.
    virtual std::vector<std::string> InstalledPackages() const = 0;
    // Sends the whole application to the background without ending it.
    virtual bool MoveTaskToBack() = 0;
    // Opens `url` with the system (a store link, a promoted app's page).
    virtual bool OpenUrl(const std::string& url) = 0;
};

} // namespace bb
