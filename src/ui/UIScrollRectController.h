#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/PointerEvents.h"

#include <vector>

namespace bb {

class HorizontalLayoutGroup;
class ScrollRect;
class Text;

// Turns one scroll view into pages side by side, each a vertical list of rows. A drag is
// classified once, on its first movement, as horizontal (the view scrolls the page strip
// `horizontalScrollArea`) or vertical (it scrolls the current page); a horizontal drag of any
// length ends by gliding exactly one page on. With `containVerticalMove`, only the rows near the
// visible window have their content (a row's first child) switched on, re-checked after every
// scroll change. It places pages and rows on request, at once or in a five-frame glide, and
// centres the row of page indicators.
//
// It sits on a node inside the scroll view's area (usually the viewport) and receives the drag
// events there, handing them to the scroll view once classified. Positions are the anchored
// positions of the strip and the pages; sizes their rectangles' sizes.
//
// Template fields: containVerticalMove, horizontalMovePage, mScrollRect, decelerationRate,
// viewPort, titleSample, horizontalScrollArea, pageSample, togglesLayout, toggleSample,
// verticalItemHeight.
class UIScrollRectController : public Component,
                               public IInitializePotentialDragHandler,
                               public IBeginDragHandler,
                               public IDragHandler,
                               public IEndDragHandler {
    BB_COMPONENT(UIScrollRectController)
public:
    // Row unit used for visibility when the layout gives none.
    static constexpr float kFallbackItemUnit = 210.0f;

    bool containVerticalMove = false;
    bool horizontalMovePage = true;
    Ref<ScrollRect> mScrollRect;
    float decelerationRate = 0.168f;
    Ref<GameObject> viewPort;
    int canShowVerticalItemNum = 0;
    int canShowHorizontalPageNum = 0;
    Ref<Text> titleSample;
    std::vector<Ref<Text>> titles;
    Ref<GameObject> horizontalScrollArea;
    Ref<GameObject> pageSample;
    std::vector<Ref<GameObject>> pages;
    int pageNum = 0;
    Ref<HorizontalLayoutGroup> togglesLayout;
    Ref<GameObject> toggleSample;
    std::vector<Ref<GameObject>> toggles;
    float verticalItemHeight = 0;
    float VerticalitemSpacing = 0;
    int currentPageIndex = 0;
    bool isReady = false;
    Vector2 beginDragPosition;
    Vector2 currentDragPosition;

    void SetMaxPageNum(int num);
    void SetPageNum(int num);
    const std::vector<Ref<GameObject>>& GetPages() const { return pages; }
    void LocateTargetHorizontalItem(int index, int space, bool playAnim);
    void LocateTargetVerticalItem(int index, int space, bool playAnim);
    void UpdateTogglesLayout(int num);
    void UpdateTitlesAndToggles();
    void SetPageItemsVisible(Vector2 pos);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

    // The rows' visibility pass, done at once (the routine does this and waits a frame).
    void ApplyPageItemsVisible();

protected:
    Routine DoSetPageItemsVisible();
    Routine MoveVerticalItemAnim(Ref<GameObject> page, float from, float to);
    Routine MoveHorizontalItemAnim(float from, float to);

private:
    GameObject* CurrentPage() const;
    float PageWidth() const;
    float ItemUnit() const;
    void StartVisibilityPass();

    Event<Vector2>::Token mValueToken{};
    bool mListening = false;
};

} // namespace bb
