#include "screens/UITipRate.h"

#include "monetisation/RateController.h"

#include "common/MessageBus.h"
#include "data/DataUser.h"
#include "data/GameSaveData.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Toggle.h"

namespace bb {

void UITipRate::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mStars", mStars);
}

void UITipRate::BeforeShow()
{
    if (!init)
        Init();
    // If clearing a switch notifies its handler, nothing is rated, because the handlers ignore
    // false.
    for (const Ref<Toggle>& star : mStars)
        if (Toggle* t = star.Get())
            t->SetIsOn(false);
}

void UITipRate::Init()
{
    // init stays false on this way out, so the next BeforeShow tries again.
    if (mStars.size() != kStars) {
        Log::Warn("UITipRate: the layout has {} star switches instead of {}; the stars are not wired", mStars.size(),
                  kStars);
        return;
    }
    Unwire();
    using Handler = void (UITipRate::*)(bool);
    constexpr Handler handlers[kStars] = {&UITipRate::StarOne, &UITipRate::StarTow, &UITipRate::StarThree,
                                          &UITipRate::StarFour, &UITipRate::StarFive};
    // The listeners hold a handle instead of a plain pointer, so a call after the dialog is
    // destroyed does nothing.
    const Ref<UITipRate> self(this);
    for (int i = 0; i < kStars; ++i) {
        Toggle* toggle = mStars[static_cast<size_t>(i)].Get();
        if (toggle == nullptr)
            continue;
        const Handler handler = handlers[i];
        const int token = toggle->onValueChanged.AddListener([self, handler](bool ison) {
            if (UITipRate* dialog = self.Get())
                (dialog->*handler)(ison);
        }, kStarActions[i]); // scripts and the bot press a star by its name
        mWiring.push_back({mStars[static_cast<size_t>(i)], token});
    }
    init = true;
}

void UITipRate::Unwire()
{
    for (const Wiring& w : mWiring)
        if (Toggle* toggle = w.toggle.Get())
            toggle->onValueChanged.RemoveListener(w.token);
    mWiring.clear();
}

void UITipRate::Star()
{
    // Init returns the earlier listeners through Unwire, so no switch ends up reporting twice.
    init = false;
    Init();
}

void UITipRate::StarOne(bool ison)
{
    if (ison)
        StarMark(1);
}

void UITipRate::StarTow(bool ison)
{
    if (ison)
        StarMark(2);
}

void UITipRate::StarThree(bool ison)
{
    if (ison)
        StarMark(3);
}

void UITipRate::StarFour(bool ison)
{
    if (ison)
        StarMark(4);
}

void UITipRate::StarFive(bool ison)
{
    if (ison)
        StarMark(5);
}

void UITipRate::StarMark(int num)
{
    if (mRated)
        return;
    mRated = true;
    Log::Info("Starnum: {}", num);
    // The stars up to the one picked light up while the prompt closes.
    for (size_t i = 0; i < mStars.size(); ++i)
        if (Toggle* t = mStars[i].Get())
            t->SetIsOnWithoutNotify(static_cast<int>(i) < num);
    {
        // The rated flag and its 5 coins are one save: paid exactly once, also across a kill.
        const GameSaveData::Transaction paid;
        if (RateController* rate = RateController::Instance())
            rate->Rate(num);
        if (DataUser* user = DataUser::Instance())
            user->AddCoins(kRateReward);
    }
    // The prompt opens over the game or the continue offer: their coin labels follow.
    MessageBus::Broadcast("UPDATE_COINS");
    Close(true);
}

} // namespace bb
