/*
 * Runs the scene's user interface: it starts the services, brings in the home screen and opens
 * pop-ups over the canvas on request. Awake publishes the controller as gUIControl and subscribes
 * to the two reward messages; Start then closes the scene's screens and shows home. The pop-ups
 * created on demand go through OpenOnce, whose Ref field both records the open dialog and blocks a
 * second one. A reward message leads to ShowGift, which adds the coins and then broadcasts
 * UPDATE_COINS.
 */
#include "screens/UIControl.h"

#include "gameplay/AudioSourcePool.h"
#include "gameplay/Speaker.h"
#include "gameplay/WidgetPool.h"
#include "monetisation/AdSdk.h"
#include "monetisation/AdRewardBoard.h"
#include "monetisation/FBSdk.h"
#include "promotion/SelfAd.h"

#include "common/MessageBus.h"
#include "common/Utils.h"
#include "data/DataSetting.h"
#include "data/DataUser.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

namespace bb {

void UIControl::BindFields(FieldBinder& b)
{
    b.Bind("canvas", canvas);
    b.Bind("uiHome", uiHome);
    b.Bind("uiGame", uiGame);
    b.Bind("uiChallenge", uiChallenge);
    b.Bind("uiTheme", uiTheme);
    b.Bind("uiMore", uiMore);
}

// The parent for new pop-ups: the canvas's object or, when no canvas is bound or found, the
// controller's own, so callers need no null check.
GameObject* UIControl::GetCanvasObject() const
{
    if (const Canvas* c = canvas.Get())
        return c->GetGameObject();
    return GetGameObject();
}

void UIControl::Awake()
{
    Time::SetTargetFrameRate(60);
    // Set ahead of the service calls below, so code they run can already find this controller.
    gUIControl = Ref<UIControl>(this);
    TopDialogHolder::Install(this);
    if (!canvas)
        canvas = Ref<Canvas>(GetComponent<Canvas>());
    if (!canvas)
        Log::Warn("UIControl: no canvas on '{}'; pop-ups open under the controller's node", GetGameObject()->GetPath());

    // Read before the ad manager starts, because a promoted app's installed flag is taken from
    // this check when the catalogue reads the app.
    Utils::GetAllPackages();
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->Init(GetCanvasObject());
    if (FBSdk* share = FBSdk::Instance())
        share->Init();
    if (WidgetPool* pool = WidgetPool::Instance())
        pool->Init();
    if (AudioSourcePool* sounds = AudioSourcePool::Instance())
        sounds->defaultPath = "Sound/";
    ControlGameMusic();

    const Ref<UIControl> self(this);
    // Both subscriptions are undone in OnDestroy with the same message and method; changing one
    // side alone would leave a listener behind.
    MessageBus::AddListener(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE, self, &UIControl::ShowAdsGetGift);
    MessageBus::AddListener(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE, self, &UIControl::ShowDownloadsGetGift);
}

void UIControl::Start()
{
    // Whatever the scene left visible is hidden at once, then the home screen comes in.
    struct Screen {
        const char* name;
        UIDialog* dialog;
    };
    const Screen screens[] = {{"uiHome", uiHome.Get()},
                              {"uiGame", uiGame.Get()},
                              {"uiChallenge", uiChallenge.Get()},
                              {"uiTheme", uiTheme.Get()},
                              {"uiMore", uiMore.Get()}};
    for (const Screen& screen : screens) {
        if (screen.dialog != nullptr)
            screen.dialog->Close(false);
        else
            Log::Info("UIControl: no {} screen in this scene", screen.name);
    }
    // Home is itself in the list above, so it can only be shown once the loop has closed
    // everything.
    if (UIDialog* home = uiHome.Get())
        home->Show(true);
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->OnResume();
}

void UIControl::OnDestroy()
{
    MessageBus::RemoveListener(AdSdk::MESSAGE_REWARDED_VIDEO_COMPLETE, this, &UIControl::ShowAdsGetGift);
    MessageBus::RemoveListener(AdSdk::MESSAGE_REWARDED_DOWNLOAD_COMPLETE, this, &UIControl::ShowDownloadsGetGift);
    TopDialogHolder::Uninstall(this);
    // Cleared only when it is empty or still names this controller: if a newer one has already run
    // Awake, its reference stays.
    if (gUIControl.Get() == nullptr || gUIControl.Get() == this)
        gUIControl.Reset();
}

void UIControl::OnApplicationPause(bool paused)
{
    AdSdk* sdk = AdSdk::Instance();
    if (sdk == nullptr)
        return;
    if (paused) {
        sdk->OnPause();
        return;
    }
    // Back from the store (or anywhere an app may have been installed): the installed apps are
    // read again before anything is promoted, so an app just installed is not offered again.
    if (AdRewardBoard* board = AdRewardBoard::Existing())
        board->RefreshAllState();
    else if (SelfAd* catalogue = SelfAd::Existing()) {
        Utils::GetAllPackages();
        catalogue->RefreshInstalled();
    }
    sdk->OnResume();
}

// Creates the pop-up and records it in `field`, but leaves showing it to the caller, who may set
// it up first. Null means either that one is already open or that the template is not available;
// only the second is logged. Nothing here clears the field: a new dialog can open once the
// reference no longer finds the old one.
template<typename T>
T* UIControl::OpenOnce(Ref<T>& field, const char* templateName)
{
    if (field)
        return nullptr;
    T* dialog = UIDialog::Create<T>(GetCanvasObject(), templateName);
    if (dialog == nullptr) {
        Log::Error("UIControl: pop-up '{}' is not available", templateName);
        return nullptr;
    }
    field = Ref<T>(dialog);
    return dialog;
}

void UIControl::ShowMore()
{
    if (UIMore* more = uiMore.Get())
        more->Show(true);
    else
        Log::Warn("UIControl: no more-games list in this scene");
}

void UIControl::ShowOption()
{
    if (UIOption* dialog = OpenOnce(uiOption, "UIOption"))
        dialog->Show(true);
}

void UIControl::ShowPause()
{
    if (UIPause* dialog = OpenOnce(uiPause, "UIPause"))
        dialog->Show(true);
}

void UIControl::ShowChallengeFinish()
{
    if (UITipChallengeFinish* dialog = OpenOnce(uiChallengeFinish, "UITipChallengeFinish"))
        dialog->Show(true);
}

void UIControl::ShowContinue(bool canDo)
{
    if (UIContinue* dialog = OpenOnce(uiContinue, "UIContinue")) {
        // Set ahead of Show, so the dialog comes up knowing whether the video continue is on
        // offer.
        dialog->SetState(canDo);
        dialog->Show(true);
    }
}

void UIControl::ShowRate()
{
    if (UITipRate* dialog = OpenOnce(uiRate, "UITipRate"))
        dialog->Show(true);
}

void UIControl::ShowNoStars()
{
    if (UITipNoStars* dialog = OpenOnce(uiNoStars, "UITipNoStars"))
        dialog->Show(true);
}

void UIControl::ShowGuide()
{
    if (UITipGuide* dialog = OpenOnce(uiGuide, "UITipGuide"))
        dialog->Show(true);
}

void UIControl::ShowPropsGuide(const std::string& type)
{
    if (UITipPropsGuide* dialog = OpenOnce(uiPropsGuide, "UITipPropsGuide")) {
        dialog->Show(true);
        dialog->Init(type);
    }
}

void UIControl::ShowVideoContinueGame()
{
    if (UITipVideoContinue* dialog = OpenOnce(uiTipVideoContinue, "UITipVideoContinue"))
        dialog->Show(true);
}

void UIControl::ShowVideoOpen(Callback<> rewardCallback)
{
    UITipVideoOpen* dialog = OpenOnce(uiVideoOpen, "UITipVideoOpen");
    if (dialog == nullptr)
        return; // already open: the callback does not run either
    dialog->Show(true);
    // Runs at once, without waiting for the tip to close; a tip still open when the video reward
    // arrives is closed by CheckVideoOpenClose.
    if (rewardCallback)
        rewardCallback();
}

void UIControl::ShowShareResult(const std::string& title, const std::string& message)
{
    // An open result pop-up is reused: a second result replaces its text instead of being dropped
    // as OpenOnce alone would do.
    UITipShareResult* dialog = uiShareResult.Get();
    if (dialog == nullptr) {
        dialog = OpenOnce(uiShareResult, UITipShareResult::kTemplate);
        if (dialog == nullptr)
            return;
        dialog->Show(true);
    }
    dialog->SetResult(title, message);
}

void UIControl::ShowVideoUnavailable()
{
    UITipVideoUnavailable* dialog = OpenOnce(uiVideoUnavailable, "UITipVideoUnavailable");
    if (dialog == nullptr)
        return;
    dialog->Show(true);
    // Reported only when the tip has just opened, so repeated taps while it is up count once; a
    // started video reports "True" under the same event.
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("UmengClickToWatchVideo", "False");
}

void UIControl::ShowGift(Ref<UITipGetGift>& field, int gift, const char* kind)
{
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayShowGift();
    // Both callers return early while `field` is set, so the else branch means a missing template,
    // not a gift already showing.
    if (UITipGetGift* dialog = OpenOnce(field, "UITipGetGift")) {
        dialog->SetGiftText(gift);
        dialog->Show(true);
    } else {
        // The reward was earned: the coins are given even without the pop-up to show them.
        Log::Warn("UIControl: {} gift of {} coins given without its pop-up", kind, gift);
    }
    if (DataUser* user = DataUser::Instance())
        user->AddCoins(gift);
    // Sent after AddCoins, so that listeners reading the balance on this message get the new
    // amount.
    MessageBus::Broadcast("UPDATE_COINS");
}

void UIControl::ShowAdsGetGift()
{
    // The tip is closed first, even if a gift is already up. Video and download gifts have
    // separate fields, so one of each can be open together; without an ad manager the video gift
    // is 10 coins and the download gift 5.
    CheckVideoOpenClose();
    if (uiGetGiftAds)
        return;
    const AdSdk* sdk = AdSdk::Instance();
    ShowGift(uiGetGiftAds, sdk ? sdk->GetAdRewardNum() : 10, "video");
}

void UIControl::ShowDownloadsGetGift()
{
    if (uiGetGiftDownloads)
        return;
    const AdSdk* sdk = AdSdk::Instance();
    ShowGift(uiGetGiftDownloads, sdk ? sdk->GetDownloadRewardNum() : 5, "download");
}

void UIControl::CheckVideoOpenClose()
{
    if (UIFloatDialog* dialog = uiVideoOpen.Get())
        dialog->Close(false);
}

void UIControl::ControlGameMusic()
{
    const DataSetting* setting = DataSetting::Instance();
    Speaker* speaker = Speaker::Get();
    if (setting != nullptr && speaker != nullptr)
        speaker->SetGameMusic(setting->GetGameMusic());
}

void UIControl::ShowHitEffect(Vector3 position, Color /*color*/)
{
    WidgetPool* pool = WidgetPool::Instance();
    GameObject* effect = pool ? pool->PopHitEffect() : nullptr;
    if (effect == nullptr)
        return;
    effect->SetWorldPosition(position);
    ParticleSystem::SetStartColorInChildren(effect, Color{1, 1, 1, 1});
    // The burst went off when the effect was switched on, wherever it stood; start it again here.
    for (ParticleSystem* particles : effect->GetComponentsInChildren<ParticleSystem>()) {
        // Clear drops the particles already emitted at the old spot; Play alone would leave them
        // alive beside the new burst.
        particles->Clear();
        particles->Play();
    }
}

} // namespace bb
