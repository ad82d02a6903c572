/*
 * Keeps the phone's services in one function-local static that the getters read through raw,
 * non-owning pointers. The activity decides whether a bridge exists: without one, neither Install
 * nor SetAdNetworks stores anything. Pointers from the getters dangle after Uninstall or another
 * Install.
 */
#include "device/DeviceBridge.h"

namespace bb {

namespace {

DeviceServices& Current()
{
    static DeviceServices services;
    return services;
}

} // namespace

void DeviceBridge::Install(DeviceServices services)
{
    // The old services go even when the new set has no activity and is dropped.
    Uninstall();
    if (!services.activity)
        return;
    Current() = std::move(services);
}

void DeviceBridge::Install(std::unique_ptr<Activity> activity, std::unique_ptr<AnalyticsAgent> analytics)
{
    DeviceServices services;
    services.activity = std::move(activity);
    services.analytics = std::move(analytics);
    Install(std::move(services));
}

void DeviceBridge::Uninstall()
{
    DeviceServices& s = Current();
    s.share.reset();
    s.adNetworks.reset();
    s.reminders.reset();
    s.onlineConfig.reset();
    s.events.reset();
    s.analytics.reset();
    // Last, so that IsInstalled stays true and the activity reachable while the other services are
    // destroyed.
    s.activity.reset();
}

bool DeviceBridge::IsInstalled() { return Current().activity != nullptr; }
Activity* DeviceBridge::GetActivity() { return Current().activity.get(); }
AnalyticsAgent* DeviceBridge::GetAnalytics() { return Current().analytics.get(); }
EventAgent* DeviceBridge::GetEventAgent() { return Current().events.get(); }
OnlineConfigAgent* DeviceBridge::GetOnlineConfig() { return Current().onlineConfig.get(); }
ReminderPlugin* DeviceBridge::GetReminders() { return Current().reminders.get(); }
ShareSdk* DeviceBridge::GetShare() { return Current().share.get(); }

OnlineConfigAgent* OnlineConfigAgent::GetInstance()
{
    OnlineConfigAgent* agent = DeviceBridge::GetOnlineConfig();
    if (agent)
        agent->OnInstanceTaken();
    return agent;
}

void DeviceBridge::SetAdNetworks(std::unique_ptr<AdNetworks> networks)
{
    // Without an activity the networks passed in are destroyed on return.
    Current().adNetworks = Current().activity ? std::move(networks) : nullptr;
}

AdNetworks* DeviceBridge::GetAdNetworks() { return Current().adNetworks.get(); }

} // namespace bb
