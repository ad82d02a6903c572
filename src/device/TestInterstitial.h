#pragma once

#include "device/TestAdRunner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bb {

// What the emulated networks' interstitial objects have in common, whatever their SDK calls it:
// a load ends after the unit's load latency with an ad or an error (a newer load replaces a
// pending one), and a loaded ad shows once, as a full-screen test ad (a still one unless the
// unit says "video"). Each network's object wraps it in its own calls and notifications.
class TestInterstitial {
public:
    TestInterstitial(std::weak_ptr<TestAdRunner> runner, const char* network, std::string unitId)
        : mRunner(std::move(runner)), mNetwork(network), mUnitId(std::move(unitId))
    {
    }

    // Starts a load; its end reaches the game as `onLoaded`, or as `onFailed` with the error.
    void Load(std::function<void()> onLoaded, std::function<void(const std::string&)> onFailed);
    bool IsLoaded() const { return mLoaded; }
    // Shows the loaded ad with the notifications that `notify` sets on it; false (logged) when
    // none is loaded or another ad is in front of the game.
    bool Show(const std::function<void(TestFullScreenAd&)>& notify);

    const std::string& UnitId() const { return mUnitId; }

private:
    std::weak_ptr<TestAdRunner> mRunner;
    const char* mNetwork;
    std::string mUnitId;
    // The owner of this interstitial's timers and notifications: they die with it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    uint64_t mLoad = 0;
    bool mLoaded = false;
};

} // namespace bb
