#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <string>
#include <vector>

namespace bb {

class Text;
class TweenAnimation;

// A floating text ("+ 7", "x 5", "Extra Ball", "Double Size") that rises and fades by the
// animations of its template and is destroyed exactly two seconds after Init, whatever the
// animations do.
class FlyTip : public Component {
    BB_COMPONENT(FlyTip)
public:
    static constexpr const char* kTemplate = "Prefabs/FlyTip";
    static constexpr double kLifeSeconds = 2.0;

    Ref<Text> mTipTxt;
    std::vector<Ref<TweenAnimation>> mTiptxtAnim;

    // A new floating text from the template (at the scene root until Init places it).
    static FlyTip* Creat();
    void Init(GameObject* parent, const std::string& text, Color txtColor);
    Routine AutoDestroy();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
