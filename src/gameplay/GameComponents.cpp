/*
 * Fills the engine's ComponentRegistry, the one piece of state used here, with the classes that
 * layouts and scenes can name and the methods their controls can call. RegisterGameComponents is
 * the way in: it works down a flat list, hands the pop-ups to RegisterGamePopups and finishes with
 * the promotion classes. An action ties a text name to a member function of one class. The
 * compiler checks the function but not the text, so a wrong name shows up only when a control uses
 * it.
 */
#include "gameplay/GameComponents.h"

#include "gameplay/AudioSourcePool.h"
#include "gameplay/Ball.h"
#include "gameplay/BallAddCoin.h"
#include "gameplay/BallBounce.h"
#include "gameplay/BallCollector.h"
#include "gameplay/BallDeadCheck.h"
#include "gameplay/BallDoubleBall.h"
#include "gameplay/BallDoubleSize.h"
#include "gameplay/BallFan.h"
#include "gameplay/BallFilter.h"
#include "gameplay/BallJump.h"
#include "gameplay/BallRankUp.h"
#include "gameplay/BallShooter.h"
#include "gameplay/BallsPool.h"
#include "gameplay/FlyStar.h"
#include "gameplay/FlyTip.h"
#include "gameplay/GameBoot.h"
#include "gameplay/GameDragGuide.h"
#include "gameplay/TestUIGame.h"
#include "gameplay/UIGame.h"
#include "gameplay/Speaker.h"
#include "gameplay/WidgetPool.h"
#include "monetisation/AdSdk.h"
#include "promotion/PromotionComponents.h"
#include "gameplay/UIButton.h"
#include "screens/UIContinue.h"
#include "screens/UIControl.h"
#include "screens/UIOption.h"
#include "screens/UIPause.h"
#include "screens/UIQuitWindow.h"
#include "screens/UITipChallengeFinish.h"
#include "screens/UITipGetGift.h"
#include "screens/UITipGuide.h"
#include "screens/UITipNoStars.h"
#include "screens/UITipPropsGuide.h"
#include "screens/UITipRate.h"
#include "screens/UITipVideoContinue.h"
#include "screens/UITipVideoOpen.h"
#include "screens/UITipShareResult.h"
#include "screens/UITipVideoUnavailable.h"
#include "screens/UIChallengeItem.h"
#include "screens/UIHome.h"
#include "screens/UILoadingScene.h"
#include "screens/UIStartWithItem.h"
#include "screens/UITheme.h"
#include "screens/UIThemeItem.h"
#include "screens/UITipChallenge.h"
#include "ui/DialogOpener.h"
#include "ui/ScrollPage.h"
#include "ui/UIDialog.h"
#include "ui/UIFloatDialog.h"
#include "ui/UIScrollRectController.h"

#include "engine/core/ComponentRegistry.h"

namespace bb {

namespace {

// The pop-ups over the game and home screens, with the operations their buttons call. Each
// class has its own "Close": a button's action is found on the dialog by its exact class name.
template<typename T>
void RegisterPopup()
{
    ComponentRegistry::Get().Register<T>();
    // The second template argument is the type of the value the action takes, here a bool. T needs
    // an accessible Close, its own or inherited, or this does not compile.
    ComponentRegistry::Get().RegisterAction<T, bool>("Close", &T::Close);
}

// Each pop-up starts with RegisterPopup, which already gives it "Close", and then adds one line
// for each further button. A new pop-up needs its header included above and its lines here. The
// actions at the end belong to UIControl and AdSdk, which this function does not register itself.
void RegisterGamePopups()
{
    RegisterPopup<UIContinue>();
    ComponentRegistry::Get().RegisterAction<UIContinue>("Continue", &UIContinue::Continue);
    ComponentRegistry::Get().RegisterAction<UIContinue>("FreeVideo", &UIContinue::FreeVideo);
    ComponentRegistry::Get().RegisterAction<UIContinue>("BackHome", &UIContinue::BackHome);
    ComponentRegistry::Get().RegisterAction<UIContinue>("Retry", &UIContinue::Retry);
    RegisterPopup<UIPause>();
    ComponentRegistry::Get().RegisterAction<UIPause>("HowToPlay", &UIPause::HowToPlay);
    ComponentRegistry::Get().RegisterAction<UIPause>("ContinueGame", &UIPause::ContinueGame);
    // "BackHome" and "Retry" are also registered for UIContinue. They do not clash, because an
    // action belongs to its class as well as its name; each class needs its own line for a button
    // it shares with another.
    ComponentRegistry::Get().RegisterAction<UIPause>("BackHome", &UIPause::BackHome);
    ComponentRegistry::Get().RegisterAction<UIPause>("Retry", &UIPause::Retry);
    ComponentRegistry::Get().RegisterAction<UIPause>("FbShare", &UIPause::FbShare);
    RegisterPopup<UIOption>();
    ComponentRegistry::Get().RegisterAction<UIOption>("HowToPlay", &UIOption::HowToPlay);
    ComponentRegistry::Get().RegisterAction<UIOption>("FbShare", &UIOption::FbShare);
    RegisterPopup<UITipChallengeFinish>();
    ComponentRegistry::Get().RegisterAction<UITipChallengeFinish>("OK", &UITipChallengeFinish::OK);
    RegisterPopup<UITipRate>();
    RegisterPopup<UITipNoStars>();
    ComponentRegistry::Get().RegisterAction<UITipNoStars>("WatchVideo", &UITipNoStars::WatchVideo);
    RegisterPopup<UITipVideoContinue>();
    ComponentRegistry::Get().RegisterAction<UITipVideoContinue>("WatchVideoToContinueGame",
                                                                &UITipVideoContinue::WatchVideoToContinueGame);
    RegisterPopup<UITipGetGift>();
    // The name differs from the "OK" of UITipChallengeFinish, so a button copied from one layout
    // to the other needs its action name changed too.
    ComponentRegistry::Get().RegisterAction<UITipGetGift>("OKBtn", &UITipGetGift::OKBtn);
    // This pop-up and the four after it offer their buttons nothing but the "Close" that
    // RegisterPopup adds.
    RegisterPopup<UITipGuide>();
    RegisterPopup<UITipPropsGuide>();
    RegisterPopup<UITipVideoOpen>();
    RegisterPopup<UITipVideoUnavailable>();
    RegisterPopup<UITipShareResult>();
    RegisterPopup<UIQuitWindow>();
    ComponentRegistry::Get().RegisterAction<UIQuitWindow>("Exit", &UIQuitWindow::Exit);
    // The controller's pop-up openers, for controls in layouts.
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowPause", &UIControl::ShowPause);
    // Unlike most openers here, this one takes a value, so whoever calls it by name has to supply
    // a bool; ShowPropsGuide below needs a string in the same way.
    ComponentRegistry::Get().RegisterAction<UIControl, bool>("ShowContinue", &UIControl::ShowContinue);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowChallengeFinish", &UIControl::ShowChallengeFinish);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowRate", &UIControl::ShowRate);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowNoStars", &UIControl::ShowNoStars);
    ComponentRegistry::Get().RegisterAction<UIControl, const std::string&>("ShowPropsGuide",
                                                                         &UIControl::ShowPropsGuide);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowVideoContinueGame", &UIControl::ShowVideoContinueGame);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowVideoUnavailable", &UIControl::ShowVideoUnavailable);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowAdsGetGift", &UIControl::ShowAdsGetGift);
    // The quit window is opened through AdSdk and not through UIControl, so a control that names
    // "ShowQuit" must target the object carrying AdSdk.
    ComponentRegistry::Get().RegisterAction<AdSdk>("ShowQuit", &AdSdk::ShowQuit);
}

} // namespace

// Has to run before a scene or template naming these classes is loaded. For example, BallsPool
// creates its 50 opening balls in Awake, so Ball must be known by then. Within the list a class is
// registered ahead of its actions; keep to that when adding lines. Nothing here guards against a
// second call, which would repeat every registration.
void RegisterGameComponents()
{
    // One self-contained line per class or action, so that several people can add theirs.
    ComponentRegistry::Get().Register<UIDialog>();
    ComponentRegistry::Get().RegisterAction<UIDialog>("Close", &UIDialog::Close);
    ComponentRegistry::Get().RegisterAction<UIDialog>("DoClose", &UIDialog::DoClose);
    ComponentRegistry::Get().Register<UIFloatDialog>();
    // UIFloatDialog repeats the two actions of UIDialog because lookup goes by the exact class
    // name: a line for one class does nothing for another, even a related one.
    ComponentRegistry::Get().RegisterAction<UIFloatDialog>("Close", &UIFloatDialog::Close);
    ComponentRegistry::Get().RegisterAction<UIFloatDialog>("DoClose", &UIFloatDialog::DoClose);
    ComponentRegistry::Get().Register<DialogOpener>();
    ComponentRegistry::Get().RegisterAction<DialogOpener>("Open", &DialogOpener::Open);
    ComponentRegistry::Get().Register<UIScrollRectController>();
    ComponentRegistry::Get().Register<ScrollPage>();
    ComponentRegistry::Get().Register<UIControl>();
    // Only part of UIControl's actions are listed here; its pop-up openers are in
    // RegisterGamePopups. Look in both places before adding or removing one.
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowOption", &UIControl::ShowOption);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowGuide", &UIControl::ShowGuide);
    ComponentRegistry::Get().RegisterAction<UIControl>("ShowMore", &UIControl::ShowMore);
    ComponentRegistry::Get().RegisterAction<UIControl>("ControlGameMusic", &UIControl::ControlGameMusic);
    ComponentRegistry::Get().Register<AdSdk>();
    ComponentRegistry::Get().Register<WidgetPool>();
    ComponentRegistry::Get().Register<Speaker>();
    ComponentRegistry::Get().Register<AudioSourcePool>();
    ComponentRegistry::Get().Register<Ball>();
    ComponentRegistry::Get().Register<BallsPool>();
    ComponentRegistry::Get().Register<BallShooter>();
    ComponentRegistry::Get().Register<BallFilter>();
    ComponentRegistry::Get().Register<BallCollector>();
    ComponentRegistry::Get().Register<BallDeadCheck>();
    ComponentRegistry::Get().Register<BallJump>();
    ComponentRegistry::Get().Register<BallBounce>();
    ComponentRegistry::Get().Register<BallFan>();
    // The base class BallTool has no line of its own: its constructor is protected, so an object
    // can only be made of a class derived from it.
    ComponentRegistry::Get().Register<BallRankUp>();
    ComponentRegistry::Get().Register<BallDoubleBall>();
    ComponentRegistry::Get().Register<BallDoubleSize>();
    ComponentRegistry::Get().Register<BallAddCoin>();
    // FlyTip and FlyStar are made during play from the templates named by their kTemplate, so
    // removing either line would be noticed only when a tool first shows its effect.
    ComponentRegistry::Get().Register<FlyTip>();
    ComponentRegistry::Get().Register<FlyStar>();
    // No action is needed here: the guide gets its touch through IPointerDownHandler, not through
    // a named control action.
    ComponentRegistry::Get().Register<GameDragGuide>();
    ComponentRegistry::Get().Register<GameBoot>();
    ComponentRegistry::Get().Register<UIGame>();
    // Controls refer to this action by its text, so "ReadyToPaly" must stay spelled as it is in
    // the layouts. Renaming the method alone would not affect them.
    ComponentRegistry::Get().RegisterAction<UIGame>("ReadyToPaly", &UIGame::ReadyToPaly);
    ComponentRegistry::Get().RegisterAction<UIGame>("GamePause", &UIGame::GamePause);
    ComponentRegistry::Get().RegisterAction<UIGame>("GameRetry", &UIGame::GameRetry);
    ComponentRegistry::Get().Register<TestUIGame>();
    ComponentRegistry::Get().RegisterAction<TestUIGame>("TestShoot", &TestUIGame::TestShoot);
    ComponentRegistry::Get().Register<UIButton>();
    // Stands after the lines for UIControl and AdSdk, because it adds actions to both; moving it
    // to the top would put those actions ahead of their classes.
    RegisterGamePopups();
    ComponentRegistry::Get().Register<UILoadingScene>();
    ComponentRegistry::Get().Register<UIHome>();
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowGame", &UIHome::ShowGame);
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowChallenge", &UIHome::ShowChallenge);
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowTheme", &UIHome::ShowTheme);
    // Separate from the "ShowOption" of UIControl: a button on the home screen that targets UIHome
    // reaches this method, one that targets the controller reaches the other.
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowOption", &UIHome::ShowOption);
    ComponentRegistry::Get().RegisterAction<UIHome>("WatchAds", &UIHome::WatchAds);
    // Registered line by line and not with RegisterPopup, which would also add a "Close" action;
    // the closing action offered here is "DoClose". UITheme below is handled the same way.
    ComponentRegistry::Get().Register<UITipChallenge>();
    ComponentRegistry::Get().RegisterAction<UITipChallenge>("Play", &UITipChallenge::Play);
    ComponentRegistry::Get().RegisterAction<UITipChallenge>("DoClose", &UITipChallenge::DoClose);
    ComponentRegistry::Get().Register<UIChallengeItem>();
    ComponentRegistry::Get().Register<UIStartWithItem>();
    ComponentRegistry::Get().RegisterAction<UIStartWithItem>("OnClick", &UIStartWithItem::OnClick);
    ComponentRegistry::Get().Register<UITheme>();
    ComponentRegistry::Get().RegisterAction<UITheme>("DoClose", &UITheme::DoClose);
    ComponentRegistry::Get().Register<UIThemeItem>();
    ComponentRegistry::Get().RegisterAction<UIThemeItem>("Unlock", &UIThemeItem::Unlock);
    ComponentRegistry::Get().RegisterAction<UIThemeItem>("Select", &UIThemeItem::Select);
    RegisterPromotionComponents();
}

} // namespace bb
