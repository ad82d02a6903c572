#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace bb {

class ParticleSystem;
class TweenAnimation;

// The star that flies up from the coin tool, with a burst of sparkles; destroyed two seconds
// after Init.
class FlyStar : public Component {
    BB_COMPONENT(FlyStar)
public:
    static constexpr const char* kTemplate = "Prefabs/FlyStar";
    static constexpr double kLifeSeconds = 2.0;

    std::vector<Ref<TweenAnimation>> mTiptxtAnim;
    Ref<ParticleSystem> mStarParticle;

    static FlyStar* Creat();
    void Init(GameObject* parent);
    Routine AutoDestroy();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
