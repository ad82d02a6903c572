#pragma once

#include "engine/physics/Collider2D.h"

namespace bb {

// An axis-aligned rectangle of `size` centred on `offset`, in the object's local units; it turns
// and scales with the object.
class BoxCollider2D : public Collider2D {
    BB_COMPONENT(BoxCollider2D)
public:
    Vector2 GetSize() const { return mSize; }
    void SetSize(Vector2 size);

    void BindFields(FieldBinder& b) override;

protected:
    void BuildShapes(const ColliderFrame& frame, std::vector<ColliderShape>& out) const override;

private:
    Vector2 mSize{1, 1};
};

} // namespace bb
