/*
 * Runs a test interstitial network: the SDK object hands out ads, and each wraps a
 * TestInterstitial that does the loading and showing. Load results and clicks come back as
 * callbacks, which pass through Deliver before they reach the ad's events, so an ad whose
 * registered UI object has been destroyed falls silent.
 */
#include "device/DesktopFacebookAdSdk.h"

#include "device/TestAdRunner.h"
#include "device/TestInterstitial.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

#include <algorithm>
#include <functional>

namespace bb {

namespace {

constexpr const char* kNetwork = DesktopFacebookAdSdk::kNetwork;

class TestInterstitialAd : public FacebookInterstitialAd {
public:
    TestInterstitialAd(std::weak_ptr<TestAdRunner> runner, std::string placementId)
        : mAd(std::move(runner), kNetwork, std::move(placementId))
    {
    }

    void Register(GameObject* uiObject) override
    {
        mRegistered = uiObject;
        // Kept apart from mRegistered, which also reads as null once the object is destroyed:
        // without the flag, an ad never registered would look like one whose object is gone.
        // Registering null turns the check off again.
        mHasRegistration = uiObject != nullptr;
    }

    void LoadAd() override
    {
        mAd.Load([this] { Deliver([this] { onDidLoad.Invoke(); }); },
                 [this](const std::string& error) { Deliver([this, error] { onDidFail.Invoke(error); }); });
    }

    bool Show() override
    {
        return mAd.Show([this](TestFullScreenAd& ad) {
            ad.onClick = [this] { Deliver([this] { onDidClick.Invoke(); }); };
        });
    }

private:
    // Notifications go through the registered UI object: none once it has been destroyed.
    void Deliver(const std::function<void()>& fn)
    {
        if (mHasRegistration && !mRegistered) {
            Log::Warn("TestAds {}: interstitial {}: its UI object is gone; a notification is dropped", kNetwork,
                      mAd.UnitId());
            return;
        }
        fn();
    }

    TestInterstitial mAd;
    Ref<GameObject> mRegistered;
    bool mHasRegistration = false;
};

} // namespace

std::unique_ptr<FacebookInterstitialAd> DesktopFacebookAdSdk::CreateInterstitialAd(const std::string& placementId)
{
    return std::make_unique<TestInterstitialAd>(mRunner, placementId);
}

void DesktopFacebookAdSdk::AddTestDevice(const std::string& deviceId)
{
    // A repeated id is stored once but logged each time: adding the same id twice to an empty list
    // reports 1 in all both times.
    if (std::find(mTestDevices.begin(), mTestDevices.end(), deviceId) == mTestDevices.end())
        mTestDevices.push_back(deviceId);
    Log::Info("TestAds {}: test device {} added ({} in all)", kNetwork, deviceId, mTestDevices.size());
}

} // namespace bb
