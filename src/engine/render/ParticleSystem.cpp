/*
 * Simulates short-lived particles on the CPU and draws them as one batch of textured quads. Play
 * restarts the clock and emits the first burst; each Update then runs Simulate, which moves live
 * particles, removes expired ones and calls Emit for the steady rate and for looping bursts. Draw
 * reads the particle list without changing it. Authored values are in UI units: speed, radius and
 * gravity are converted when particles are made or moved, size not until Draw.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Canvas.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Sprite.h"
#include "engine/render/Sprites.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
// World units per UI unit: a startSpeed of 150 becomes 1.5 world units per second.
constexpr float kUnit = 1.0f / Canvas::kUnitsPerWorldUnit;
}

// Live particles keep their colour, because Emit copies startColor into each one. A null root is
// ignored.
void ParticleSystem::SetStartColorInChildren(GameObject* root, Color c)
{
    if (!root)
        return;
    for (ParticleSystem* ps : root->GetComponentsInChildren<ParticleSystem>(GameObject::Inactive::Include))
        ps->SetStartColor(c);
}

void ParticleSystem::BindFields(FieldBinder& b)
{
    Drawable::BindFields(b);
    b.Bind("duration", duration);
    b.Bind("looping", looping);
    b.Bind("playOnAwake", playOnAwake);
    b.Bind("startLifetime", startLifetime);
    b.Bind("startSpeed", startSpeed);
    b.Bind("startSize", startSize);
    b.Bind("startColor", startColor);
    b.Bind("endColor", endColor);
    b.Bind("endSize", endSize);
    b.Bind("gravity", gravity);
    b.Bind("rateOverTime", rateOverTime);
    b.Bind("burstCount", burstCount);
    b.Bind("coneAngle", coneAngle);
    b.Bind("radius", radius);
    b.Bind("maxParticles", maxParticles);
    // Starts empty, so a binding that leaves it empty keeps the sprite already set.
    std::string sprite;
    b.Bind("sprite", sprite);
    if (!sprite.empty())
        mSprite = Sprites::Resolve(sprite);
    // A negative count would turn into a huge size in OnEnable's reserve; -5 becomes 0 here.
    maxParticles = std::clamp(maxParticles, 0, 10000);
}

float ParticleSystem::Random01()
{
    // xorshift32: cheap, and private to the emitter.
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1: at most 16777215 /
    // 16777216.
    return static_cast<float>(mRandom >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::OnEnable()
{
    // Each emitter gets its own sequence, fixed by its place in the object table, so a run with
    // the same seed and layout shows the same sparks.
    if (mRandom == 0x9E3779B9u)
        mRandom ^= (Id().slot + 1) * 2654435761u | 1u;
    if (mParticles.capacity() < static_cast<size_t>(maxParticles))
        mParticles.reserve(static_cast<size_t>(maxParticles));
    if (playOnAwake)
        Play();
}

void ParticleSystem::OnDisable()
{
    Clear();
    mPlaying = mEmitting = false;
}

// Live particles are kept, so playing again adds a new burst on top of them, up to maxParticles.
void ParticleSystem::Play()
{
    mPlaying = mEmitting = true;
    mTime = 0;
    mEmitDebt = 0;
    Emit(burstCount);
}

// Simulate moves and expires particles whatever these flags say, so the live ones still finish.
void ParticleSystem::Stop()
{
    mEmitting = false;
    mPlaying = false;
}

void ParticleSystem::Clear() { mParticles.clear(); }

void ParticleSystem::Emit(int count)
{
    // Sparks are only ever drawn: unseen frames make none (the emitter still plays, emits and
    // stops on its clock as ever).
    if (Engine::Current().IsUnseen())
        return;
    GameObject* node = GetGameObject();
    const Vector2 origin = node->GetWorldPosition().XY();
    // Angle 0 points along +x, so 90 degrees turns it to the node's up. With no rotation and a
    // coneAngle of 60, directions run from 60 to 120 degrees.
    const float up = (node->GetWorldRotation() + 90.0f) * math::kDeg2Rad;
    for (int i = 0; i < count && static_cast<int>(mParticles.size()) < maxParticles; ++i) {
        const float angle = up + (Random01() - 0.5f) * coneAngle * math::kDeg2Rad;
        const float speed = Range(startSpeed) * kUnit;
        // The square root spreads particles evenly over the disc's area: a draw of 0.25 gives half
        // the radius, which encloses a quarter of the area.
        const float r = radius * std::sqrt(Random01()) * kUnit;
        const float a = Random01() * 2 * math::kPi;
        Particle p;
        p.position = origin + Vector2{std::cos(a) * r, std::sin(a) * r};
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.age = 0;
        // The floor keeps Draw's age / lifetime from dividing by zero.
        p.lifetime = std::max(Range(startLifetime), 0.01f);
        p.size = Range(startSize);
        p.color = startColor;
        mParticles.push_back(p);
    }
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Simulate(float dt)
{
    const float g = gravity * kUnit * dt;
    for (Particle& p : mParticles) {
        p.age += dt;
        p.velocity.y -= g;
        p.position += p.velocity * dt;
    }
    // Expired particles go before new ones are emitted, which frees their places under
    // maxParticles.
    std::erase_if(mParticles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (mEmitting) {
        mTime += dt;
        if (rateOverTime > 0) {
            // Carries the fraction of a particle between steps: at 30 per second and 1/60 s steps
            // the debt grows by 0.5, so every second step emits one.
            mEmitDebt += rateOverTime * dt;
            const int n = static_cast<int>(mEmitDebt);
            mEmitDebt -= static_cast<float>(n);
            Emit(n);
        }
        if (mTime >= duration) {
            if (looping) {
                // Keeps the overshoot so loops don't drift: with a duration of 1, a time of 1.02
                // becomes 0.02. The minimum avoids a remainder by zero, which would be NaN.
                mTime = std::fmod(mTime, std::max(duration, 0.001f));
                Emit(burstCount);
            } else {
                mEmitting = false;
            }
        }
    }
    // A one-shot effect counts as playing until its last particle is gone.
    if (!mEmitting && mParticles.empty())
        mPlaying = false;
}

void ParticleSystem::Draw(RenderContext& context)
{
    if (mParticles.empty())
        return;
    const Sprite* sprite = mSprite ? mSprite.get() : nullptr;
    Texture* texture = sprite ? sprite->texture.get() : Texture::SoftDot().get();
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (sprite) {
        const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        u0 = static_cast<float>(sprite->x) / tw;
        v0 = static_cast<float>(sprite->y) / th;
        u1 = static_cast<float>(sprite->x + sprite->width) / tw;
        v1 = static_cast<float>(sprite->y + sprite->height) / th;
    }
    const float unitsToPixels = context.PixelsPerUnit() * kUnit;
    int base = 0;
    RenderVertex* v = context.BeginTriangles(texture, static_cast<int>(mParticles.size() * 4), base);
    for (size_t i = 0; i < mParticles.size(); ++i) {
        const Particle& p = mParticles[i];
        const float t = math::Clamp01(p.age / p.lifetime);
        const Color c = p.color * Color::Lerp(Color{1, 1, 1, 1}, endColor, t);
        // Half the side in output pixels: size 24 with endSize 0.5, halfway through life at one
        // pixel per UI unit, gives 24 * 0.75 * 0.5 = 9.
        const float half = p.size * math::Lerp(1.0f, endSize, t) * 0.5f * unitsToPixels;
        const Vector2 o = context.ToOutput(p.position);
        // Output y grows downwards, so + half is the bottom edge and takes v1.
        v[4 * i + 0] = RenderContext::MakeVertex({o.x - half, o.y + half}, c, u0, v1);
        v[4 * i + 1] = RenderContext::MakeVertex({o.x + half, o.y + half}, c, u1, v1);
        v[4 * i + 2] = RenderContext::MakeVertex({o.x + half, o.y - half}, c, u1, v0);
        v[4 * i + 3] = RenderContext::MakeVertex({o.x - half, o.y - half}, c, u0, v0);
        const int q = base + static_cast<int>(4 * i);
        for (int k : {q, q + 1, q + 2, q, q + 2, q + 3})
            context.AddIndex(k);
    }
}

} // namespace bb
