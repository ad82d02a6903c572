#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

#include <vector>

namespace bb {

class ScrollRect;

// A pager for a horizontal scroll view whose content's active children are the pages. Every
// frame (after a short delay from start) it eases the view towards the current page; when a drag
// ends past one hundredth of the distance between two pages it picks the neighbouring page in
// that direction. A drag past the first or the last page stays on that page. It sits on the scroll
// view's node, which hands it the begin and end of each drag.
//
// Template fields: smooting, delay, ui_Toggle (one indicator per page), ui_Point (unused).
class ScrollPage : public Component, public IBeginDragHandler, public IEndDragHandler {
    BB_COMPONENT(ScrollPage)
public:
    Ref<ScrollRect> rect;
    std::vector<float> pages;
    std::vector<Ref<GameObject>> ui_Point;
    float smooting = 8.0f;
    float targethorizontal = 0;
    bool isDrag = false;
    double startime = 0;
    float delay = 0.1f;
    std::vector<Ref<GameObject>> ui_Toggle;

    void SetCurrentPage(int index);
    void UpdatePages();
    void UpdateTogglesState();
    bool CanMove(float xPosDiff) const;

    void OnBeginDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void BindFields(FieldBinder& b) override;
    void Start() override;
    void Update() override;

private:
    // Picks the page the view should settle on, from where it is now.
    void SnapToNearestMove();
};

} // namespace bb
