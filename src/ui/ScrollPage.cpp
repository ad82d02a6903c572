/*
 * Keeps a horizontal scroll view settled on one of its pages. After the start delay, each Update
 * refreshes the page positions, eases the view towards targethorizontal unless a drag is going on,
 * and lights the matching indicator. The current page is not stored as an index: it is the entry
 * of pages that equals targethorizontal, so the target has to be copied from that list.
 */
#include "ui/ScrollPage.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

namespace bb {

void ScrollPage::BindFields(FieldBinder& b)
{
    b.Bind("smooting", smooting);
    b.Bind("delay", delay);
    b.Bind("ui_Toggle", ui_Toggle);
    b.Bind("ui_Point", ui_Point);
}

void ScrollPage::Start()
{
    rect = Ref<ScrollRect>(GetComponent<ScrollRect>());
    if (!rect)
        Log::Warn("ScrollPage: '{}' has no scroll view on its node", GetGameObject()->GetPath());
    startime = Time::Now();
}

void ScrollPage::Update()
{
    if (Time::Now() - startime < static_cast<double>(delay))
        return;
    UpdatePages();
    ScrollRect* scroll = rect.Get();
    if (scroll != nullptr && !isDrag && !pages.empty()) {
        const float position = scroll->GetHorizontalNormalizedPosition();
        // Each frame covers a share of the remaining distance: with smooting 8 and a frame of
        // 0.025 s, t is 0.2. The clamp keeps a long frame from overshooting the page.
        const float t = std::clamp(Time::DeltaTime() * smooting, 0.0f, 1.0f);
        const float eased = position + (targethorizontal - position) * t;
        scroll->SetHorizontalNormalizedPosition(std::clamp(eased, 0.0f, 1.0f));
    }
    UpdateTogglesState();
}

void ScrollPage::UpdatePages()
{
    const ScrollRect* scroll = rect.Get();
    const GameObject* content = scroll ? scroll->content.Get() : nullptr;
    if (content == nullptr)
        return;
    int n = 0;
    for (const GameObject* child : content->GetChildren())
        if (child->ActiveSelf())
            ++n;
    // The positions depend on the page count alone, so exchanging one page for another needs no
    // rebuild.
    if (n == static_cast<int>(pages.size()))
        return;
    // No active page leaves nothing to ease towards (rather than the last page list).
    pages.clear();
    // Pages are spread evenly over 0 to 1: five give 0, 0.25, 0.5, 0.75 and 1. A single page gets
    // 0, which avoids dividing by zero.
    for (int i = 0; i < n; ++i)
        pages.push_back(n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1));
    SnapToNearestMove();
}

void ScrollPage::OnBeginDrag(PointerEventData& /*e*/) { isDrag = true; }

void ScrollPage::OnEndDrag(PointerEventData& /*e*/)
{
    isDrag = false;
    SnapToNearestMove();
}

void ScrollPage::SnapToNearestMove()
{
    ScrollRect* scroll = rect.Get();
    if (scroll == nullptr || pages.empty())
        return;
    // If the page count changed and the old target matches no entry, the search falls back to
    // index 0.
    int index = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] == targethorizontal) {
            index = static_cast<int>(i);
            break;
        }
    }
    // With five pages, a target of 0.25 and the view at 0.30, d is 0.05. That passes the threshold
    // of 0.0025, so the target becomes 0.5.
    const float d = scroll->GetHorizontalNormalizedPosition() - pages[static_cast<size_t>(index)];
    int next = index;
    if (CanMove(d))
        next = d > 0 ? index + 1 : index - 1;
    // Past the first or the last page: stay on it.
    next = std::clamp(next, 0, static_cast<int>(pages.size()) - 1);
    targethorizontal = pages[static_cast<size_t>(next)];
}

bool ScrollPage::CanMove(float xPosDiff) const
{
    // This check also guards the access to pages[1] below.
    if (pages.size() <= 1)
        return false;
    return std::fabs(xPosDiff) >= 0.01f * (pages[1] - pages[0]);
}

void ScrollPage::UpdateTogglesState()
{
    // All indicators go off first, including those beyond the page count.
    for (const Ref<GameObject>& toggle : ui_Toggle)
        if (toggle)
            toggle->SetActive(false);
    for (size_t i = 0; i < pages.size() && i < ui_Toggle.size(); ++i) {
        if (pages[i] == targethorizontal) {
            if (GameObject* toggle = ui_Toggle[i].Get())
                toggle->SetActive(true);
            break;
        }
    }
}

void ScrollPage::SetCurrentPage(int index)
{
    // Looked up here too, so the call also works before Start has run.
    rect = Ref<ScrollRect>(GetComponent<ScrollRect>());
    UpdatePages();
    if (pages.empty()) {
        Log::Warn("ScrollPage: '{}' has no pages to go to", GetGameObject()->GetPath());
        return;
    }
    // A negative index means the first page.
    index = std::clamp(index, 0, static_cast<int>(pages.size()) - 1);
    targethorizontal = pages[static_cast<size_t>(index)];
}

} // namespace bb
