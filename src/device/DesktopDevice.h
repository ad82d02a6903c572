#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bb {

class DesktopActivity;

// The emulated phone of the desktop build, assembled and installed on the device bridge in one
// place: the activity, the two analytics agents and the online-configuration agent sharing one
// journal (analytics.jsonl), the online parameters from `onlineParams` with the last good set
// kept in the data directory, the reminder plug-in (reminders.json), the test ad networks and
// the share SDK with its share sheet. The data directory must
// be set first. Returns the installed activity (owned by the bridge).
class DesktopDevice {
public:
    struct Options {
        std::string packageId;
        std::string displayName;
        std::vector<std::string> installedPackages;
        std::string onlineParams; // --online-params: "", a file or an http(s) address
        std::string testAds;      // --test-ads: the test ad networks' settings file, or ""
        uint64_t seed = 0;        // the run's seed: the test networks draw their fills from it
        std::string shareError;   // --share-error: every share sent from the share sheet fails with it
    };

    static DesktopActivity* Install(const Options& options);
};

} // namespace bb
