#include "gameplay/GameComponents.h"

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
#include "screens/UIControl.h"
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
}

} // namespace bb
