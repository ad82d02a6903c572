/*
 * Creates one TestAdRunner and hands it to all four test networks; mRunner is declared before them
 * in the class, so it exists when they are built.
 */
#include "device/DesktopAdNetworks.h"

#include "device/TestAdRunner.h"

namespace bb {

DesktopAdNetworks::DesktopAdNetworks(TestAdSettings settings, uint64_t seed)
    : mRunner(std::make_shared<TestAdRunner>(std::move(settings), seed)),
      mAdmob(mRunner),
      mFacebook(mRunner),
      mVungle(mRunner),
      mU3dAds(mRunner)
{
}

DesktopAdNetworks::~DesktopAdNetworks() = default;

bool DesktopAdNetworks::IsFullScreenAdShowing() const { return mRunner->IsFullScreenShowing(); }

} // namespace bb
