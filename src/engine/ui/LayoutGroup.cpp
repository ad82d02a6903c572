/*
 * Places a node's active children in a row or column by writing their sizes and local positions.
 * LayoutNow does the whole job, on enabling and in each LateUpdate: it offers the preferred size
 * to a ContentSizeFitter, collects the children, sets the sizes the group controls, then walks a
 * cursor along mAxis. The order matters, since sizes must be final before they are summed and
 * aligned. No layout is cached, so each pass starts from the current rectangles and fields.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ContentSizeFitter.h"

#include <algorithm>
#include <array>

namespace bb {

namespace {

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

constexpr std::array<const char*, 9> kAlignmentNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                        "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                        "LowerLeft",  "LowerCenter",  "LowerRight"};

// Alignment as fractions: x 0 left .. 1 right; y 0 top .. 1 bottom.
Vector2 AlignmentFactors(LayoutGroup::Alignment a)
{
    // The enum runs row by row, three to a row, so the remainder gives the column and the quotient
    // the row: MiddleRight is 5, which gives x 2 * 0.5 = 1 and y 1 * 0.5 = 0.5.
    const int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

void SetSize(GameObject* child, int axis, float size)
{
    RectData& r = child->GetRectData();
    const GameObject* parent = child->GetParent();
    const float parentSize = parent ? Axis(parent->GetLocalRect().Size(), axis) : 0;
    // sizeDelta is added to the span between the anchors, so that span is taken off first: a width
    // of 100 in a 300 wide parent with anchors 0 and 1 needs 100 - 300 = -200.
    Axis(r.sizeDelta, axis) = size - parentSize * (Axis(r.anchorMax, axis) - Axis(r.anchorMin, axis));
}

} // namespace

void LayoutGroup::BindFields(FieldBinder& b)
{
    std::vector<float> padding;
    b.Bind("padding", padding);
    if (padding.size() == 4) {
        paddingLeft = padding[0];
        paddingRight = padding[1];
        paddingTop = padding[2];
        paddingBottom = padding[3];
    } else if (!padding.empty()) {
        b.Error("field 'padding': expected [left, right, top, bottom], got {} values", padding.size());
    }
    // Bound after the list, so a side given by its own name replaces the value from `padding`.
    b.Bind("paddingLeft", paddingLeft);
    b.Bind("paddingRight", paddingRight);
    b.Bind("paddingTop", paddingTop);
    b.Bind("paddingBottom", paddingBottom);
    b.Bind("spacing", spacing);
    std::string alignment;
    b.Bind("childAlignment", alignment);
    if (!alignment.empty()) {
        // The index in the name table becomes the enum value, so both must keep the same order.
        auto it = std::find(kAlignmentNames.begin(), kAlignmentNames.end(), alignment);
        if (it == kAlignmentNames.end())
            b.Error("field 'childAlignment': '{}' is not one of UpperLeft ... LowerRight", alignment);
        else
            childAlignment = static_cast<Alignment>(it - kAlignmentNames.begin());
    }
    b.Bind("controlChildWidth", controlChildWidth);
    b.Bind("controlChildHeight", controlChildHeight);
    b.Bind("childForceExpandWidth", childForceExpandWidth);
    b.Bind("childForceExpandHeight", childForceExpandHeight);
}

void LayoutGroup::OnEnable() { LayoutNow(); }

void LayoutGroup::LateUpdate() { LayoutNow(); }

std::vector<GameObject*> LayoutGroup::LayoutChildren() const
{
    std::vector<GameObject*> out;
    for (GameObject* child : GetGameObject()->GetChildren())
        if (child->ActiveSelf() && child->HasRect())
            out.push_back(child);
    return out;
}

Vector2 LayoutGroup::GetPreferredSize() const
{
    const auto children = LayoutChildren();
    const int main = mAxis, cross = 1 - mAxis;
    float sum = 0, largest = 0;
    for (GameObject* child : children) {
        const Vector2 size = child->GetRectSize();
        sum += Axis(size, main);
        largest = std::max(largest, Axis(size, cross));
    }
    // size() is unsigned: with no children, size() - 1 would wrap to a huge number.
    if (!children.empty())
        sum += spacing * static_cast<float>(children.size() - 1);
    Vector2 out;
    Axis(out, 0) = paddingLeft + paddingRight;
    Axis(out, 1) = paddingTop + paddingBottom;
    // In a horizontal group, children of 100 x 40 and 50 x 60 with spacing 10 add 160 to the width
    // and 60 to the height.
    Axis(out, main) += sum;
    Axis(out, cross) += largest;
    return out;
}

void LayoutGroup::LayoutNow()
{
    GameObject* node = GetGameObject();
    if (!node->HasRect())
        return;
    if (auto* fitter = GetComponent<ContentSizeFitter>(); fitter && fitter->IsEnabled())
        fitter->Apply(GetPreferredSize());

    const auto children = LayoutChildren();
    if (children.empty())
        return;
    // Read after the fitter has run, so that the children are aligned in the size it leaves.
    const Rect rect = node->GetLocalRect();
    const Vector2 inner{rect.width - paddingLeft - paddingRight, rect.height - paddingTop - paddingBottom};
    const int main = mAxis, cross = 1 - mAxis;
    const bool controlMain = main == 0 ? controlChildWidth : controlChildHeight;
    const bool expandMain = main == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool controlCross = cross == 0 ? controlChildWidth : controlChildHeight;
    const float gaps = spacing * static_cast<float>(children.size() - 1);

    // Controlling the main axis takes both flags; with one of them the children keep their sizes.
    // An inner width of 320 with three children and spacing 10 gives (320 - 20) / 3 = 100 each.
    if (controlMain && expandMain) {
        const float share = std::max(0.0f, (Axis(inner, main) - gaps) / static_cast<float>(children.size()));
        for (GameObject* child : children)
            SetSize(child, main, share);
    }
    if (controlCross)
        for (GameObject* child : children)
            SetSize(child, cross, std::max(0.0f, Axis(inner, cross)));

    float total = gaps;
    for (GameObject* child : children)
        total += Axis(child->GetRectSize(), main);
    const Vector2 align = AlignmentFactors(childAlignment);

    // The cursor runs left to right or top to bottom from the aligned start of the block.
    float cursor = main == 0 ? rect.x + paddingLeft + (inner.x - total) * align.x
                             : rect.y + rect.height - paddingTop - (inner.y - total) * align.y;
    for (GameObject* child : children) {
        const Vector2 size = child->GetRectSize();
        const Vector2 pivot = child->GetRectData().pivot;
        Vector2 min;
        if (main == 0) {
            min.x = cursor;
            // y grows upwards while align.y counts from the top, hence 1 - align.y: a 40 high
            // child in an inner height of 100 sits 60 above the bottom padding for the Upper
            // alignments.
            min.y = rect.y + paddingBottom + (inner.y - size.y) * (1 - align.y);
            cursor += size.x + spacing;
        } else {
            min.y = cursor - size.y;
            min.x = rect.x + paddingLeft + (inner.x - size.x) * align.x;
            cursor -= size.y + spacing;
        }
        Vector3 p = child->GetLocalPosition();
        // The local position is where the child's pivot lies, so the pivot's share of the size is
        // added to the lower left corner; z stays as it was.
        p.x = min.x + pivot.x * size.x;
        p.y = min.y + pivot.y * size.y;
        child->SetLocalPosition(p);
    }
}

} // namespace bb
