/*
 * Makes the promotion's components known to the shared ComponentRegistry, each type ahead of its
 * own actions, and then installs SelfAdPromotion as the ad layer's way to the catalogue.
 */
#include "promotion/PromotionComponents.h"

#include "monetisation/AdRewardBoard.h"
#include "promotion/AssetDownloader.h"
#include "promotion/SelfAd.h"
#include "promotion/SelfAdInterstitial.h"
#include "promotion/SelfAdPromotion.h"
#include "promotion/SelfAdQuitDialog.h"
#include "promotion/UIMore.h"
#include "promotion/UIMoreListItem.h"
#include "screens/UIGiftIcon.h"

#include "engine/core/ComponentRegistry.h"

namespace bb {

void RegisterPromotionComponents()
{
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Register<SelfAd>();
    registry.Register<AdRewardBoard>();
    registry.Register<SelfAdInterstitial>();
    // The string is the name the registry is given for the method. Renaming the C++ method can
    // leave it alone, but changing the string breaks the layouts that bind it.
    registry.RegisterAction<SelfAdInterstitial, bool>("Close", &SelfAdInterstitial::Close);
    registry.RegisterAction<SelfAdInterstitial>("OnAdClick", &SelfAdInterstitial::OnAdClick);
    registry.Register<SelfAdQuitDialog>();
    registry.RegisterAction<SelfAdQuitDialog, bool>("Close", &SelfAdQuitDialog::Close);
    registry.RegisterAction<SelfAdQuitDialog>("OnAdClick", &SelfAdQuitDialog::OnAdClick);
    registry.Register<UIMore>();
    registry.RegisterAction<UIMore>("CloseWindow", &UIMore::CloseWindow);
    registry.RegisterAction<UIMore>("DoClose", &UIMore::DoClose);
    registry.Register<UIMoreListItem>();
    registry.Register<UIGiftIcon>();
    // The ad layer reaches the promotion through its catalogue interface.
    SelfAdPromotion::Install();
}

} // namespace bb
