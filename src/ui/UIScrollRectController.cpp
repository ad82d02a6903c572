/*
 * Pages a scroll view by changing which node it scrolls and by setting anchored positions
 * directly. Awake derives the row window and subscribes to scroll changes; SetMaxPageNum then
 * builds pages, titles and toggles from their samples, and SetPageNum shows or hides what was
 * built. Drag events are held back until OnDrag has picked an axis, after which they pass to the
 * scroll view, and OnEndDrag turns a horizontal one into a page change. The paging, drag and
 * visibility code meet in currentPageIndex, which selects the page that vertical scrolling and row
 * switching act on.
 */
#include "ui/UIScrollRectController.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Text.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bb {

namespace {

// Adds the missing difference to the size delta instead of assigning the width, so a node whose
// rectangle is not equal to its size delta still ends up `width` wide. With a 720 wide rectangle
// and a size delta of 0, asking for 2160 gives a size delta of 1440.
void SetWidth(GameObject* node, float width)
{
    if (node == nullptr)
        return;
    RectData& rect = node->GetRectData();
    rect.sizeDelta.x += width - node->GetRectSize().x;
}

void SetX(GameObject* node, float x)
{
    if (node == nullptr)
        return;
    const Vector2 p = node->GetAnchoredPosition();
    node->SetAnchoredPosition({x, p.y});
}

void SetY(GameObject* node, float y)
{
    if (node == nullptr)
        return;
    const Vector2 p = node->GetAnchoredPosition();
    node->SetAnchoredPosition({p.x, y});
}

} // namespace

// VerticalitemSpacing is not bound here: Awake reads it from the layout group of the page sample.
void UIScrollRectController::BindFields(FieldBinder& b)
{
    b.Bind("containVerticalMove", containVerticalMove);
    b.Bind("horizontalMovePage", horizontalMovePage);
    b.Bind("mScrollRect", mScrollRect);
    b.Bind("decelerationRate", decelerationRate);
    b.Bind("viewPort", viewPort);
    b.Bind("titleSample", titleSample);
    b.Bind("horizontalScrollArea", horizontalScrollArea);
    b.Bind("pageSample", pageSample);
    b.Bind("togglesLayout", togglesLayout);
    b.Bind("toggleSample", toggleSample);
    b.Bind("verticalItemHeight", verticalItemHeight);
}

void UIScrollRectController::Awake()
{
    if (containVerticalMove && mScrollRect) {
        // The listener holds a Ref rather than a raw `this`, so a scroll event arriving after the
        // controller is gone does nothing.
        const Ref<UIScrollRectController> self(this);
        mValueToken = mScrollRect->onValueChanged.AddListener([self](Vector2 pos) {
            if (UIScrollRectController* controller = self.Get())
                controller->SetPageItemsVisible(pos);
        });
        mListening = true;
    }
    // The spacing has to be read before the row unit below is computed from it.
    if (GameObject* sample = pageSample.Get())
        if (const VerticalLayoutGroup* layout = sample->GetComponent<VerticalLayoutGroup>())
            VerticalitemSpacing = layout->spacing;
    const GameObject* view = viewPort.Get();
    if (view == nullptr) {
        Log::Warn("UIScrollRectController: '{}' has no viewport", GetGameObject()->GetPath());
        return;
    }
    const Vector2 viewSize = view->GetRectSize();
    const float unit = verticalItemHeight + VerticalitemSpacing;
    // The two extra rows cover the cut-off remainder of the division and a row partly scrolled out
    // at the top. A view 1000 high with a unit of 210 gives 4 + 2 = 6: scrolled by 100 it spans
    // 100 to 1100, which touches rows 0 to 5.
    canShowVerticalItemNum = (unit > 0 ? static_cast<int>(viewSize.y / unit) : 0) + 2;
    const float pageWidth = PageWidth();
    canShowHorizontalPageNum = (pageWidth > 0 ? static_cast<int>(viewSize.x / pageWidth) : 0) + 2;
}

void UIScrollRectController::OnDestroy()
{
    // The token means something only if Awake subscribed, and the scroll view may already have
    // been destroyed.
    if (mListening)
        if (ScrollRect* scroll = mScrollRect.Get())
            scroll->onValueChanged.RemoveListener(mValueToken);
}

float UIScrollRectController::PageWidth() const
{
    const GameObject* sample = pageSample.Get();
    return sample ? sample->GetRectSize().x : 0.0f;
}

float UIScrollRectController::ItemUnit() const
{
    const float unit = VerticalitemSpacing + verticalItemHeight;
    // Keeps the division in ApplyPageItemsVisible away from zero.
    return unit <= 0 ? kFallbackItemUnit : unit;
}

GameObject* UIScrollRectController::CurrentPage() const
{
    if (currentPageIndex < 0 || currentPageIndex >= static_cast<int>(pages.size()))
        return nullptr;
    return pages[static_cast<size_t>(currentPageIndex)].Get();
}

// Call it once, before SetPageNum: the three lists are appended to and never cleared. The samples
// themselves serve as entry 0, so only num - 1 clones are made. With a page width of 720 and num
// 3, the pages stand at 0, 720 and 1440 on a strip 2160 wide.
void UIScrollRectController::SetMaxPageNum(int num)
{
    GameObject* sample = pageSample.Get();
    if (sample == nullptr) {
        Log::Error("UIScrollRectController: '{}' has no page sample", GetGameObject()->GetPath());
        return;
    }
    pageNum = num;
    pages.emplace_back(sample);
    const float width = PageWidth();
    for (int k = 0; k < num; ++k) {
        GameObject* page = sample;
        if (k >= 1) {
            page = Templates::Clone(sample, sample->GetParent());
            if (page == nullptr)
                continue;
            pages.emplace_back(page);
        }
        page->SetAnchoredPosition({static_cast<float>(k) * width, 0});
    }
    SetWidth(horizontalScrollArea.Get(), static_cast<float>(num) * width);

    if (Text* title = titleSample.Get()) {
        titles.emplace_back(title);
        for (int k = 1; k < num; ++k)
            if (GameObject* copy = Templates::Clone(title->GetGameObject(), title->GetGameObject()->GetParent()))
                if (Text* text = copy->GetComponent<Text>())
                    titles.emplace_back(text);
    }
    if (GameObject* toggle = toggleSample.Get()) {
        toggles.emplace_back(toggle);
        for (int k = 1; k < num; ++k)
            if (GameObject* copy = Templates::Clone(toggle, toggle->GetParent()))
                toggles.emplace_back(copy);
    }
    UpdateTogglesLayout(num);
}

// Only switches pages that SetMaxPageNum has made; a larger num creates none.
void UIScrollRectController::SetPageNum(int num)
{
    pageNum = num;
    for (size_t i = 0; i < pages.size(); ++i)
        if (GameObject* page = pages[i].Get())
            page->SetActive(static_cast<int>(i) < num);
    SetWidth(horizontalScrollArea.Get(), static_cast<float>(num) * PageWidth());
    UpdateTogglesLayout(num);
    if (containVerticalMove)
        StartVisibilityPass();
}

void UIScrollRectController::UpdateTogglesLayout(int num)
{
    HorizontalLayoutGroup* layout = togglesLayout.Get();
    const GameObject* sample = toggleSample.Get();
    if (layout == nullptr || sample == nullptr)
        return;
    const float w = sample->GetRectSize().x;
    const float rowWidth = layout->GetGameObject()->GetRectSize().x;
    // Each toggle is allotted 1.5 of its width, with gaps of 0.2. For w = 40, num = 3 and a row of
    // 600, used is 180 + 16 = 196, which leaves a padding of 202 on both sides.
    const float used = static_cast<float>(num) * 1.5f * w + static_cast<float>(num - 1) * 0.2f * w;
    const int padding = static_cast<int>(rowWidth - used) / 2;
    layout->paddingLeft = static_cast<float>(padding);
    layout->paddingRight = static_cast<float>(padding);
}

// Switches everything off first and then on again by index. The paging methods do not call this,
// so the caller runs it after the current page or the page count has changed.
void UIScrollRectController::UpdateTitlesAndToggles()
{
    if (!titles.empty()) {
        for (const Ref<Text>& title : titles)
            if (title)
                title->GetGameObject()->SetActive(false);
        if (currentPageIndex >= 0 && currentPageIndex < static_cast<int>(titles.size()))
            if (Text* current = titles[static_cast<size_t>(currentPageIndex)].Get())
                current->GetGameObject()->SetActive(true);
    }
    for (const Ref<GameObject>& toggle : toggles) {
        if (!toggle)
            continue;
        toggle->SetActive(false);
        if (GameObject* mark = toggle->GetChild(0))
            mark->SetActive(false);
    }
    for (int i = 0; i < pageNum && i < static_cast<int>(toggles.size()); ++i)
        if (GameObject* toggle = toggles[static_cast<size_t>(i)].Get())
            toggle->SetActive(true);
    if (currentPageIndex >= 0 && currentPageIndex < static_cast<int>(toggles.size()))
        if (GameObject* toggle = toggles[static_cast<size_t>(currentPageIndex)].Get())
            if (GameObject* mark = toggle->GetChild(0))
                mark->SetActive(true);
}

void UIScrollRectController::OnInitializePotentialDrag(PointerEventData& e)
{
    if (ScrollRect* scroll = mScrollRect.Get())
        scroll->OnInitializePotentialDrag(e);
}

// The scroll view is not told yet: its content depends on the axis, which is known only at the
// first movement in OnDrag.
void UIScrollRectController::OnBeginDrag(PointerEventData& e)
{
    isReady = false;
    beginDragPosition = e.position;
}

void UIScrollRectController::OnDrag(PointerEventData& e)
{
    currentDragPosition = e.position;
    ScrollRect* scroll = mScrollRect.Get();
    if (scroll == nullptr)
        return;
    if (!isReady) {
        const Vector2 d = currentDragPosition - beginDragPosition;
        if (d.x == 0 && d.y == 0)
            return;
        // A movement of (12, -5) is horizontal; a tie such as (5, 5) counts as vertical.
        if (std::fabs(d.x) > std::fabs(d.y)) {
            // Both flags are tested, so a view that starts with both axes on is narrowed to one as
            // well.
            if (!(scroll->horizontal && !scroll->vertical)) {
                scroll->horizontal = true;
                scroll->vertical = false;
                scroll->content = horizontalScrollArea;
            }
        } else if (!(scroll->vertical && !scroll->horizontal)) {
            scroll->horizontal = false;
            scroll->vertical = true;
            scroll->content = Ref<GameObject>(CurrentPage());
        }
        isReady = true;
        // Restores the rate that OnEndDrag sets to 0 after a horizontal drag.
        scroll->decelerationRate = decelerationRate;
        // The delayed begin must come after the content is chosen and before the first OnDrag is
        // passed on.
        scroll->OnBeginDrag(e);
    }
    scroll->OnDrag(e);
}

void UIScrollRectController::OnEndDrag(PointerEventData& e)
{
    currentDragPosition = e.position;
    ScrollRect* scroll = mScrollRect.Get();
    if (scroll != nullptr) {
        // A press that never moved was not begun on the scroll view, so it is not ended there
        // either.
        if (isReady)
            scroll->OnEndDrag(e);
        if (scroll->horizontal && horizontalMovePage) {
            // Stops the scroll view's own inertia from competing with the glide started below.
            scroll->decelerationRate = 0;
            const float dx = currentDragPosition.x - beginDragPosition.x;
            // Dragging left, say from x = 500 to 320, gives dx = -180 and so the next page; the
            // target method clamps the step at the first and last page.
            const int step = dx < 0 ? 1 : (dx > 0 ? -1 : 0);
            LocateTargetHorizontalItem(currentPageIndex + step, 0, true);
        }
    }
    isReady = false;
    beginDragPosition = {};
    currentDragPosition = {};
}

// `space` leaves that many pages in view before the target, except for page 0. The offset stops
// where the strip's end meets the view's edge: five pages of 300 in a view of 720 limit it to 1500
// - 720 = 780, although page 4 starts at 1200. currentPageIndex takes the clamped index at once,
// before a glide has finished.
void UIScrollRectController::LocateTargetHorizontalItem(int index, int space, bool playAnim)
{
    index = std::clamp(index, 0, std::max(pageNum - 1, 0));
    const float width = PageWidth();
    float offset = static_cast<float>(index) * width;
    if (space != 0 && index > 0)
        offset = static_cast<float>(index - space) * width;
    const GameObject* area = horizontalScrollArea.Get();
    const GameObject* view = viewPort.Get();
    if (area != nullptr && view != nullptr)
        offset = std::min(offset, area->GetRectSize().x - view->GetRectSize().x);
    const float target = -offset;
    if (GameObject* strip = horizontalScrollArea.Get()) {
        // A routine needs an active node, so a hidden controller jumps straight to the target.
        if (playAnim && IsActiveAndEnabled())
            StartRoutine(MoveHorizontalItemAnim(strip->GetAnchoredPosition().x, target));
        else
            SetX(strip, target);
    }
    currentPageIndex = index;
}

// Offsets are positive here, as a page moves up to reveal later rows. With a unit of 210, index 6
// and space 1 give 5 * 210 = 1050; a page 1800 high in a view of 1000 limits that to 800.
void UIScrollRectController::LocateTargetVerticalItem(int index, int space, bool playAnim)
{
    GameObject* page = CurrentPage();
    if (page == nullptr)
        return;
    int k = std::max(index, 0);
    if (space != 0 && k > 0)
        k -= space;
    float offset = static_cast<float>(k) * (verticalItemHeight + VerticalitemSpacing);
    const float viewHeight = viewPort ? viewPort->GetRectSize().y : 0.0f;
    const float limit = page->GetRectSize().y - viewHeight;
    if (offset > limit)
        offset = limit;
    if (playAnim && IsActiveAndEnabled()) {
        StartRoutine(MoveVerticalItemAnim(Ref<GameObject>(page), page->GetAnchoredPosition().y, offset));
    } else {
        SetY(page, offset);
        StartVisibilityPass();
    }
}

Routine UIScrollRectController::MoveHorizontalItemAnim(float from, float to)
{
    const float d = to - from;
    for (int i = 1; i <= 10; ++i) {
        SetX(horizontalScrollArea.Get(), from + static_cast<float>(i) * d / 10.0f);
        // Two of the ten steps run per frame, so a move from 0 to -720 is seen at -144, -288,
        // -432, -576 and -720.
        if (i % 2 == 0)
            co_await WaitFrame{};
    }
}

// The page is passed in rather than looked up at each step, so the glide stays on the same page if
// currentPageIndex changes meanwhile.
Routine UIScrollRectController::MoveVerticalItemAnim(Ref<GameObject> page, float from, float to)
{
    const float d = to - from;
    for (int i = 1; i <= 10; ++i) {
        SetY(page.Get(), from + static_cast<float>(i) * d / 10.0f);
        StartVisibilityPass();
        if (i % 2 == 0)
            co_await WaitFrame{};
    }
}

void UIScrollRectController::SetPageItemsVisible(Vector2 /*pos*/) { StartVisibilityPass(); }

void UIScrollRectController::StartVisibilityPass()
{
    if (IsActiveAndEnabled())
        StartRoutine(DoSetPageItemsVisible());
    else
        ApplyPageItemsVisible();
}

void UIScrollRectController::ApplyPageItemsVisible()
{
    GameObject* page = CurrentPage();
    if (page == nullptr)
        return;
    const float unit = ItemUnit();
    // At y = 450 with a unit of 210 the first row is 2, and a window of 6 keeps rows 2 to 7 on. A
    // page pulled below its top has a negative y, which is held at row 0.
    const int first = std::max(0, static_cast<int>(page->GetAnchoredPosition().y / unit));
    const std::vector<GameObject*>& rows = page->GetChildren();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        GameObject* content = rows[static_cast<size_t>(i)]->GetChild(0);
        if (content == nullptr)
            continue;
        // Only the content is switched; the row node stays as it is and keeps its place in the
        // list.
        content->SetActive(i >= first && i < canShowVerticalItemNum + first);
    }
}

Routine UIScrollRectController::DoSetPageItemsVisible()
{
    ApplyPageItemsVisible();
    co_await WaitFrame{};
}

} // namespace bb
