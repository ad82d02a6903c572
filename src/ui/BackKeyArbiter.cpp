#include "ui/BackKeyArbiter.h"

#include "ui/TopDialogHolder.h"
#include "ui/UIDialog.h"

#include "engine/Time.h"

namespace bb {

uint64_t& BackKeyArbiter::Frame()
{
    static uint64_t frame = 0;
    return frame;
}

std::vector<Ref<UIDialog>>& BackKeyArbiter::Candidates()
{
    static std::vector<Ref<UIDialog>> candidates;
    return candidates;
}

void BackKeyArbiter::Offer(UIDialog* dialog)
{
    if (dialog == nullptr)
        return;
    if (Frame() != Time::FrameCount()) {
        Candidates().clear();
        Frame() = Time::FrameCount();
    }
    Candidates().emplace_back(dialog);
}

UIDialog* BackKeyArbiter::Choose()
{
    if (Frame() != Time::FrameCount())
        return nullptr;
    UIDialog* top = TopDialogHolder::GetTop();
    UIDialog* latest = nullptr;
    for (const Ref<UIDialog>& candidate : Candidates()) {
        UIDialog* dialog = candidate.Get();
        if (dialog == nullptr || !dialog->IsActiveAndEnabled())
            continue;
        if (dialog == top)
            return dialog;
        if (latest == nullptr || dialog->GetShowSerial() > latest->GetShowSerial())
            latest = dialog;
    }
    return latest;
}

void BackKeyArbiter::Resolve()
{
    if (Frame() != Time::FrameCount() || Candidates().empty())
        return;
    UIDialog* winner = Choose();
    // Forget the offers before acting: DoClose may show or close dialogs of its own.
    Candidates().clear();
    Frame() = 0;
    if (winner != nullptr)
        winner->DoClose();
}

} // namespace bb
