/*
 * Fills the theme shop with slots and keeps their looks and prices in step with DataTheme and
 * DataUser. Awake creates the slots and makes this screen their owner, so a slot can call
 * UpdateCoins and UpdateItemState after a purchase or a selection. BeforeShow subscribes to the
 * coin message and starts the slot refresh, while AfterClose and OnDestroy end the subscription.
 */
#include "screens/UITheme.h"

#include "monetisation/AdSdk.h"
#include "screens/UIThemeItem.h"

#include "common/MessageBus.h"
#include "data/DataTheme.h"
#include "data/DataUser.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"

#include <string>

namespace bb {

void UITheme::BindFields(FieldBinder& b)
{
    UIDialog::BindFields(b);
    b.Bind("mCoinsTxt", mCoinsTxt);
    b.Bind("mParent", mParent);
}

void UITheme::Awake()
{
    GameObject* parent = mParent.Get();
    if (parent == nullptr) {
        Log::Error("UITheme: '{}' has no slot parent", GetGameObject()->GetPath());
        return;
    }
    for (int id = 0; id < kSlotCount; ++id)
        if (UIThemeItem* item = UIThemeItem::Create(parent, id)) {
            item->mOwner = Ref<UITheme>(this);
            mThemeItemList.emplace_back(item);
        }
}

void UITheme::OnDestroy() { ListenForCoins(false); }

// Drops an earlier subscription before making a new one, so two shows without a close between them
// leave one listener and not two. mListening also turns a repeated call with false into a no-op,
// as when OnDestroy follows AfterClose.
void UITheme::ListenForCoins(bool on)
{
    if (mListening)
        MessageBus::RemoveListener("UPDATE_COINS", this, &UITheme::UpdateCoins);
    mListening = false;
    if (on) {
        MessageBus::AddListener("UPDATE_COINS", Ref<UITheme>(this), &UITheme::UpdateCoins);
        mListening = true;
    }
}

void UITheme::BeforeShow()
{
    ListenForCoins(true);
    UpdateCoins();
    StartRoutine(DoUpdateItemState());
}

void UITheme::AfterShow()
{
    AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->GetVideoSwitch())
        sdk->ShowSwitchMenuVideo();
}

void UITheme::AfterClose() { ListenForCoins(false); }

// Without user data the label keeps its text, while the slots are priced for a balance of 0.
void UITheme::UpdateCoins()
{
    Text* label = mCoinsTxt.Get();
    const DataUser* user = DataUser::Instance();
    if (label != nullptr && user != nullptr)
        label->SetText(std::to_string(user->GetDataUser().coins));
    // The prices follow the balance (a gift can make a theme affordable while the shop is shown).
    const int coins = user != nullptr ? user->GetDataUser().coins : 0;
    for (const Ref<UIThemeItem>& item : mThemeItemList)
        if (UIThemeItem* slot = item.Get())
            slot->ShowAffordable(coins);
}

void UITheme::UpdateItemState()
{
    if (IsActiveAndEnabled()) {
        StartRoutine(DoUpdateItemState());
        return;
    }
    // A hidden screen cannot wait for frames; its slots are brought up to date at once.
    const DataTheme* themes = DataTheme::Instance();
    // A slot past the end of the stored states gets -1, the coming-soon look. With three states
    // stored, slots 0 to 2 show theirs and slots 3 to 8 show -1.
    for (size_t i = 0; i < mThemeItemList.size(); ++i)
        if (UIThemeItem* item = mThemeItemList[i].Get())
            item->SetState(themes && i < themes->GetDataThemes().size() ? themes->GetDataThemes()[i] : -1);
}

Routine UITheme::DoUpdateItemState()
{
    // The states are read as each slot comes up, so a change made meanwhile is not lost.
    for (size_t i = 0; i < mThemeItemList.size(); ++i) {
        // Looked up again on each pass, so no pointer into the stored states is kept across a
        // co_await, where other code can run and change them.
        const DataTheme* themes = DataTheme::Instance();
        const int state = themes && i < themes->GetDataThemes().size() ? themes->GetDataThemes()[i] : -1;
        if (UIThemeItem* item = mThemeItemList[i].Get())
            item->SetState(state);
        if (i % 3 == 0)
            co_await WaitFrame{};
    }
}

} // namespace bb
