#pragma once

#include "device/AdNetworks.h"
#include "device/DesktopAdmobSdk.h"
#include "device/DesktopFacebookAdSdk.h"
#include "device/DesktopU3dAdsSdk.h"
#include "device/DesktopVungleSdk.h"
#include "device/TestAdSettings.h"

#include <cstdint>
#include <memory>

namespace bb {

class TestAdRunner;

// The ad networks of the emulated phone: four test networks that share one TestAdRunner (their
// settings from --test-ads, their clock, fill, notifications and the overlay they draw on). The
// launcher installs it with the desktop bridge; `seed` is the run's seed, so fills replay.
class DesktopAdNetworks : public AdNetworks {
public:
    DesktopAdNetworks(TestAdSettings settings, uint64_t seed);
    ~DesktopAdNetworks() override;

    AdmobSdk& Admob() override { return mAdmob; }
    FacebookAdSdk& Facebook() override { return mFacebook; }
    VungleSdk& Vungle() override { return mVungle; }
    U3dAdsSdk& U3dAds() override { return mU3dAds; }
    bool IsFullScreenAdShowing() const override;

    TestAdRunner& Runner() { return *mRunner; }
    DesktopFacebookAdSdk& DesktopFacebook() { return mFacebook; }
    DesktopVungleSdk& DesktopVungle() { return mVungle; }
    DesktopU3dAdsSdk& DesktopU3dAds() { return mU3dAds; }

private:
    std::shared_ptr<TestAdRunner> mRunner;
    DesktopAdmobSdk mAdmob;
    DesktopFacebookAdSdk mFacebook;
    DesktopVungleSdk mVungle;
    DesktopU3dAdsSdk mU3dAds;
};

} // namespace bb
