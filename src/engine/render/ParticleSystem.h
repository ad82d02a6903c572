#pragma once

#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bb {

class GameObject;
struct Sprite;

// CPU particles, simulated in world space in Update and drawn as one batch of quads. Sizes,
// speeds, the emitter radius and gravity are in UI units (1/100 world unit) per second, so
// effects authored on the canvas look the same wherever they play. Each particle starts with
// `startColor` and is multiplied towards `endColor` over its life (a fade by default) while its
// size goes from 1 to `endSize` times its start size. Ranges are [min, max]. Particles use the
// sprite or, without one, a soft dot. Random numbers come from the emitter's own generator, so
// effects never disturb the game's random sequence.
class ParticleSystem : public Drawable {
    BB_COMPONENT(ParticleSystem)
public:
    float duration = 1;
    bool looping = false;
    bool playOnAwake = true; // plays whenever its object becomes active
    Vector2 startLifetime{0.6f, 1.0f};
    Vector2 startSpeed{150, 300};
    Vector2 startSize{12, 24};
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float endSize = 1;
    float gravity = 0;     // UI units / s^2, downwards
    float rateOverTime = 0; // particles per second while playing
    int burstCount = 10;    // particles emitted at once when it starts playing
    float coneAngle = 360;  // spread in degrees around the node's up direction
    float radius = 0;       // particles start anywhere in this disc
    int maxParticles = 200;

    void SetSprite(std::shared_ptr<const Sprite> sprite) { mSprite = std::move(sprite); }
    void SetStartColor(Color c) { startColor = c; }
    // Sets the start colour of every particle system in `root` and below (inactive ones too).
    static void SetStartColorInChildren(GameObject* root, Color c);

    void Play();
    void Stop(); // stops emitting; live particles finish their lives
    void Clear();
    void Emit(int count);
    bool IsPlaying() const { return mPlaying; }
    bool IsEmitting() const { return mEmitting; }
    int ParticleCount() const { return static_cast<int>(mParticles.size()); }

    void BindFields(FieldBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Draw(RenderContext& context) override;

    // Advances the simulation by `dt` seconds (Update calls it with the frame's length).
    void Simulate(float dt);

private:
    struct Particle {
        Vector2 position; // world units
        Vector2 velocity; // world units / s
        float age;
        float lifetime;
        float size; // UI units
        Color color;
    };
    float Random01();
    float Range(Vector2 r) { return r.x + (r.y - r.x) * Random01(); }

    std::shared_ptr<const Sprite> mSprite;
    std::vector<Particle> mParticles;
    float mTime = 0;
    float mEmitDebt = 0;
    bool mPlaying = false;
    bool mEmitting = false;
    uint32_t mRandom = 0x9E3779B9u;
};

} // namespace bb
