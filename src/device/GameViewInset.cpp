#include "device/GameViewInset.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/SortingLayer.h"

#include <algorithm>
#include <cmath>

namespace bb {

void GameViewInset::StripsOf(const GameObject* bannerLayer, float& bottom, float& top)
{
    bottom = top = 0;
    if (!bannerLayer || !bannerLayer->ActiveInHierarchy())
        return;
    for (const GameObject* strip : bannerLayer->GetChildren()) {
        const RectData* r = strip->IsAlive() && strip->ActiveSelf() ? strip->FindRectData() : nullptr;
        if (!r || r->anchorMin.y != r->anchorMax.y)
            continue; // not a strip along one edge
        const float height = std::max(r->sizeDelta.y, 0.0f);
        if (r->anchorMin.y <= 0)
            bottom = std::max(bottom, height);
        else if (r->anchorMin.y >= 1)
            top = std::max(top, height);
    }
}

void GameViewInset::Apply(float bottom, float top)
{
    if (!Engine::Exists())
        return;
    const float height = static_cast<float>(Screen::kHeight);
    bottom = std::clamp(bottom, 0.0f, height * 0.25f);
    top = std::clamp(top, 0.0f, height * 0.25f);
    Camera* camera = Camera::Main();
    GameObject* cameraNode = camera ? camera->GetGameObject() : nullptr;
    if (cameraNode != mCamera.Get()) {
        // Another scene's camera: its own values are the base.
        mCamera = cameraNode;
        if (camera) {
            mBaseSize = camera->orthographicSize;
            mBasePosition = cameraNode->GetLocalPosition();
        }
        mBottom = mTop = 0;
    }
    // The view [-640, 640] of the canvas goes to screen rows [bottom, 1280 - top]: k game-view
    // pixels in every screen pixel, the camera's centre moved to keep the view's bottom on the
    // strip's top edge.
    const float k = height / (height - bottom - top);
    const float shift = -height * 0.5f - k * (bottom - height * 0.5f); // canvas units
    const float unitsPerPixel = camera ? mBaseSize * 2.0f / height : 0.01f;
    const Vector3 centre = mBasePosition + Vector3{0, shift * unitsPerPixel, 0};
    if (camera && (bottom != mBottom || top != mTop)) {
        camera->orthographicSize = mBaseSize * k;
        cameraNode->SetLocalPosition(centre);
        mBottom = bottom;
        mTop = top;
    }
    // The phone's own layers stay on the whole screen: placed and scaled against the camera, they
    // land where they would with no strip. Checked every time, so a sheet opened since joins them.
    const int overlay = SortingLayer::IndexOf("Overlay");
    const float scale = k / Canvas::kUnitsPerWorldUnit;
    const Vector3 at = camera ? centre - mBasePosition : Vector3{};
    for (GameObject* root : Engine::Current().GetScene().GetRoots()) {
        const Canvas* canvas = root->GetComponent<Canvas>();
        if (!canvas || canvas->GetSortingLayer() != overlay)
            continue;
        if (root->GetLocalPosition().x != at.x || root->GetLocalPosition().y != at.y)
            root->SetLocalPosition({at.x, at.y, root->GetLocalPosition().z});
        if (root->GetLocalScale().x != scale)
            root->SetLocalScale({scale, scale, scale});
    }
}

} // namespace bb
