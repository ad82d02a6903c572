#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <functional>
#include <memory>
#include <string>

namespace bb {


// A test banner strip across the bottom (or top) of the game view, built from
// "Device/TestAdBanner": "Test ad", the network's name, the unit and which creative it shows.
// The whole strip is its click target (action "TestAd.BannerClick"). Destroying the object
// destroys its nodes.
class TestAdBanner {
public:
    enum class Edge { Bottom, Top };

    // Null (logged) when the template is missing.
    static std::unique_ptr<TestAdBanner> Create(GameObject* parent, const std::string& network,
                                                const std::string& unitId, Edge edge, std::function<void()> onClick);
    ~TestAdBanner();
    TestAdBanner(const TestAdBanner&) = delete;
    TestAdBanner& operator=(const TestAdBanner&) = delete;

    void SetVisible(bool visible);
    bool IsVisible() const;
    // The number of the ad it shows (a refresh brings the next).
    void SetCreative(int number);
    GameObject* Node() const { return mNode.Get(); }

private:
    TestAdBanner() = default;

    Ref<GameObject> mNode;
    std::string mUnitId;
    std::function<void()> mOnClick;
};

} // namespace bb
