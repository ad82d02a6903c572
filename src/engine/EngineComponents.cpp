#include "engine/AudioSource.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/CircleCollider2D.h"
#include "engine/ComponentRegistry.h"
#include "engine/ContentSizeFitter.h"
#include "engine/DemoMover.h"
#include "engine/DemoSpawner.h"
#include "engine/GalleryBoard.h"
#include "engine/HorizontalLayoutGroup.h"
#include "engine/Image.h"
#include "engine/ParticleSystem.h"
#include "engine/PathTween.h"
#include "engine/PolygonCollider2D.h"
#include "engine/RawImage.h"
#include "engine/RectMask2D.h"
#include "engine/Rigidbody2D.h"
#include "engine/ScrollRect.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/TrailRenderer.h"
#include "engine/TweenAnimation.h"
#include "engine/VerticalLayoutGroup.h"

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
    r.Register<DemoSpawner>();
    r.Register<DemoMover>();
    // The gallery scene's widget corner.
    r.Register<GalleryBoard>();
    r.RegisterAction<GalleryBoard>("Click", &GalleryBoard::Click);
    r.RegisterAction<GalleryBoard, bool>("ToggleChanged", &GalleryBoard::ToggleChanged);
    r.RegisterAction<GalleryBoard>("ScrollChanged", &GalleryBoard::ScrollChanged);
}

} // namespace bb
