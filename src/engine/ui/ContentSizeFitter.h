#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bb {

// Sizes its node to the preferred size of the layout group on the same node (a scroll view's
// content that grows with its rows). The group calls it before placing the children, so the
// rows are laid out in the final rectangle. Template fields: horizontalFit, verticalFit
// ("Unconstrained" or "PreferredSize").
class ContentSizeFitter : public Component {
    BB_COMPONENT(ContentSizeFitter)
public:
    enum class Fit { Unconstrained, PreferredSize };
    Fit horizontalFit = Fit::Unconstrained;
    Fit verticalFit = Fit::Unconstrained;

    // Gives the node `preferred` size on the axes that fit.
    void Apply(Vector2 preferred);

    void BindFields(FieldBinder& b) override;
    void Awake() override;
};

} // namespace bb
