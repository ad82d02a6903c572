/*
 * Builds the cards of the opening-set chooser and switches each between its looks. Create makes a
 * card from the template, writes its lock tip and stores the index and the callback. The owner
 * must then call UpdateState, which fills in the picture and decides whether a tap counts. OnClick
 * passes the index on only while canOnClick is set.
 */
#include "screens/UIStartWithItem.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

#include <memory>

namespace bb {

namespace {

void SetVisible(const Ref<GameObject>& node, bool visible)
{
    if (GameObject* n = node.Get())
        n->SetActive(visible);
}

} // namespace

void UIStartWithItem::BindFields(FieldBinder& b)
{
    b.Bind("mOpenedBallImg", mOpenedBallImg);
    b.Bind("mUsedBallImg", mUsedBallImg);
    b.Bind("mOpened", mOpened);
    b.Bind("mUsed", mUsed);
    b.Bind("mLock", mLock);
    b.Bind("mImgs", mImgs);
    b.Bind("mLockTip", mLockTip);
    b.Bind("mLockTipFormat", mLockTipFormat);
}

UIStartWithItem* UIStartWithItem::Create(GameObject* parent, int id, Callback<int> cb)
{
    GameObject* object = Templates::Instantiate(kTemplate, parent);
    if (object == nullptr) {
        Log::Error("UIStartWithItem: no template '{}'", kTemplate);
        return nullptr;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    UIStartWithItem* item = object->GetComponent<UIStartWithItem>();
    if (item == nullptr) {
        Log::Error("UIStartWithItem: template '{}' has no UIStartWithItem", kTemplate);
        // The object has already been made under the parent, so returning without this would leave
        // a stray card on the page.
        GameObject::Destroy(object);
        return nullptr;
    }
    object->SetName(fmt::format("StartWith{}", id));
    item->mId = id;
    item->mClickCallback = std::move(cb);
    if (Text* tip = item->mLockTip.Get()) {
        // Set i opens with target i - 1, which the list numbers from 1: challenge i.
        try {
            // The format is a bound field and not a constant, so it needs fmt::runtime, and a
            // malformed one throws here. The label then keeps the text it had. With the default
            // format, id 3 reads "Finish challenge 3".
            tip->SetText(fmt::format(fmt::runtime(item->mLockTipFormat), id));
        } catch (const fmt::format_error&) {
            Log::Warn("UIStartWithItem: bad lock tip format '{}'", item->mLockTipFormat);
        }
    }
    return item;
}

void UIStartWithItem::UpdateState(bool opened, bool used)
{
    std::shared_ptr<const Sprite> sprite;
    if (mId >= 0 && mId < static_cast<int>(mImgs.size()))
        sprite = Sprites::Resolve(mImgs[static_cast<size_t>(mId)]);
    else
        Log::Warn("UIStartWithItem: no picture for opening set {}", mId);
    for (const Ref<Image>& picture : {mOpenedBallImg, mUsedBallImg}) {
        Image* image = picture.Get();
        if (image == nullptr || sprite == nullptr)
            continue;
        image->SetSprite(sprite);
        Vector2 size = sprite->Size();
        // Set 0 keeps its sprite's own size. The others are scaled to kPictureWidth, so a 200 x
        // 150 sprite is shown at 100 x 75. The test on size.x keeps a zero width out of the
        // division.
        if (mId != 0 && size.x > 0)
            size = {kPictureWidth, size.y * kPictureWidth / size.x};
        image->GetGameObject()->SetRectSize(size);
    }

    canOnClick = false;
    // Exactly one of these three conditions holds for any pair of flags. A set that is used but
    // not opened shows the lock alone and takes no clicks.
    SetVisible(mLock, !opened);
    SetVisible(mUsed, opened && used);
    SetVisible(mOpened, opened && !used);
    if (opened && !used)
        canOnClick = true;
}

void UIStartWithItem::OnClick()
{
    if (mClickCallback && canOnClick)
        mClickCallback(mId);
}

} // namespace bb
