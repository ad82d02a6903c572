/*
 * Builds the two lists of the challenge screen and keeps them in step with DataGameTarget.
 * CreateItems, run from Awake, puts the target rows on one page and gives the opening-set cards a
 * page each. BeforeShow brings the current target up to date, refreshes the count, rows and cards,
 * and scrolls both lists into position. A tap on a card comes back through SetStartGameWith, which
 * stores the choice and redraws the cards, and Play leaves for the game screen.
 */
#include "screens/UITipChallenge.h"

#include "monetisation/AdSdk.h"
#include "screens/UIChallengeItem.h"
#include "screens/UIControl.h"
#include "screens/UIStartWithItem.h"
#include "ui/UIScrollRectController.h"

#include "data/DataGameTarget.h"
#include "data/Define.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <fmt/format.h>

namespace bb {

void UITipChallenge::BindFields(FieldBinder& b)
{
    UIDialog::BindFields(b);
    b.Bind("mChallengeScrollController", mChallengeScrollController);
    b.Bind("mStarWithScrollController", mStarWithScrollController);
    b.Bind("mProgressText", mProgressText);
}

void UITipChallenge::Awake() { CreateItems(); }

void UITipChallenge::CreateItems()
{
    if (mCreated)
        return;
    // Set before the check below, so a template that lacks one of its lists is reported once and
    // not tried again.
    mCreated = true;
    UIScrollRectController* list = mChallengeScrollController.Get();
    UIScrollRectController* chooser = mStarWithScrollController.Get();
    if (list == nullptr || chooser == nullptr) {
        Log::Error("UITipChallenge: '{}' needs both its target list and its opening-set chooser",
                   GetGameObject()->GetPath());
        return;
    }
    // The page counts are set before GetPages is read below: one page for all the rows, and one
    // for each opening set.
    list->SetMaxPageNum(1);
    chooser->SetMaxPageNum(DataGameTarget::kStartGameWithCount);

    const DataGameTarget* targets = DataGameTarget::Instance();
    const int targetCount = targets ? static_cast<int>(targets->GetDataGameTarget().size()) : 0;
    // If the list has no first page, no rows are made, but the chooser is still filled.
    if (GameObject* page = list->GetPages().empty() ? nullptr : list->GetPages()[0].Get()) {
        for (int id = 0; id < targetCount; ++id)
            if (UIChallengeItem* item = UIChallengeItem::Create(page, id))
                challengeItemList.emplace_back(item);
        // Rows are placed now, so the first locate sees the page's full height.
        if (VerticalLayoutGroup* rows = page->GetComponent<VerticalLayoutGroup>())
            rows->LayoutNow();
    }

    // The cards store this callback, so it holds a Ref and tests it on each tap instead of relying
    // on a raw this.
    const Ref<UITipChallenge> self(this);
    const Callback<int> choose = [self](int index) {
        if (UITipChallenge* screen = self.Get())
            screen->SetStartGameWith(index);
    };
    const std::vector<Ref<GameObject>>& pages = chooser->GetPages();
    // Stops at the smaller of the two counts, so a chooser with fewer pages than opening sets gets
    // fewer cards and no page is read past the end.
    for (int id = 0; id < DataGameTarget::kStartGameWithCount && id < static_cast<int>(pages.size()); ++id)
        if (GameObject* page = pages[static_cast<size_t>(id)].Get())
            if (UIStartWithItem* item = UIStartWithItem::Create(page, id, choose))
                StartWithItemList.emplace_back(item);
}

void UITipChallenge::BeforeShow()
{
    mJumping = false;
    DataGameTarget* targets = DataGameTarget::Instance();
    // Comes first because the scrolling below reads mCurrentTargetIndex and would otherwise go to
    // the target that was current before.
    if (targets != nullptr)
        targets->UpdateCurrentTarget();
    UpdateTargetProgress();
    UpdateChallengeItemState();
    UpdateStartGameWithItemState();
    // The target list scrolls vertically within its page and the chooser horizontally between
    // pages, so each gets its real position on one axis and 0 on the other. Without target data
    // both go to entry 0.
    if (UIScrollRectController* list = mChallengeScrollController.Get()) {
        list->SetPageNum(1);
        list->LocateTargetHorizontalItem(0, 0, false);
        list->LocateTargetVerticalItem(targets ? targets->mCurrentTargetIndex() : 0, 1, false);
    }
    if (UIScrollRectController* chooser = mStarWithScrollController.Get()) {
        chooser->SetPageNum(DataGameTarget::kStartGameWithCount);
        chooser->LocateTargetHorizontalItem(targets ? targets->GetStartGameWith() : 0, 1, false);
        chooser->LocateTargetVerticalItem(0, 0, false);
    }
}

void UITipChallenge::AfterShow()
{
    AdSdk* sdk = AdSdk::Instance();
    if (sdk != nullptr && sdk->GetVideoSwitch())
        sdk->ShowSwitchMenuVideo();
}

void UITipChallenge::UpdateTargetProgress()
{
    Text* label = mProgressText.Get();
    const DataGameTarget* targets = DataGameTarget::Instance();
    if (label == nullptr || targets == nullptr)
        return;
    // The total is the size of the stored ladder and not a constant: three finished targets out of
    // ten read "3/10".
    int finished = 0;
    for (const DataGameTargetSave& target : targets->GetDataGameTarget())
        finished += target.finished ? 1 : 0;
    label->SetText(fmt::format("{}/{}", finished, targets->GetDataGameTarget().size()));
}

void UITipChallenge::UpdateChallengeItemState()
{
    for (const Ref<UIChallengeItem>& item : challengeItemList)
        if (UIChallengeItem* i = item.Get())
            i->UpdateState();
}

void UITipChallenge::UpdateStartGameWithItemState()
{
    const DataGameTarget* targets = DataGameTarget::Instance();
    if (targets == nullptr)
        return;
    const int chosen = targets->GetStartGameWith();
    const std::vector<DataGameTargetSave>& ladder = targets->GetDataGameTarget();
    for (size_t i = 0; i < StartWithItemList.size(); ++i) {
        UIStartWithItem* item = StartWithItemList[i].Get();
        if (item == nullptr)
            continue;
        // Card 1 looks at ladder[0] and card 10 at ladder[9]. Testing for id 0 first keeps id - 1
        // from turning into a huge size_t, and a ladder shorter than the chooser leaves the later
        // cards locked.
        const int id = static_cast<int>(i);
        // Set 0 is always open; set i opens with target i - 1.
        const bool opened = id == 0 || (static_cast<size_t>(id - 1) < ladder.size() && ladder[i - 1].finished);
        item->UpdateState(opened, opened && chosen == id);
    }
}

void UITipChallenge::SetStartGameWith(int index)
{
    if (DataGameTarget* targets = DataGameTarget::Instance())
        targets->SetStartGameWith(index);
    // The redraw reads the stored choice and not index, so the cards show whichever set
    // DataGameTarget holds after the call.
    UpdateStartGameWithItemState();
}

// The flag is cleared here as well as in BeforeShow, so Play works again after a jump has ended.
void UITipChallenge::AfterClose() { mJumping = false; }

void UITipChallenge::Play()
{
    if (mJumping)
        return;
    if (AdSdk* sdk = AdSdk::Instance())
        sdk->UmengOnEvent("PlayGame", Define::UMENG_EVENT_UICHALLENGE_PLAY);
    UIControl* control = UIControl::gUIControl.Get();
    UIDialog* game = control ? control->uiGame.Get() : nullptr;
    if (game == nullptr) {
        Log::Warn("UITipChallenge: no game screen to play on");
        return;
    }
    // Set only once a game screen has been found. Setting it earlier would leave Play dead after
    // the warning until the screen is closed or shown again.
    mJumping = true;
    DoJumpTo(game);
}

} // namespace bb
