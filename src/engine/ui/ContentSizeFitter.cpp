/*
 * Reads a fit mode for each axis and, when handed a preferred size, rewrites the node's size delta
 * so that its rectangle comes out at that size whatever its anchors.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/LayoutGroup.h"

namespace bb {

namespace {
// A name that matches neither mode is reported, and the axis keeps its current mode.
ContentSizeFitter::Fit ParseFit(FieldBinder& b, const char* name, ContentSizeFitter::Fit fallback)
{
    std::string text;
    b.Bind(name, text);
    if (text.empty())
        return fallback;
    if (text == "Unconstrained")
        return ContentSizeFitter::Fit::Unconstrained;
    if (text == "PreferredSize")
        return ContentSizeFitter::Fit::PreferredSize;
    b.Error("field '{}': '{}' is not Unconstrained or PreferredSize", name, text);
    return fallback;
}
} // namespace

void ContentSizeFitter::BindFields(FieldBinder& b)
{
    horizontalFit = ParseFit(b, "horizontalFit", horizontalFit);
    verticalFit = ParseFit(b, "verticalFit", verticalFit);
}

void ContentSizeFitter::Awake()
{
    if (!GetComponent<LayoutGroup>())
        Log::Warn("ContentSizeFitter: '{}' has no layout group to take its size from", GetGameObject()->GetPath());
}

void ContentSizeFitter::Apply(Vector2 preferred)
{
    GameObject* node = GetGameObject();
    RectData& r = node->GetRectData();
    const GameObject* parent = node->GetParent();
    const Vector2 parentSize = parent ? parent->GetLocalRect().Size() : Vector2{};
    // Keep the pivot's place in the parent: the rectangle grows away from its pivot.
    const Vector3 position = node->GetLocalPosition();
    // The size delta is added to the span between the anchors, so that span is taken off first: a
    // parent 400 wide with anchors 0 and 1 and a preferred 300 gives -100; equal anchors give 300.
    if (horizontalFit == Fit::PreferredSize)
        r.sizeDelta.x = preferred.x - parentSize.x * (r.anchorMax.x - r.anchorMin.x);
    if (verticalFit == Fit::PreferredSize)
        r.sizeDelta.y = preferred.y - parentSize.y * (r.anchorMax.y - r.anchorMin.y);
    node->SetLocalPosition(position);
}

} // namespace bb
