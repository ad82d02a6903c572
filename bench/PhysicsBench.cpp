// Physics stepping cost: the engine's components (transform sync, contact recording and event
// dispatch, the rest of the frame loop) against raw Box2D stepping the same bodies in the same
// process. The scene is the demo's: a box with a trigger band across it and N circle bodies
// (continuous collision, the smallest mass, as the game's balls) dropped from a grid so that they
// fall through the band, pile up and settle. Each iteration builds both worlds untimed and then
// times kSteps steps of each; "ratio" is engine time over raw time.

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace bb;
using Clock = std::chrono::steady_clock;

constexpr int kSteps = 240; // four seconds: falling, piling up, settling
constexpr float kRadius = 0.2f;
constexpr float kSpacing = 0.5f;

struct Layout {
    int columns;
    int rows;
    float width;  // inside of the box
    float height; // walls
    Vector2 Ball(int i) const
    {
        const int c = i % columns, r = i / columns;
        return {(static_cast<float>(c) - static_cast<float>(columns - 1) / 2) * kSpacing + (r % 2 ? 0.1f : -0.1f),
                2.0f + static_cast<float>(r) * kSpacing};
    }
};

Layout MakeLayout(int count)
{
    const int columns = count <= 200 ? 20 : 40;
    const int rows = (count + columns - 1) / columns;
    return {columns, rows, static_cast<float>(columns) * kSpacing + 1.0f, 4.0f + static_cast<float>(rows) * kSpacing};
}

struct Wall {
    Vector2 center, size;
    bool trigger;
};

std::vector<Wall> Walls(const Layout& l)
{
    return {{{0, -0.25f}, {l.width + 1, 0.5f}, false},
            {{-l.width / 2 - 0.25f, l.height / 2}, {0.5f, l.height}, false},
            {{l.width / 2 + 0.25f, l.height / 2}, {0.5f, l.height}, false},
            {{0, 1.2f}, {l.width, 0.4f}, true}};
}

// The engine side: a parent node like the game's field, static colliders and ball objects.
struct EngineScene {
    std::unique_ptr<Engine> engine;
    explicit EngineScene(int count)
    {
        engine = std::make_unique<Engine>();
        const Layout l = MakeLayout(count);
        GameObject* field = GameObject::Create("Field");
        for (const Wall& w : Walls(l)) {
            GameObject* o = GameObject::Create("Wall", field);
            o->SetLocalPosition({w.center.x, w.center.y, 0});
            auto* box = o->AddComponent<BoxCollider2D>();
            box->SetSize(w.size);
            box->SetTrigger(w.trigger);
        }
        for (int i = 0; i < count; ++i) {
            GameObject* ball = GameObject::Create("Ball", field);
            const Vector2 p = l.Ball(i);
            ball->SetLocalPosition({p.x, p.y, 0});
            ball->AddComponent<CircleCollider2D>()->SetRadius(kRadius);
            auto* body = ball->AddComponent<Rigidbody2D>();
            body->SetMass(0);
            body->SetAngularDrag(0);
            body->SetCollisionDetection(CollisionDetectionMode2D::Continuous);
        }
    }
    void Step() { engine->Frame(); }
};

// The same bodies straight in Box2D, created in the same order with the same settings.
struct RawScene {
    b2World world{b2Vec2(0.0f, -9.81f)};
    explicit RawScene(int count)
    {
        const Layout l = MakeLayout(count);
        for (const Wall& w : Walls(l)) {
            b2BodyDef def;
            def.position.Set(w.center.x, w.center.y);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape shape;
            shape.SetAsBox(w.size.x / 2, w.size.y / 2);
            b2FixtureDef f;
            f.shape = &shape;
            f.friction = 0.4f;
            f.isSensor = w.trigger;
            body->CreateFixture(&f);
        }
        for (int i = 0; i < count; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            const Vector2 p = l.Ball(i);
            def.position.Set(p.x, p.y);
            def.bullet = true;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape shape;
            shape.m_radius = kRadius;
            b2FixtureDef f;
            f.shape = &shape;
            f.density = 1.0f;
            f.friction = 0.4f;
            body->CreateFixture(&f);
            b2MassData m;
            body->GetMassData(&m);
            m.I *= Rigidbody2D::kMinMass / m.mass;
            m.mass = Rigidbody2D::kMinMass;
            body->SetMassData(&m);
        }
    }
    void Step() { world.Step(1.0f / 60.0f, 8, 3); }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template<typename Scene>
double TimeSteps(Scene& scene)
{
    const auto start = Clock::now();
    for (int i = 0; i < kSteps; ++i)
        scene.Step();
    return Seconds(Clock::now() - start);
}

// Both worlds every iteration, so that machine noise hits both alike.
void BM_PhysicsEngineVsRaw(benchmark::State& state)
{
    Log::SetQuiet(true);
    const int count = static_cast<int>(state.range(0));
    double engineTotal = 0, rawTotal = 0;
    for (auto _ : state) {
        double engineTime, rawTime;
        {
            auto raw = std::make_unique<RawScene>(count);
            rawTime = TimeSteps(*raw);
            benchmark::DoNotOptimize(raw->world.GetBodyCount());
        }
        {
            EngineScene scene(count);
            engineTime = TimeSteps(scene);
            benchmark::DoNotOptimize(scene.engine->GetScene().GetPhysics().GetBodyCount());
        }
        engineTotal += engineTime;
        rawTotal += rawTime;
        state.SetIterationTime(engineTime); // one iteration is one whole drop of kSteps steps
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_ms_per_step"] = engineTotal / iterations / kSteps * 1e3;
    state.counters["raw_ms_per_step"] = rawTotal / iterations / kSteps * 1e3;
    state.counters["ratio"] = rawTotal > 0 ? engineTotal / rawTotal : 0;
    Log::SetQuiet(false);
}
// A drop of 200 continuous bodies takes under a second of raw Box2D (bullet pairs in a settling
// pile are Box2D 2.4's expensive case); a fixed iteration count keeps the run short. Larger piles
// grow far faster than their body count (1000 bodies: about 1.7 s a step, nine minutes a run), so
// they are left out of `make bench`.
BENCHMARK(BM_PhysicsEngineVsRaw)->Arg(200)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
