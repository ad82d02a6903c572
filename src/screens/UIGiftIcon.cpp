/*
 * Keeps a promotional icon hidden until there is something to show, then wires its button for one
 * of two modes. LateUpdate retries UpdateGiftIcon until hasShow becomes true. In icon mode each
 * tap offers the current app and calls UpdateGiftIcon again for the next one.
 */
#include "screens/UIGiftIcon.h"

#include "monetisation/AdSdk.h"
#include "promotion/SelfAd.h"

#include "common/Utils.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RawImage.h"
#include "engine/ui/Button.h"

namespace bb {

void UIGiftIcon::BindFields(FieldBinder& b)
{
    b.Bind("uiGiftGo", uiGiftGo);
    b.Bind("uiGift", uiGift);
    b.Bind("uiGiftBtn", uiGiftBtn);
    b.Bind("showMoreDialog", showMoreDialog);
}

void UIGiftIcon::Awake()
{
    if (GameObject* widget = uiGiftGo.Get())
        widget->SetActive(false);
}

void UIGiftIcon::LateUpdate()
{
    if (hasShow)
        return;
    const AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->IsShowRewardBoard())
        UpdateGiftIcon();
}

void UIGiftIcon::UpdateGiftIcon()
{
    GameObject* widget = uiGiftGo.Get();
    // Hidden first, so the early return below leaves no stale icon on screen.
    if (widget != nullptr)
        widget->SetActive(false);
    Button* button = uiGiftBtn.Get();
    const Ref<UIGiftIcon> self(this);
    if (showMoreDialog) {
        if (button != nullptr) {
            // In icon mode this method runs again after each tap, so old listeners must go first.
            // Otherwise, after three updates one tap would call OnGiftClick three times.
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(
                [] {
                    if (AdSdk* sdk = AdSdk::Instance())
                        sdk->ShowMore();
                },
                kShowMoreAction);
        }
    } else {
        const SelfAd* catalogue = SelfAd::Instance();
        std::shared_ptr<SelfAdIconData> icon = catalogue ? catalogue->GetRandomIcon("", true) : nullptr;
        if (!icon) {
            // Clearing the flag matters after a tap, when it is still true: LateUpdate then
            // resumes looking for an icon.
            hasShow = false;
            return;
        }
        mIcon = std::move(icon);
        // The picture is loaded by a routine, started only while this component is active and
        // enabled. The widget is shown below without waiting for it.
        if (uiGift && IsActiveAndEnabled())
            StartRoutine(Utils::SetTexture(uiGift, mIcon->iconUrl));
        if (button != nullptr) {
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(
                [self] {
                    if (UIGiftIcon* gift = self.Get())
                        gift->OnGiftClick();
                },
                kShowSelfAdAction);
        }
    }
    if (widget != nullptr)
        widget->SetActive(true);
    hasShow = true;
}

void UIGiftIcon::OnGiftClick()
{
    // The promotion of the app behind the icon, shown as the own interstitial.
    const SelfAd* catalogue = SelfAd::Instance();
    // Uses mIcon before the refresh below replaces it, so the ad belongs to the icon that was
    // tapped. The refresh follows even if no ad was found.
    if (mIcon && catalogue != nullptr)
        if (const std::optional<SelfAdUnit> unit = catalogue->GetAvaiableAd(*mIcon, true))
            if (AdSdk* sdk = AdSdk::Instance())
                sdk->ShowSelfAd(*unit);
    UpdateGiftIcon();
}

} // namespace bb
