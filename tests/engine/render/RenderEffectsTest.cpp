#include "engine/TestScratchDir.h"
#include "engine/render/RenderTestFixture.h"

#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

namespace bb::test {

namespace {

class RenderEffectsTest : public RenderFixture {
protected:
    // A node moving right along y = 0 by `step` UI units a frame, with a red trail.
    TrailRenderer* AddTrail()
    {
        mover = GameObject::Create("Ball", canvas);
        mover->SetLocalPosition({-300, 0, 0});
        auto* trail = mover->AddComponent<TrailRenderer>();
        trail->time = 0.5f;
        trail->startWidth = 20;
        trail->endWidth = 20;
        trail->startColor = Color(1, 0, 0, 1);
        trail->endColor = Color(1, 0, 0, 1);
        return trail;
    }
    void Move(int frames, float step)
    {
        for (int i = 0; i < frames; ++i) {
            Vector3 p = mover->GetLocalPosition();
            mover->SetLocalPosition({p.x + step, p.y, 0});
            engine->Frame();
        }
    }
    GameObject* mover = nullptr;
};

} // namespace

TEST_F(RenderEffectsTest, TrailFollowsTheMovingNodeAndFadesAfterItsTime)
{
    TrailRenderer* trail = AddTrail();
    Move(20, 10); // from -300 to -100 in a third of a second
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-150, 0)), kRed); // behind the node
    EXPECT_EQ(Rgb(AtCanvas(-150, 14)), kBlack); // 20 units wide: 10 either side
    EXPECT_EQ(Rgb(AtCanvas(-50, 0)), kBlack);   // ahead of it
    EXPECT_EQ(Rgb(AtCanvas(-320, 0)), kBlack);  // before it started
    Move(60, 0); // one second standing still: every point expires
    EXPECT_LE(trail->PointCount(), 1);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-150, 0)), kBlack);
}

TEST_F(RenderEffectsTest, TrailFadesToItsEndColour)
{
    TrailRenderer* trail = AddTrail();
    trail->endColor = Color(0, 0, 0, 0);
    trail->endColorFromStart = true; // red fading out
    Move(25, 10);
    Capture();
    const uint32_t nearHead = Rgb(AtCanvas(-70, 0));
    const uint32_t nearTail = Rgb(AtCanvas(-260, 0));
    EXPECT_GT((nearHead >> 16) & 0xFF, (nearTail >> 16) & 0xFF);
    EXPECT_EQ(nearHead & 0xFFFF, 0u); // only red: the hue follows the start colour
    EXPECT_EQ(nearTail & 0xFFFF, 0u);
    trail->SetStartColor(Color(0, 1, 0, 1)); // a rank change recolours the whole trail
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-70, 0)) & 0xFF0000, 0u);
    EXPECT_GT((Rgb(AtCanvas(-70, 0)) >> 8) & 0xFF, 0u);
}

TEST_F(RenderEffectsTest, ClearedOrDisabledTrailHasNoPoints)
{
    TrailRenderer* trail = AddTrail();
    Move(10, 10);
    EXPECT_GT(trail->PointCount(), 5);
    trail->Clear();
    EXPECT_EQ(trail->PointCount(), 0);
    trail->SetEnabled(false);
    Move(10, 10);
    EXPECT_EQ(trail->PointCount(), 0);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-150, 0)), kBlack);
    trail->SetEnabled(true); // OpenTrail: a fresh trail from where the ball is now (-100)
    Move(5, 10);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-70, 0)), kRed);
    EXPECT_EQ(Rgb(AtCanvas(-130, 0)), kBlack);
}

// A trail given a new length keeps that many seconds of points from then on; a length no trail
// could mean (a mistyped scene value) keeps ten minutes' worth rather than asking for memory
// for thirty years of points.
TEST_F(RenderEffectsTest, ATrailTakesANewLengthAndAnAbsurdOneIsCapped)
{
    TrailRenderer* trail = AddTrail(); // half a second
    Move(60, 10);                      // a point a frame
    EXPECT_NEAR(trail->PointCount(), 31, 1);
    trail->time = 1.0f;
    Move(90, 10);
    EXPECT_NEAR(trail->PointCount(), 61, 1) << "the ring grew with the trail";
    trail->time = 1e9f;
    Move(30, 10);
    EXPECT_EQ(trail->PointCount(), 30) << "a fresh ring, still recording";
}

TEST_F(RenderEffectsTest, TrailUsesTheSortingItIsGiven)
{
    TrailRenderer* trail = AddTrail();
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = Texture::White();
    sprite->width = sprite->height = 1;
    GameObject* cover = GameObject::Create("Cover", canvas);
    cover->SetLocalPosition({-150, 0, 0});
    auto* sr = cover->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->size = {40, 40};
    sr->color = Color(0, 0, 1, 1);
    sr->SetSortingLayerName("Ball");
    Move(20, 10);
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-150, 0)), kBlue); // trail in "Default", under the sprite
    trail->SetSortingLayerName("Ball");
    trail->sortingOrder = 1;
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(-150, 0)), kRed);
}

TEST_F(RenderFixture, ParticleBurstLivesItsLifetimeAndStops)
{
    GameObject* fx = GameObject::Create("Hit", canvas);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->Stop(); // it played on becoming active; start from nothing
    ps->Clear();
    EXPECT_FALSE(ps->IsPlaying());
    ps->burstCount = 12;
    ps->startLifetime = {0.5f, 0.5f};
    ps->startSpeed = {100, 100};
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 12);
    engine->RunFrames(10);
    EXPECT_EQ(ps->ParticleCount(), 12);
    Capture();
    int lit = 0;
    for (int y = 540; y < 740; ++y)
        for (int x = 260; x < 460; ++x)
            lit += Rgb(At(x, y)) != kBlack;
    EXPECT_GT(lit, 50);
    engine->RunFrames(30); // past half a second, and past the one-second duration
    EXPECT_EQ(ps->ParticleCount(), 0);
    engine->RunFrames(30);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(RenderFixture, ParticleRateEmitsOverTimeUntilStopped)
{
    GameObject* fx = GameObject::Create("Sparks", canvas);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->Stop();
    ps->Clear();
    ps->looping = true;
    ps->burstCount = 0;
    ps->rateOverTime = 60;
    ps->startLifetime = {10, 10};
    ps->Play();
    engine->RunFrames(30);
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    engine->RunFrames(30);
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);
}

TEST_F(RenderFixture, StartColourReachesEveryEmitterBelowTheEffect)
{
    GameObject* effect = GameObject::Create("Effect", canvas);
    auto* a = effect->AddComponent<ParticleSystem>();
    GameObject* child = GameObject::Create("Ring", effect);
    auto* b = child->AddComponent<ParticleSystem>();
    GameObject* hidden = GameObject::Create("Hidden", child);
    hidden->SetActive(false);
    auto* c = hidden->AddComponent<ParticleSystem>();
    auto* other = GameObject::Create("Other", canvas)->AddComponent<ParticleSystem>();
    const Color red(1, 0, 0, 1);
    ParticleSystem::SetStartColorInChildren(effect, red);
    EXPECT_EQ(a->startColor, red);
    EXPECT_EQ(b->startColor, red);
    EXPECT_EQ(c->startColor, red);
    EXPECT_EQ(other->startColor, Color(1, 1, 1, 1));
    ParticleSystem::SetStartColorInChildren(nullptr, red); // harmless
}

TEST_F(RenderFixture, ScreenshotIsSavedAfterItsFrame)
{
    ScratchDir dir;
    AddImage("Red", {0, 0}, {100, 100}, Color(1, 0, 0, 1));
    host->GetRenderer().RequestScreenshot(3, dir / "shot.png");
    engine->RunFrames(2);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    engine->Frame();
    ASSERT_TRUE(std::filesystem::exists(dir / "shot.png"));
    EXPECT_EQ(host->GetRenderer().PendingScreenshots(), 0u);
    SDL_Surface* s = IMG_Load((dir / "shot.png").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 720);
    EXPECT_EQ(s->h, 1280);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    const auto* p = static_cast<const uint32_t*>(argb->pixels);
    EXPECT_EQ(p[640 * (argb->pitch / 4) + 360] & 0xFFFFFFu, kRed);
    EXPECT_EQ(p[100 * (argb->pitch / 4) + 100] & 0xFFFFFFu, kBlack);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
}

} // namespace bb::test
