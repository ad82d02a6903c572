/*
 * Turns widget actions into counters and a status line. Each handler updates its own piece of
 * state and then calls ShowStatus, which rebuilds the whole text from all of them. Both references
 * may be empty: the counters still work without a label or a scroll view.
 */
#include "engine/demo/GalleryBoard.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "engine/ui/ScrollRect.h"

#include <fmt/format.h>

namespace bb {

void GalleryBoard::BindFields(FieldBinder& b)
{
    b.Bind("mStatus", mStatus);
    b.Bind("mScroll", mScroll);
    b.Bind("mScrollStart", mScrollStart);
}

void GalleryBoard::Start()
{
    if (ScrollRect* scroll = mScroll.Get()) {
        scroll->SetHorizontalNormalizedPosition(mScrollStart);
        // Read back from the scroll view instead of copied from mScrollStart, so the status shows
        // the position it really reports.
        mScrollPosition = scroll->GetHorizontalNormalizedPosition();
    }
    ShowStatus();
}

void GalleryBoard::Click()
{
    ++mClicks;
    Log::Info("GalleryBoard click {}", mClicks);
    ShowStatus();
}

void GalleryBoard::ToggleChanged(bool isOn)
{
    ++mToggleChanges;
    mLastToggle = isOn;
    ShowStatus();
}

void GalleryBoard::ScrollChanged()
{
    if (ScrollRect* scroll = mScroll.Get())
        mScrollPosition = scroll->GetHorizontalNormalizedPosition();
    ShowStatus();
}

const std::string& GalleryBoard::GetStatusText() const
{
    // The method returns a reference, so the fallback string must outlive the call.
    static const std::string none;
    const Text* status = mStatus.Get();
    return status ? status->GetText() : none;
}

void GalleryBoard::ShowStatus()
{
    if (Text* status = mStatus.Get())
        status->SetText(fmt::format("Clicks {}   Toggle {}   Scroll {:.2f}", mClicks, mLastToggle ? "on" : "off",
                                    mScrollPosition));
}

} // namespace bb
