#include "device/DeviceBridge.h"

namespace bb {

namespace {

struct Bridge {
    std::unique_ptr<Activity> activity;
    std::unique_ptr<AnalyticsAgent> analytics;
    std::unique_ptr<AdNetworks> adNetworks;
};

Bridge& Current()
{
    static Bridge bridge;
    return bridge;
}

} // namespace

void DeviceBridge::Install(std::unique_ptr<Activity> activity, std::unique_ptr<AnalyticsAgent> analytics)
{
    Current().activity = std::move(activity);
    Current().analytics = Current().activity ? std::move(analytics) : nullptr;
}

void DeviceBridge::Uninstall()
{
    Current().adNetworks.reset();
    Current().analytics.reset();
    Current().activity.reset();
}

bool DeviceBridge::IsInstalled() { return Current().activity != nullptr; }
Activity* DeviceBridge::GetActivity() { return Current().activity.get(); }
AnalyticsAgent* DeviceBridge::GetAnalytics() { return Current().analytics.get(); }

void DeviceBridge::SetAdNetworks(std::unique_ptr<AdNetworks> networks)
{
    Current().adNetworks = Current().activity ? std::move(networks) : nullptr;
}

AdNetworks* DeviceBridge::GetAdNetworks() { return Current().adNetworks.get(); }

} // namespace bb
