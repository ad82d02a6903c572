#pragma once

#include "device/Activity.h"
#include "device/AdNetworks.h"
#include "device/AnalyticsAgent.h"

#include <memory>

namespace bb {

// The bridge to the phone platform's services. "Runs on the phone" means "a bridge is
// installed": the launcher installs the emulated desktop bridge by default and none with
// `--device none`, which gives the behaviour of the desktop platform (no installed packages,
// nothing to send to the background, no system calls). Main thread only.
class DeviceBridge {
public:
    static void Install(std::unique_ptr<Activity> activity, std::unique_ptr<AnalyticsAgent> analytics = nullptr);
    static void Uninstall();
    static bool IsInstalled();
    // The current activity; nullptr without a bridge.
    static Activity* GetActivity();
    // The analytics agent; nullptr without a bridge or when the bridge has none.
    static AnalyticsAgent* GetAnalytics();
    // The ad networks' SDKs, given after Install (ignored without a bridge) and taken away by
    // Uninstall; nullptr without a bridge or when the bridge has none.
    static void SetAdNetworks(std::unique_ptr<AdNetworks> networks);
    static AdNetworks* GetAdNetworks();
};

} // namespace bb
