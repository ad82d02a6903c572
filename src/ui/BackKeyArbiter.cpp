#include "ui/BackKeyArbiter.h"

#include "ui/UIDialog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Canvas.h"

#include <algorithm>
#include <tuple>

namespace bb {

namespace {

// Where a node's drawing falls: the sorting layer and order of the canvas entry it is drawn in,
// then its path of sibling indices from the scene root (depth first, child order).
struct DrawPlace {
    int layer = 0;
    int order = 0;
    std::vector<int> path;
};

DrawPlace PlaceOf(const GameObject* node)
{
    DrawPlace place;
    for (const GameObject* n = node; n != nullptr; n = n->GetParent()) {
        if (const Canvas* canvas = n->GetComponent<Canvas>(); canvas != nullptr && canvas->IsSortingRoot()) {
            place.layer = canvas->GetSortingLayer();
            place.order = canvas->sortingOrder;
            break;
        }
    }
    for (const GameObject* n = node; n != nullptr; n = n->GetParent())
        place.path.push_back(n->GetSiblingIndex());
    std::reverse(place.path.begin(), place.path.end());
    return place;
}

bool WantsTheKey(const UIDialog* dialog)
{
    return dialog != nullptr && dialog->IsActiveAndEnabled() && !dialog->IsClosing();
}

} // namespace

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

bool BackKeyArbiter::DrawsAbove(const UIDialog& a, const UIDialog& b)
{
    const DrawPlace pa = PlaceOf(a.GetGameObject());
    const DrawPlace pb = PlaceOf(b.GetGameObject());
    if (std::tie(pa.layer, pa.order) != std::tie(pb.layer, pb.order))
        return std::tie(pa.layer, pa.order) > std::tie(pb.layer, pb.order);
    if (pa.path != pb.path)
        return pa.path > pb.path; // a descendant's path extends its ancestor's, so it compares greater
    return a.GetShowSerial() > b.GetShowSerial();
}

UIDialog* BackKeyArbiter::Choose()
{
    if (Frame() != Time::FrameCount())
        return nullptr;
    UIDialog* topmost = nullptr;
    for (const Ref<UIDialog>& candidate : Candidates()) {
        UIDialog* dialog = candidate.Get();
        if (!WantsTheKey(dialog))
            continue;
        if (topmost == nullptr || DrawsAbove(*dialog, *topmost))
            topmost = dialog;
    }
    return topmost;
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
