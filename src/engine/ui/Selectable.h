#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Graphic.h"
#include "engine/ui/PointerEvents.h"

#include <memory>
#include <string>

namespace bb {


struct Sprite;

// Base of the controls (buttons, toggles): the interactable switch and the look of the normal,
// pressed and disabled states, as a colour tint of the target graphic or a swap of its sprite.
// A control is interactable when its flag is set and no CanvasGroup above it says otherwise.
// Its first OnEnable makes sure the engine has an event system.
//
// Template fields: interactable, transition ("None", "ColorTint", "SpriteSwap"), targetGraphic
// (path to a node with a graphic; default: this node), normalColor, pressedColor,
// disabledColor, pressedSprite, disabledSprite (sprite references, "Textures/BtnGreen_Pressed").
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class State { Normal, Pressed, Disabled };

    Transition transition = Transition::ColorTint;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);
    std::shared_ptr<const Sprite> pressedSprite;
    std::shared_ptr<const Sprite> disabledSprite;

    bool GetInteractable() const { return mInteractable; }
    void SetInteractable(bool interactable);
    // The flag and every CanvasGroup above.
    bool IsInteractable() const;
    bool IsPressed() const { return mPressed; }
    State GetState() const;

    Graphic* GetTargetGraphic() const { return mTargetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic);

    // True when a template bound `actionName` ("UIHome.OnPlay") to this control's event.
    virtual bool HasAction(const std::string& actionName) const;

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    // Applies the look of the current state to the target graphic when the state changed.
    void RefreshLook(bool force = false);

private:
    void CaptureNormalLook();

    bool mInteractable = true;
    bool mPressed = false;
    Ref<Graphic> mTargetGraphic;
    bool mHasNormalLook = false;
    Color mBaseColor;
    std::shared_ptr<const Sprite> mNormalSprite;
    State mShownState = State::Normal;
    bool mLookApplied = false;
};

} // namespace bb
