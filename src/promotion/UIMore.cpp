/*
 * Keeps a set of rows in step with the reward board and clears the rest of the canvas while the
 * list is up. BeforeShow puts the banner and the other dialogs away, fits the number of rows to
 * the board's entries, starts the routine that fills them and scrolls to the top. CloseWindow
 * reverses this from uiDialogs, which holds the dialogs that HideOtherDialogs switched off, and
 * then starts the close that DoAfterClose finishes. Filling pairs row i of moreItemList with entry
 * i of the board, so the count has to be settled first.
 */
#include "promotion/UIMore.h"

#include "gameplay/UIGame.h"
#include "monetisation/AdRewardBoard.h"
#include "monetisation/AdSdk.h"
#include "promotion/UIMoreListItem.h"
#include "screens/UIControl.h"
#include "ui/UIScrollRectController.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <algorithm>

namespace bb {

void UIMore::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mScrollController", mScrollController);
}

void UIMore::Awake()
{
    if (UIScrollRectController* list = mScrollController.Get())
        list->SetMaxPageNum(1);
    else
        Log::Error("UIMore: '{}' has no scroll list", GetGameObject()->GetPath());
    CreateMoreItem();
}

GameObject* UIMore::RowParent() const
{
    const UIScrollRectController* list = mScrollController.Get();
    if (list == nullptr || list->GetPages().empty())
        return nullptr;
    return list->GetPages()[0].Get();
}

UIMoreListItem* UIMore::AddRow()
{
    GameObject* page = RowParent();
    UIMoreListItem* item = page ? UIMoreListItem::Create(page) : nullptr;
    if (item != nullptr)
        moreItemList.emplace_back(item);
    return item;
}

void UIMore::CreateMoreItem()
{
    // The first failure ends the loop: with the template missing, each further try would fail and
    // log the same error again.
    for (int i = 0; i < kInitialRows; ++i)
        if (AddRow() == nullptr)
            return;
}

void UIMore::HideOtherDialogs()
{
    uiDialogs.clear();
    const UIControl* control = UIControl::gUIControl.Get();
    GameObject* canvas = control ? control->GetCanvasObject() : nullptr;
    if (canvas == nullptr && Engine::Exists())
        canvas = Engine::Current().GetScene().FindByName("Canvas");
    if (canvas == nullptr || !canvas->ActiveInHierarchy())
        return;
    GameObject* self = GetGameObject();
    for (UIDialog* dialog : canvas->GetComponentsInChildren<UIDialog>()) {
        GameObject* node = dialog->GetGameObject();
        // Not this list, nothing it sits in, not the game under it, and nothing hidden already.
        if (dialog == this || self->IsDescendantOf(node) || node->GetComponent<UIGame>() != nullptr ||
            !node->ActiveInHierarchy())
            continue;
        // Only dialogs active at this moment are recorded, so closing the list does not open one
        // that was already hidden. The test reads the live hierarchy: a dialog inside one switched
        // off earlier in this loop is skipped and returns with its parent.
        node->SetActive(false);
        uiDialogs.emplace_back(dialog);
    }
}

void UIMore::BeforeShow()
{
    if (AdSdk* sdk = AdSdk::Instance()) {
        // No banner over the list, also not one that loads while it is up.
        sdk->SetUIMoreState(true);
        sdk->HideBanner();
    }
    HideOtherDialogs();
    UpdateItemNum();
    UpdateItemState();
    if (UIScrollRectController* list = mScrollController.Get()) {
        // Layout runs after the row count has changed and before the scroll position is set, so
        // the list is positioned over rows already in place.
        if (GameObject* page = RowParent())
            if (VerticalLayoutGroup* rows = page->GetComponent<VerticalLayoutGroup>())
                rows->LayoutNow();
        list->SetPageNum(1);
        list->LocateTargetHorizontalItem(0, 0, false);
        list->LocateTargetVerticalItem(0, 0, false);
    }
}

void UIMore::UpdateItemNum()
{
    // Empty refs would count as rows. With 30 refs, 2 of them empty, and 28 entries, this leaves
    // 28 and neither loop runs; otherwise the trim could destroy live rows at the end.
    std::erase_if(moreItemList, [](const Ref<UIMoreListItem>& row) { return row.IsEmpty(); });
    const AdRewardBoard* board = AdRewardBoard::Instance();
    const size_t entries = board ? board->GetAdRewardList().size() : 0;
    while (moreItemList.size() > entries) {
        if (UIMoreListItem* last = moreItemList.back().Get())
            GameObject::Destroy(last->GetGameObject());
        moreItemList.pop_back();
    }
    while (moreItemList.size() < entries)
        if (AddRow() == nullptr)
            break;
}

void UIMore::UpdateItemState()
{
    if (IsActiveAndEnabled())
        StartRoutine(AsyncUpdateItemState());
}

Routine UIMore::AsyncUpdateItemState()
{
    if (rewardRate == 0)
        rewardRate = 1;
    const AdRewardBoard* board = AdRewardBoard::Instance();
    // The routine spans several frames, so it walks its own copy of the list, whatever the board
    // does to its own meanwhile.
    const std::vector<AdRewardBoard::Entry> entries = board ? board->GetAdRewardList() : std::vector<AdRewardBoard::Entry>{};
    for (size_t i = 0; i < entries.size(); ++i) {
        // Checked on each pass, because RemoveItem can shorten the list while the routine waits.
        if (i < moreItemList.size()) {
            if (UIMoreListItem* row = moreItemList[i].Get()) {
                row->SetRate(rewardRate);
                row->ShowState(entries[i]);
            }
        }
        // With 7 entries, rows 0 to 2 are filled first, 3 to 5 after one wait and 6 after the
        // second.
        if (i % 3 == 2)
            co_await WaitFrame{};
    }
}

void UIMore::RemoveItem(UIMoreListItem* item)
{
    const Ref<UIMoreListItem> target(item);
    // Only the list's reference goes; destroying the row's object is left to the caller.
    const auto it = std::find_if(moreItemList.begin(), moreItemList.end(),
                                 [&](const Ref<UIMoreListItem>& row) { return row.Id() == target.Id(); });
    if (it != moreItemList.end())
        moreItemList.erase(it);
}

void UIMore::DoClose()
{
    std::erase_if(floatSonDialog, [](const Ref<UIFloatDialog>& entry) { return entry.IsEmpty(); });
    // The list stays open while a dialog in floatSonDialog is still there; the next close request
    // tries again.
    if (floatSonDialog.empty())
        CloseWindow();
}

void UIMore::CloseWindow()
{
    if (IsClosing())
        return;
    for (const Ref<UIDialog>& dialog : uiDialogs)
        if (UIDialog* d = dialog.Get())
            d->GetGameObject()->SetActive(true);
    uiDialogs.clear();
    if (AdSdk* sdk = AdSdk::Instance()) {
        sdk->SetUIMoreState(false);
        sdk->ShowBanner();
    }
    Close(true);
}

void UIMore::DoAfterClose()
{
    RunOnce(afterCloseCallback);
    AfterClose();
    GetGameObject()->SetActive(false);
    // The object is reused, so the closing flag must be cleared or CloseWindow would return early
    // at the next showing.
    SetClosing(false);
}

void UIMore::OnApplicationPause(bool /*paused*/)
{
    Log::Info("UIMore OnResume");
    // The board goes first, since the rows then redraw from the entries it has just updated.
    if (AdRewardBoard* board = AdRewardBoard::Instance())
        board->RefreshAllState();
    for (const Ref<UIMoreListItem>& row : moreItemList)
        if (UIMoreListItem* item = row.Get())
            item->RefreshState();
}

} // namespace bb
