#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace bb {

// Orthographic camera. It shows `orthographicSize` * 2 world units of height centred on its
// object's world position; screen points are pixels of the 720 x 1280 game view.
class Camera : public Component {
    BB_COMPONENT(Camera)
public:
    float orthographicSize = 6.4f;
    Color backgroundColor = Color::FromBytes(20, 24, 48);

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    float WorldUnitsPerPixel() const;

    // The first enabled camera (the scene camera); null when there is none.
    static Camera* Main();
};

} // namespace bb
