#pragma once

#include "promotion/UIMore.h"
#include "screens/UIContinue.h"
#include "screens/UIOption.h"
#include "screens/UIPause.h"
#include "screens/UITipChallengeFinish.h"
#include "screens/UITipGetGift.h"
#include "screens/UITipGuide.h"
#include "screens/UITipNoStars.h"
#include "screens/UITipPropsGuide.h"
#include "screens/UITipRate.h"
#include "screens/UITipShareResult.h"
#include "screens/UITipVideoContinue.h"
#include "screens/UITipVideoOpen.h"
#include "screens/UITipVideoUnavailable.h"
#include "ui/TopDialogHolder.h"
#include "ui/UIDialog.h"
#include "ui/UIFloatDialog.h"

#include "common/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Canvas.h"

#include <string>

namespace bb {

// The UI controller of the main scene, on the main canvas. When created it starts the services
// the screens need (frame rate, installed packages, ad manager, share wrapper, hit-effect pool,
// sound folder, music switch) and listens for the two reward messages; before the first frame it
// hides every screen at once and shows the home screen. It opens each pop-up from its template
// under the canvas only while its field is empty: the field is a handle that reads empty again
// once the pop-up has destroyed itself at the end of its close, so a second request while one is
// open is ignored. It also holds the current top dialog for the dialog framework.
//
// Each field is a handle of the dialog's own class (screens whose classes are not in the game yet
// are held as the dialog bases); opening goes through one generic step, OpenOnce<T>, so a new
// pop-up needs only its field, its template name and its Show operation. A screen missing from
// the scene, a pop-up template missing from the resources, or a template without the expected
// class is logged and skipped, never a crash. Every other part reaches the controller through
// UIControl::gUIControl.
class UIControl : public Component, public TopDialogHolder {
    BB_COMPONENT(UIControl)
public:
    // The controller of the running scene; empty before it is created and after it is destroyed.
    static inline Ref<UIControl> gUIControl;

    Ref<Canvas> canvas;
    // Screens placed in the scene.
    Ref<UIDialog> uiHome;
    Ref<UIDialog> uiGame;
    Ref<UIDialog> uiChallenge;
    Ref<UIDialog> uiTheme;
    Ref<UIMore> uiMore;
    // Pop-ups created on demand.
    Ref<UIOption> uiOption;
    Ref<UIPause> uiPause;
    Ref<UITipChallengeFinish> uiChallengeFinish;
    Ref<UIContinue> uiContinue;
    Ref<UITipGetGift> uiGetGiftAds;
    Ref<UITipGetGift> uiGetGiftDownloads;
    Ref<UITipGuide> uiGuide;
    Ref<UITipPropsGuide> uiPropsGuide;
    Ref<UITipNoStars> uiNoStars;
    Ref<UITipRate> uiRate;
    Ref<UIFloatDialog> uiVideoAddHints; // reserved: nothing opens it
    Ref<UITipVideoOpen> uiVideoOpen;
    Ref<UITipVideoUnavailable> uiVideoUnavailable;
    Ref<UITipShareResult> uiShareResult;
    Ref<UITipVideoContinue> uiTipVideoContinue;
    Ref<UIDialog> mCurrentTopDialog;

    void ShowMore();
    void ShowOption();
    void ShowPause();
    void ShowChallengeFinish();
    void ShowContinue(bool canDo);
    void ShowRate();
    void ShowNoStars();
    void ShowGuide();
    void ShowPropsGuide(const std::string& type);
    void ShowVideoContinueGame();
    void ShowVideoOpen(Callback<> rewardCallback = {});
    void ShowVideoUnavailable();
    // How a share went, when it brought no gift (failed, or today's gift was already paid).
    void ShowShareResult(const std::string& title, const std::string& message);
    void ShowAdsGetGift();
    void ShowDownloadsGetGift();
    void CheckVideoOpenClose();
    void ControlGameMusic();
    // The hit effect of a ball on the board at a world position; the effect is always white.
    void ShowHitEffect(Vector3 position, Color color);

    // TopDialogHolder.
    UIDialog* GetCurrentTopDialog() const override { return mCurrentTopDialog.Get(); }
    void SetCurrentTopDialog(UIDialog* dialog) override { mCurrentTopDialog = Ref<UIDialog>(dialog); }

    GameObject* GetCanvasObject() const;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    // Creates the pop-up into `field` from "Prefabs/" + templateName when the field is empty;
    // the new pop-up, or null when the field was set or the template is missing.
    template<typename T>
    T* OpenOnce(Ref<T>& field, const char* templateName);
    void ShowGift(Ref<UITipGetGift>& field, int gift, const char* kind);
};

} // namespace bb
