/*
 * Enters the engine's built-in component types, and the gallery board's named actions, in the
 * component registry. The list is kept by hand: a new built-in component needs its header included
 * above and a Register line in the function. Register is a template over the component's class,
 * which is why the headers are needed here.
 */
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/demo/DemoMover.h"
#include "engine/demo/DemoSpawner.h"
#include "engine/demo/GalleryBoard.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/Image.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RawImage.h"
#include "engine/render/RectMask2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace bb {

void RegisterEngineComponents()
{
    auto& r = ComponentRegistry::Get();
    r.Register<Camera>();
    // Rendering.
    r.Register<Canvas>();
    r.Register<CanvasGroup>();
    r.Register<RectMask2D>();
    r.Register<SpriteRenderer>();
    r.Register<TrailRenderer>();
    r.Register<ParticleSystem>();
    r.Register<Image>();
    r.Register<RawImage>();
    r.Register<Text>();
    // UI widgets.
    r.Register<Button>();
    r.Register<Toggle>();
    r.Register<ToggleGroup>();
    r.Register<ScrollRect>();
    r.Register<HorizontalLayoutGroup>();
    r.Register<VerticalLayoutGroup>();
    r.Register<ContentSizeFitter>();
    // Tweens.
    r.Register<TweenAnimation>();
    r.Register<PathTween>();
    // Audio.
    r.Register<AudioSource>();
    // Physics.
    r.Register<Rigidbody2D>();
    r.Register<CircleCollider2D>();
    r.Register<BoxCollider2D>();
    r.Register<PolygonCollider2D>();
    // These two come from the demo headers and are not part of the physics group above.
    r.Register<DemoSpawner>();
    r.Register<DemoMover>();
    // The gallery scene's widget corner.
    r.Register<GalleryBoard>();
    // The string is the name the action is registered under, separate from the C++ method name:
    // renaming the method leaves it unchanged, while changing the string changes what callers must
    // ask for.
    r.RegisterAction<GalleryBoard>("Click", &GalleryBoard::Click);
    // The extra template argument is the type of the value the handler takes, here a bool; the
    // actions registered without one name no argument type.
    r.RegisterAction<GalleryBoard, bool>("ToggleChanged", &GalleryBoard::ToggleChanged);
    r.RegisterAction<GalleryBoard>("ScrollChanged", &GalleryBoard::ScrollChanged);
}

} // namespace bb
