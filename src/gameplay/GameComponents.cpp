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
#include "gameplay/UIButton.h"
#include "screens/UIControl.h"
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

#include "engine/ComponentRegistry.h"

namespace bb {

void RegisterGameComponents()
{
    // One self-contained line per class or action, so that several people can add theirs.
    ComponentRegistry::Get().Register<UIDialog>();
    ComponentRegistry::Get().RegisterAction<UIDialog>("Close", &UIDialog::Close);
    ComponentRegistry::Get().RegisterAction<UIDialog>("DoClose", &UIDialog::DoClose);
    ComponentRegistry::Get().Register<UIFloatDialog>();
    ComponentRegistry::Get().RegisterAction<UIFloatDialog>("Close", &UIFloatDialog::Close);
    ComponentRegistry::Get().RegisterAction<UIFloatDialog>("DoClose", &UIFloatDialog::DoClose);
    ComponentRegistry::Get().Register<DialogOpener>();
    ComponentRegistry::Get().RegisterAction<DialogOpener>("Open", &DialogOpener::Open);
    ComponentRegistry::Get().Register<UIScrollRectController>();
    ComponentRegistry::Get().Register<ScrollPage>();
    ComponentRegistry::Get().Register<UIControl>();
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
    ComponentRegistry::Get().Register<BallRankUp>();
    ComponentRegistry::Get().Register<BallDoubleBall>();
    ComponentRegistry::Get().Register<BallDoubleSize>();
    ComponentRegistry::Get().Register<BallAddCoin>();
    ComponentRegistry::Get().Register<FlyTip>();
    ComponentRegistry::Get().Register<FlyStar>();
    ComponentRegistry::Get().Register<GameDragGuide>();
    ComponentRegistry::Get().Register<GameBoot>();
    ComponentRegistry::Get().Register<UIGame>();
    ComponentRegistry::Get().RegisterAction<UIGame>("ReadyToPaly", &UIGame::ReadyToPaly);
    ComponentRegistry::Get().RegisterAction<UIGame>("GamePause", &UIGame::GamePause);
    ComponentRegistry::Get().RegisterAction<UIGame>("GameRetry", &UIGame::GameRetry);
    ComponentRegistry::Get().Register<TestUIGame>();
    ComponentRegistry::Get().RegisterAction<TestUIGame>("TestShoot", &TestUIGame::TestShoot);
    ComponentRegistry::Get().Register<UIButton>();
    ComponentRegistry::Get().Register<UILoadingScene>();
    ComponentRegistry::Get().Register<UIHome>();
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowGame", &UIHome::ShowGame);
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowChallenge", &UIHome::ShowChallenge);
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowTheme", &UIHome::ShowTheme);
    ComponentRegistry::Get().RegisterAction<UIHome>("ShowOption", &UIHome::ShowOption);
    ComponentRegistry::Get().RegisterAction<UIHome>("WatchAds", &UIHome::WatchAds);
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
}

} // namespace bb
