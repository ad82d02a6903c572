/*
 * Shows one target of the ladder, chosen by its index. Create does the lasting part, giving the
 * row its index, its name and its pictures. UpdateState does the changing part and can be called
 * whenever counts move: it finds the target again through mGameTarget, writes the texts, sizes the
 * bar and switches on one of three looks.
 */
#include "screens/UIChallengeItem.h"

#include "data/DataGameTarget.h"
#include "data/DataGameTargetSave.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Image.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"

#include <fmt/format.h>

namespace bb {

namespace {

void SetText(const Ref<Text>& label, std::string text)
{
    // Layout fields may be unbound; a missing label is skipped, so a template can leave parts out.
    if (Text* t = label.Get())
        t->SetText(std::move(text));
}

void SetVisible(const Ref<GameObject>& node, bool visible)
{
    if (GameObject* n = node.Get())
        n->SetActive(visible);
}

} // namespace

void UIChallengeItem::BindFields(FieldBinder& b)
{
    b.Bind("mTitleCommon", mTitleCommon);
    b.Bind("mTitleComplete", mTitleComplete);
    b.Bind("mProgressCommon", mProgressCommon);
    b.Bind("mProgressComplete", mProgressComplete);
    b.Bind("mProgressImg", mProgressImg);
    b.Bind("mCommon", mCommon);
    b.Bind("mComplete", mComplete);
    b.Bind("mLock", mLock);
    b.Bind("mTargetImgs", mTargetImgs);
    b.Bind("mTargetSprites", mTargetSprites);
}

UIChallengeItem* UIChallengeItem::Create(GameObject* parent, int id)
{
    GameObject* object = Templates::Instantiate(kTemplate, parent);
    if (object == nullptr) {
        Log::Error("UIChallengeItem: no template '{}'", kTemplate);
        return nullptr;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    UIChallengeItem* item = object->GetComponent<UIChallengeItem>();
    if (item == nullptr) {
        Log::Error("UIChallengeItem: template '{}' has no UIChallengeItem", kTemplate);
        GameObject::Destroy(object);
        return nullptr;
    }
    // Until this is set the row holds -1, for which mGameTarget finds nothing.
    item->mId = id;
    object->SetName(fmt::format("Challenge{}", id));
    // A target beyond the end of the sprite list keeps the template's pictures. With 5 sprites,
    // ids 0 to 4 get their own and id 5 does not.
    if (id >= 0 && id < static_cast<int>(item->mTargetSprites.size())) {
        const auto sprite = Sprites::Resolve(item->mTargetSprites[static_cast<size_t>(id)]);
        for (const Ref<Image>& image : item->mTargetImgs)
            if (Image* i = image.Get())
                i->SetSprite(sprite);
    }
    return item;
}

const DataGameTargetSave* UIChallengeItem::mGameTarget() const
{
    const DataGameTarget* targets = DataGameTarget::Instance();
    // The index is checked against the ladder's present size, so a row made for an id it does not
    // have gets null instead of reading past the end.
    if (targets == nullptr || mId < 0 || mId >= static_cast<int>(targets->GetDataGameTarget().size()))
        return nullptr;
    return &targets->GetDataGameTarget()[static_cast<size_t>(mId)];
}

void UIChallengeItem::UpdateState()
{
    const DataGameTargetSave* target = mGameTarget();
    // The row keeps the look it had, as there is nothing to draw from.
    if (target == nullptr) {
        Log::Warn("UIChallengeItem: no target {} in the ladder", mId);
        return;
    }
    SetText(mTitleCommon, target->targetDesc);
    SetText(mTitleComplete, target->targetDesc);
    SetText(mProgressCommon, fmt::format("{}/{}", target->currentAmount, target->targetAmount));
    // The target amount stands on both sides, so the complete look reads "50/50" whatever the
    // current count is, where the common one may read "12/50".
    SetText(mProgressComplete, fmt::format("{}/{}", target->targetAmount, target->targetAmount));

    if (GameObject* bar = mProgressImg.Get()) {
        // Only the width follows the count; a target of no amount shows an empty bar.
        const float share = target->targetAmount > 0
                                ? static_cast<float>(target->currentAmount) / static_cast<float>(target->targetAmount)
                                : 0.0f;
        RectData& rect = bar->GetRectData();
        // Adding the difference between wanted and present width gives the right result whatever
        // the anchors add to sizeDelta. At 25 of 50 the bar should be 145 wide; if it is 100 now,
        // sizeDelta.x grows by 45.
        rect.sizeDelta.x += share * kProgressWidth - bar->GetRectSize().x;
    }

    const DataGameTarget* targets = DataGameTarget::Instance();
    const bool current = targets != nullptr && targets->mCurrentTargetIndex() == mId;
    // Being current outranks being finished, so exactly one look is on. With target 3 current, a
    // finished row 2 shows complete and an unfinished row 4 shows the lock.
    const bool complete = !current && target->finished;
    SetVisible(mCommon, current);
    SetVisible(mComplete, complete);
    SetVisible(mLock, !current && !complete);
}

} // namespace bb
