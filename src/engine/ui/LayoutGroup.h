#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace bb {

// Base of the horizontal and vertical layout groups: places the node's active children with a
// rectangle one after another along one axis, inside the padding, `spacing` apart, the block
// aligned by `childAlignment`. By default children keep their own sizes; with
// controlChildWidth / controlChildHeight the group sets that size (the cross axis stretches to
// the inner width or height; the main axis shares it out evenly when childForceExpand is set).
// It lays out when enabled and again in every LateUpdate (a few multiplications per child, so a
// list that grows or shrinks needs no call); LayoutNow() does it at once for code that reads
// positions straight after adding children. A ContentSizeFitter on the same node is applied
// first.
//
// Template fields: padding [left, right, top, bottom] (or paddingLeft, ...), spacing,
// childAlignment ("UpperLeft", "UpperCenter", ..., "LowerRight"), controlChildWidth,
// controlChildHeight, childForceExpandWidth, childForceExpandHeight.
class LayoutGroup : public Component {
public:
    enum class Alignment {
        UpperLeft, UpperCenter, UpperRight,
        MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight
    };

    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    float spacing = 0;
    Alignment childAlignment = Alignment::UpperLeft;
    bool controlChildWidth = false;
    bool controlChildHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    void LayoutNow();
    // The size that fits the children: padding, child sizes and spacing.
    Vector2 GetPreferredSize() const;

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void LateUpdate() override;

protected:
    explicit LayoutGroup(int axis) : mAxis(axis) {}

private:
    std::vector<GameObject*> LayoutChildren() const;
    int mAxis; // 0 horizontal, 1 vertical
};

} // namespace bb
