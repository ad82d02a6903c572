/*
 * Leaves one explanation panel visible, the one whose name matches the requested tool.
 */
#include "screens/UITipPropsGuide.h"

#include "engine/core/FieldBinder.h"

namespace bb {

void UITipPropsGuide::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mAddBall", mAddBall);
    b.Bind("mDoubleLife", mDoubleLife);
    b.Bind("mFaker", mFaker);
}

void UITipPropsGuide::Init(const std::string& type)
{
    const struct {
        const char* type;
        GameObject* panel;
    } panels[] = {{"AddBall", mAddBall.Get()}, {"DoubleLife", mDoubleLife.Get()}, {"Faker", mFaker.Get()}};
    // The name is checked before any panel is touched, so an unknown type cannot hide all three.
    // The match is exact, including case.
    bool known = false;
    for (const auto& p : panels)
        known = known || type == p.type;
    if (!known)
        return;
    for (const auto& p : panels)
        if (p.panel != nullptr)
            p.panel->SetActive(type == p.type);
}

} // namespace bb
