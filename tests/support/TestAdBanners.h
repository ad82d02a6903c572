#pragma once

// What the emulated phone's test ad networks show of their banners.

#include "device/DesktopAdNetworks.h"
#include "device/TestAdRunner.h"
#include "engine/core/GameObject.h"

namespace bb::test {

// Test banner strips showing now (0 without the test networks).
inline int VisibleBannerStrips(DesktopAdNetworks* networks)
{
    GameObject* layer = networks ? networks->Runner().BannerLayer() : nullptr;
    int n = 0;
    if (layer)
        for (GameObject* strip : layer->GetChildren())
            n += strip->ActiveInHierarchy() ? 1 : 0;
    return n;
}

} // namespace bb::test
