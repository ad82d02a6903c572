#pragma once

#include "promotion/SelfAdUnit.h"

#include <functional>
#include <optional>
#include <string>

namespace bb {

class GameObject;
class UIDialog;

// What the ad layer asks of the own cross-promotion: the promotion catalogue (SelfAd) with its
// reward board, and the two promotion dialogs it shows (the own interstitial "UIAdsWindow" and
// the quit dialog "UIAdQuit"). The promotion code installs its implementation with SetProvider;
// until one is installed Get() is null, and the own-promotion adapter and the quit flow behave as
// with a catalogue that has nothing to promote. Main thread only.
class SelfAdCatalogue {
public:
    virtual ~SelfAdCatalogue() = default;

    // Starts loading the catalogue (each address may be empty: the catalogue's defaults apply).
    virtual void Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl) = 0;
    // The catalogue has been processed and switches promotion on.
    virtual bool IsInited() const = 0;
    // There is something to promote (a loaded icon and a loaded app).
    virtual bool IsShowAd() const = 0;
    // The reward board has built its entries.
    virtual bool IsRewardBoardInited() const = 0;
    // A promotion of a random loaded app for the slot ("interstitial", "quit"), or none.
    virtual std::optional<SelfAdUnit> GetAvaiableAd(const std::string& adType, bool portrait) = 0;

    // The own interstitial dialog under `root` (inactive ones included), or null.
    virtual UIDialog* FindInterstitial(GameObject* root) = 0;
    // A new own interstitial dialog under `root`, or null when its template is missing.
    virtual UIDialog* CreateInterstitial(GameObject* root) = 0;
    // Gives `dialog` (one of the two above) the promotion and shows it; `onClosed` runs once when
    // it has closed.
    virtual void ShowInterstitial(UIDialog* dialog, const SelfAdUnit& unit, std::function<void()> onClosed) = 0;
    // Creates the quit dialog under `root`, gives it the promotion and shows it; `onClose` runs
    // when it closes. The dialog, or null when it cannot be made.
    virtual UIDialog* ShowQuitDialog(GameObject* root, const SelfAdUnit& unit, std::function<void()> onClose) = 0;

    // The catalogue in use is asked for on every call (it may be a component that is gone).
    static void SetProvider(std::function<SelfAdCatalogue*()> provider);
    static SelfAdCatalogue* Get();
};

} // namespace bb
