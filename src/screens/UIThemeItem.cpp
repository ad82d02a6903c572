/*
 * Builds the slots of the theme shop, draws their state and carries out buying and selecting.
 * SetState picks the look and ends in ShowAffordable, which can also be called alone when just the
 * balance has changed. Unlock and Select write to DataTheme and then ask the owning UITheme to
 * refresh the slots, so the new look comes back through SetState and is not set by the tap itself.
 */
#include "screens/UIThemeItem.h"

#include "screens/UIControl.h"
#include "screens/UITheme.h"

#include "data/DataTheme.h"
#include "data/DataUser.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

namespace bb {

namespace {

void SetVisible(const Ref<GameObject>& node, bool visible)
{
    if (GameObject* n = node.Get())
        n->SetActive(visible);
}

} // namespace

void UIThemeItem::BindFields(FieldBinder& b)
{
    b.Bind("mNormal", mNormal);
    b.Bind("mSelected", mSelected);
    b.Bind("mLock", mLock);
    b.Bind("mCommingSoon", mCommingSoon);
    b.Bind("mBuy", mBuy);
    b.Bind("mBuyShort", mBuyShort);
    b.Bind("mPriceTxt", mPriceTxt);
    b.Bind("mPriceColor", mPriceColor);
    b.Bind("mShortPriceColor", mShortPriceColor);
    b.Bind("mBallImgs", mBallImgs);
    b.Bind("mSuits", mSuits);
}

UIThemeItem* UIThemeItem::Create(GameObject* parent, int id)
{
    GameObject* object = Templates::Instantiate(kTemplate, parent);
    if (object == nullptr) {
        Log::Error("UIThemeItem: no template '{}'", kTemplate);
        return nullptr;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    UIThemeItem* item = object->GetComponent<UIThemeItem>();
    if (item == nullptr) {
        Log::Error("UIThemeItem: template '{}' has no UIThemeItem", kTemplate);
        // Destroyed because the object was already made under the parent and would otherwise stay
        // there as an empty slot.
        GameObject::Destroy(object);
        return nullptr;
    }
    object->SetName(fmt::format("Theme{}", id));
    item->mId = id;
    // A slot without a preview entry is still returned with its id set, and it keeps the pictures
    // of its template.
    if (id < 0 || id >= static_cast<int>(item->mSuits.size())) {
        Log::Warn("UIThemeItem: no preview picture for slot {}", id);
        return item;
    }
    const std::shared_ptr<const Sprite> preview = Sprites::Resolve(item->mSuits[static_cast<size_t>(id)]);
    for (const Ref<Image>& picture : item->mBallImgs) {
        Image* image = picture.Get();
        if (image == nullptr || preview == nullptr)
            continue;
        image->SetSprite(preview);
        const Vector2 size = id == 0 ? Vector2{kFirstSlotPictureSize, kFirstSlotPictureSize} : preview->Size();
        image->GetGameObject()->SetRectSize(size);
    }
    return item;
}

// Prefers the screen that created the slot and falls back to the controller's theme screen. The
// result is null when neither is there or when that screen is not a UITheme, so callers must test
// it.
UITheme* UIThemeItem::Owner() const
{
    if (UITheme* owner = mOwner.Get())
        return owner;
    const UIControl* control = UIControl::gUIControl.Get();
    return control ? dynamic_cast<UITheme*>(control->uiTheme.Get()) : nullptr;
}

void UIThemeItem::SetState(int state)
{
    // Values other than 0, 1 and -1 are folded into kSelected first, so a stray 5 still shows the
    // selected look. Without this step such a value would match none of the four nodes and leave
    // the slot blank.
    const int shown = state == 0 || state == 1 || state == -1 ? state : DataTheme::kSelected;
    SetVisible(mLock, shown == 0);
    SetVisible(mNormal, shown == 1);
    SetVisible(mCommingSoon, shown == -1);
    SetVisible(mSelected, shown == DataTheme::kSelected);
    mShownState = shown;
    const DataUser* user = DataUser::Instance();
    ShowAffordable(user ? user->GetDataUser().coins : 0);
}

void UIThemeItem::ShowAffordable(int coins)
{
    // The limit is inclusive, as it is in Unlock: 300 coins can pay and 299 cannot.
    const bool affordable = coins >= kPrice;
    SetVisible(mBuy, affordable);
    SetVisible(mBuyShort, !affordable);
    if (Text* price = mPriceTxt.Get())
        price->SetColor(affordable ? mPriceColor : mShortPriceColor);
    mShownAffordable = affordable;
}

// The checks come before the first change, so a refused purchase leaves both the coins and the
// theme states as they were.
void UIThemeItem::Unlock()
{
    DataUser* user = DataUser::Instance();
    DataTheme* themes = DataTheme::Instance();
    if (user == nullptr || themes == nullptr)
        return;
    if (user->GetDataUser().coins < kPrice)
        return;
    // Only a locked theme of the game is for sale: paying for a coming-soon place or for a
    // theme already owned would take the coins for nothing.
    const std::vector<int32_t>& states = themes->GetDataThemes();
    // The range tests stand first in the condition, so the default id of -1 or a coming-soon id
    // past the stored states does not reach the index.
    if (mId < 0 || mId >= static_cast<int>(states.size()) || states[static_cast<size_t>(mId)] != DataTheme::kLocked) {
        Log::Warn("UIThemeItem: theme {} is not for sale", mId);
        return;
    }
    // UpdateCoins reads the balance back from DataUser, so it has to follow the payment. With 350
    // coins, 50 are left, and the slots' prices turn to the short colour.
    user->ReduceCoins(kPrice);
    UITheme* owner = Owner();
    if (owner != nullptr)
        owner->UpdateCoins();
    // Stored before UpdateItemState is called, because the refresh reads the states from DataTheme
    // and could otherwise draw the old look.
    themes->SetDataTheme(mId, DataTheme::kSelected);
    if (owner != nullptr)
        owner->UpdateItemState();
}

void UIThemeItem::Select()
{
    if (DataTheme* themes = DataTheme::Instance())
        themes->SetDataTheme(mId, DataTheme::kSelected);
    if (UITheme* owner = Owner())
        owner->UpdateItemState();
}

} // namespace bb
