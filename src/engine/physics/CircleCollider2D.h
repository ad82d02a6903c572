#pragma once

#include "engine/physics/Collider2D.h"

namespace bb {

// A circle of `radius` around `offset`, in the object's local units. Under a non-uniform scale the
// circle takes the larger of the two scale factors (a circle stays a circle).
class CircleCollider2D : public Collider2D {
    BB_COMPONENT(CircleCollider2D)
public:
    float GetRadius() const { return mRadius; }
    void SetRadius(float radius);

    void BindFields(FieldBinder& b) override;

protected:
    void BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const override;

private:
    float mRadius = 0.5f;
};

} // namespace bb
