/*
 * Builds the services of the emulated phone from the options and hands them to the device bridge
 * in a single move, so the bridge owns them afterwards.
 */
#include "device/DesktopDevice.h"

#include "device/DesktopActivity.h"
#include "device/DesktopAdNetworks.h"
#include "device/DesktopAgentJournal.h"
#include "device/DesktopAnalyticsAgent.h"
#include "device/DesktopEventAgent.h"
#include "device/DesktopOnlineConfigAgent.h"
#include "device/DesktopReminderPlugin.h"
#include "device/DesktopShareSdk.h"
#include "device/DeviceBridge.h"
#include "engine/platform/Files.h"

namespace bb {

DesktopActivity* DesktopDevice::Install(const Options& options)
{
    // The paths are worked out here, once: with a data directory set, a later change of it does
    // not move the journal, the kept parameters or the reminders.
    auto journal = std::make_shared<DesktopAgentJournal>(Files::DataPath(DesktopAgentJournal::kFileName));
    DeviceServices services;
    auto activity = std::make_unique<DesktopActivity>(options.packageId, options.displayName, options.installedPackages);
    // Taken before the moves: moving a unique_ptr leaves the object where it is, so this pointer
    // stays good as long as the bridge keeps the activity.
    DesktopActivity* installed = activity.get();
    services.activity = std::move(activity);
    services.analytics = std::make_unique<DesktopAnalyticsAgent>(journal);
    services.events = std::make_unique<DesktopEventAgent>(journal);
    services.onlineConfig = std::make_unique<DesktopOnlineConfigAgent>(
        options.onlineParams, Files::DataPath(DesktopOnlineConfigAgent::kCacheFileName), journal);
    services.reminders = std::make_unique<DesktopReminderPlugin>(Files::DataPath(DesktopReminderPlugin::kFileName));
    services.adNetworks = std::make_unique<DesktopAdNetworks>(TestAdSettings::Load(options.testAds), options.seed);
    services.share = std::make_unique<DesktopShareSdk>(options.shareError);
    DeviceBridge::Install(std::move(services));
    return installed;
}

} // namespace bb
