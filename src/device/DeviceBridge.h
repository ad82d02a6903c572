#pragma once

#include "device/Activity.h"
#include "device/AdNetworks.h"
#include "device/AnalyticsAgent.h"
#include "device/EventAgent.h"
#include "device/OnlineConfigAgent.h"
#include "device/ReminderPlugin.h"
#include "device/ShareSdk.h"

#include <memory>

namespace bb {

// What a phone platform offers the game. Only the activity is required; any other service may
// be missing, and the game then does without it.
struct DeviceServices {
    std::unique_ptr<Activity> activity;
    std::unique_ptr<AnalyticsAgent> analytics;
    std::unique_ptr<EventAgent> events;
    std::unique_ptr<OnlineConfigAgent> onlineConfig;
    std::unique_ptr<ReminderPlugin> reminders;
    std::unique_ptr<AdNetworks> adNetworks;
    std::unique_ptr<ShareSdk> share;
};

// The bridge to the phone platform's services. "Runs on the phone" means "a bridge is
// installed": the launcher installs the emulated desktop bridge by default and none with
// `--device none`, which gives the behaviour of the desktop platform (no installed packages,
// nothing to send to the background, no system calls, no online parameters, no analytics, no
// reminders, no sharing). Main thread only.
class DeviceBridge {
public:
    // Replaces the installed services; without an activity nothing is installed.
    static void Install(DeviceServices services);
    static void Install(std::unique_ptr<Activity> activity, std::unique_ptr<AnalyticsAgent> analytics = nullptr);
    // Removes the services, the agents before the activity they serve.
    static void Uninstall();
    static bool IsInstalled();
    // Each service; nullptr without a bridge or when the bridge has none.
    static Activity* GetActivity();
    static AnalyticsAgent* GetAnalytics();
    static EventAgent* GetEventAgent();
    static OnlineConfigAgent* GetOnlineConfig();
    static ReminderPlugin* GetReminders();
    static ShareSdk* GetShare();
    // The ad networks' SDKs, given after Install (ignored without a bridge) and taken away by
    // Uninstall; nullptr without a bridge or when the bridge has none.
    static void SetAdNetworks(std::unique_ptr<AdNetworks> networks);
    static AdNetworks* GetAdNetworks();
};

} // namespace bb
