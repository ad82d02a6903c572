#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

#include <string>

namespace bb {

// The power-up guide: one explanation panel per ball-changing tool of the field. Init(type)
// narrows it to one tool; any other type keeps the panels as the layout has them (all three).
//
// Layout fields: mAddBall (the extra-ball tool), mDoubleLife (the double-size tool), mFaker (the
// rank-up tool).
class UITipPropsGuide : public UIFloatDialog {
    BB_COMPONENT(UITipPropsGuide)
public:
    Ref<GameObject> mAddBall;
    Ref<GameObject> mDoubleLife;
    Ref<GameObject> mFaker;

    // "AddBall", "DoubleLife" or "Faker": only that panel is visible.
    void Init(const std::string& type);

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
