// The game's own cost.
//
// BM_GameFrameVsRaw/N: one whole frame of the running game (input, routines, the physics step
// with its contact and trigger events, every component's per-frame work) with N balls in flight,
// against raw Box2D stepping the same bodies. The game is the main scene, started and played up
// to a full lane (the opening balls lie in the funnel and the lane, as when shooting begins);
// then N balls from the reserve are put in flight over the field with launch-like velocities.
// The raw world is a copy of the game's Box2D world at that moment: every body with its pose,
// velocity, gravity scale, mass, bullet flag and sleep state, every fixture with its shape,
// material and sensor flag, and the scene's collision matrix as filter bits. Each iteration
// builds both untimed and then times kFrames frames of each; "ratio" is game time over raw time.
//
// BM_GameFrameVsMirroredRaw/N: the same game frames against a raw Box2D world kept equal to the
// game's (MirrorWorld). The copy made once above drifts away from the game within the two
// seconds: the game bounces balls off the board, collects them into the funnel (at 1,000 balls a
// pile of some 200 balls and 570 touching contacts forms there) and removes lost ones, while the
// copy's balls fly on; its ratio then also holds Box2D's work on that pile. The mirror instead
// takes every edit the game makes to its world before each step, so both step the same bodies
// in the same states with the same contacts, and the ratio is what the game adds to Box2D.
//
// Both are timed in CPU time of the thread (see ThreadSeconds). box2d_ratio and around_ms_per_frame
// split the game's time by Box2D's own step profile, which is wall time: on a busy machine the
// split is rough, the ratio is not.
//
// BM_AutoplayRealTime: a whole headless autoplay run through the launcher (the same path as
// `bounceback --headless --autoplay --frames F`), reported as game seconds per wall second.

#include "app/LaunchOptions.h"
#include "app/Launcher.h"
#include "gameplay/Ball.h"
#include "gameplay/BallsPool.h"
#include "gameplay/GameComponents.h"
#include "gameplay/LayerManager.h"
#include "gameplay/UIGame.h"
#include "common/SingletonRegistry.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Files.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/EventSystem.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace {

using namespace bb;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 120;         // two seconds of flight: most balls are still up at the end
constexpr int kWarmupLimit = 1200;   // frames allowed for the lane to fill
constexpr uint64_t kSeed = 7;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of this thread: the game and the raw world are timed alike, and on a machine whose
// cores are all busy the time other processes hold this core counts for neither (wall time
// would charge it to whichever side was running).
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A fresh data folder per run, removed afterwards.
class BenchDir {
public:
    BenchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bb-gamebench-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~BenchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// The running game with `flying` balls in the air.
class GameWorld {
public:
    explicit GameWorld(int flying)
    {
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
        Files::SetDataDir(mDir.Path());
        Random::Seed(kSeed);
        mEngine = std::make_unique<Engine>();
        RegisterEngineComponents();
        RegisterGameComponents();
        if (!mEngine->LoadScene("MainScene"))
            return;
        // Through the scene's first screen (the home screen's play control, pressed through the
        // event path) to a game whose lane has filled. The guide is left untouched, so no ball is
        // shot and the game adds no bodies of its own while it is timed.
        uint64_t nextPress = 0;
        for (int i = 0; i < kWarmupLimit; ++i) {
            mEngine->Frame();
            UIGame* game = UIGame::Current();
            const bool shown = game && game->GetGameObject()->ActiveInHierarchy();
            if (shown && static_cast<int>(game->mBalls.size()) >= UIGame::kLaneFull) {
                mGame = game;
                break;
            }
            if (!shown && Time::FrameCount() >= nextPress)
                if (GameObject* play = EventSystem::FindControlByAction("UIHome.ShowGame")) {
                    EventSystem::QueueClick(mEngine->GetInput(), play);
                    nextPress = Time::FrameCount() + 60;
                }
        }
        if (!mGame)
            return;
        Launch(flying);
        mEngine->Frame(); // bodies take their new poses
    }
    ~GameWorld()
    {
        mEngine.reset();
        SingletonRegistry::ResetForTests();
        PreferenceStore::CloseShared();
    }
    bool Ok() const { return mGame != nullptr; }
    PhysicsWorld& Physics() { return mEngine->GetScene().GetPhysics(); }
    void Frame() { mEngine->Frame(); }
    int Flying() const
    {
        int n = 0;
        for (const Ref<Ball>& b : mGame->mFlyBalls)
            n += b ? 1 : 0;
        return n;
    }

private:
    // Balls from the reserve, over the open field, each with a launch of the default tables
    // (30 to 60 degrees, 1.5 to 5 units a second), leftwards or rightwards.
    void Launch(int count)
    {
        BallsPool* pool = mGame->mBallsPool ? mGame->mBallsPool.Get() : BallsPool::Instance();
        if (!pool)
            return;
        const int fly = LayerManager::Instance()->LayerFlyBall;
        for (const Ref<Ball>& ref : pool->ReleaseBalls(count, 1 + Random::Range(3))) {
            Ball* ball = ref.Get();
            if (!ball)
                continue;
            ball->GetGameObject()->SetWorldPosition({Random::Range(-3.2f, 3.2f), Random::Range(-3.5f, 1.5f), 0});
            ball->ActivePhysics();
            if (Rigidbody2D* body = ball->GetBody())
                body->SetCollisionDetection(CollisionDetectionMode2D::Continuous); // as a ball in flight
            ball->GetGameObject()->SetLayer(fly);
            ball->OpenTrail();
            const float angle = Random::Range(30.0f, 60.0f) + (Random::Value() < 0.5f ? 0.0f : 90.0f);
            ball->SetBodyVelocity(UIGame::GetVelocity(angle, Random::Range(1.5f, 5.0f)));
            mGame->AddNewBall(ball);
        }
    }

    BenchDir mDir;
    std::unique_ptr<Engine> mEngine;
    UIGame* mGame = nullptr;
};

b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }

// The scene's collision matrix as Box2D's own filter: category = the layer's bit, mask = the
// layers it collides with.
b2Filter FilterOf(const b2Fixture& f, PhysicsWorld& physics)
{
    b2Filter filter;
    auto* collider = reinterpret_cast<Collider2D*>(const_cast<b2Fixture&>(f).GetUserData().pointer);
    const int layer = collider ? collider->GetGameObject()->GetLayer() : 0;
    if (layer < 0 || layer > 15)
        return filter; // Box2D's filter has 16 bits; the game's layers are all below 16
    filter.categoryBits = static_cast<uint16_t>(1u << layer);
    uint16_t mask = 0;
    for (int other = 0; other < 16; ++other)
        if (physics.GetLayerCollision(layer, other))
            mask = static_cast<uint16_t>(mask | (1u << other));
    filter.maskBits = mask;
    return filter;
}

// `from`'s fixtures (shape, material, sensor flag, filter) on `to`, and its mass.
void CopyFixtures(const b2Body& from, b2Body& to, PhysicsWorld& physics)
{
    for (const b2Fixture* f = from.GetFixtureList(); f; f = f->GetNext()) {
        b2FixtureDef fd;
        fd.shape = f->GetShape();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.restitutionThreshold = f->GetRestitutionThreshold();
        fd.isSensor = f->IsSensor();
        fd.filter = FilterOf(*f, physics);
        to.CreateFixture(&fd);
    }
    if (from.GetType() == b2_dynamicBody) {
        b2MassData mass;
        from.GetMassData(&mass);
        to.SetMassData(&mass);
    }
}

// A body of `world` with `from`'s pose, velocity, flags, fixtures and mass.
b2Body* CopyBody(const b2Body& from, b2World& world, PhysicsWorld& physics)
{
    b2BodyDef def;
    def.type = from.GetType();
    def.position = from.GetPosition();
    def.angle = from.GetAngle();
    def.linearVelocity = from.GetLinearVelocity();
    def.angularVelocity = from.GetAngularVelocity();
    def.linearDamping = from.GetLinearDamping();
    def.angularDamping = from.GetAngularDamping();
    def.allowSleep = from.IsSleepingAllowed();
    def.awake = from.IsAwake();
    def.fixedRotation = from.IsFixedRotation();
    def.bullet = from.IsBullet();
    def.enabled = from.IsEnabled();
    def.gravityScale = from.GetGravityScale();
    b2Body* body = world.CreateBody(&def);
    CopyFixtures(from, *body, physics);
    return body;
}

// The game's bodies, oldest first (Box2D lists them newest first), as the game created them.
std::vector<b2Body*> BodiesOldestFirst(b2World& world)
{
    std::vector<b2Body*> bodies;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        bodies.push_back(b);
    return {bodies.rbegin(), bodies.rend()};
}

constexpr float kStep = 1.0f / 60.0f;
constexpr int kVelocityIterations = 8; // the game's own
constexpr int kPositionIterations = 3;

// The same bodies straight in Box2D.
class RawWorld {
public:
    explicit RawWorld(PhysicsWorld& physics) : mWorld(ToB2(physics.GetGravity()))
    {
        for (b2Body* b : BodiesOldestFirst(physics.GetB2World()))
            CopyBody(*b, mWorld, physics);
    }
    void Step() { mWorld.Step(kStep, kVelocityIterations, kPositionIterations); }
    int BodyCount() const { return mWorld.GetBodyCount(); }
    int ContactCount() const { return mWorld.GetContactCount(); }
    int BulletCount() const
    {
        int n = 0;
        for (const b2Body* b = mWorld.GetBodyList(); b; b = b->GetNext())
            n += b->IsBullet() ? 1 : 0;
        return n;
    }

private:
    b2World mWorld;
};

// A raw Box2D world kept equal to the game's: before each of its steps (Sync) every body of the
// game's world is matched in it. A body the game created is created, one it destroyed is
// destroyed; every other takes the game's type, enabled and awake state, pose, velocities,
// bullet flag, gravity scale and mass, and its fixtures are made again when the game's changed
// (a collider reshaped, made a trigger or moved to another layer). Bodies Box2D left as they were
// are not touched, so the world keeps its contacts, their cached impulses and its broad-phase
// tree from step to step, as the game's does; a body the game moved by hand is moved here too.
// So each raw step starts from the state the game's step starts from, and what it costs is what
// Box2D costs for the world the game really has at that moment, pile in the funnel and all.
class MirrorWorld {
public:
    explicit MirrorWorld(PhysicsWorld& physics) : mPhysics(physics), mWorld(ToB2(physics.GetGravity())) { Sync(); }

    void Sync()
    {
        ++mGeneration;
        for (b2Body* from : BodiesOldestFirst(mPhysics.GetB2World())) {
            auto [it, added] = mBodies.try_emplace(from);
            Mirror& m = it->second;
            m.generation = mGeneration;
            if (added || m.body->GetType() != from->GetType()) {
                // A new body, or one whose type changed (Box2D's SetType would keep a kinematic
                // body's mass and velocity rules in a half-changed state): made again.
                if (m.body)
                    mWorld.DestroyBody(m.body);
                m.body = CopyBody(*from, mWorld, mPhysics);
                m.fixtures = FixturesOf(*from);
                continue;
            }
            Match(*from, m);
        }
        for (auto it = mBodies.begin(); it != mBodies.end();) {
            if (it->second.generation != mGeneration) {
                mWorld.DestroyBody(it->second.body);
                it = mBodies.erase(it);
            } else {
                ++it;
            }
        }
    }
    void Step() { mWorld.Step(kStep, kVelocityIterations, kPositionIterations); }
    int BodyCount() const { return mWorld.GetBodyCount(); }
    int ContactCount() const { return mWorld.GetContactCount(); }

private:
    // What the game's fixtures were when they were copied: a change to any means copying again.
    struct FixtureKey {
        const b2Fixture* fixture;
        uint16_t layer;
        bool sensor;
        float radius;
        bool operator==(const FixtureKey&) const = default;
    };
    struct Mirror {
        b2Body* body = nullptr;
        std::vector<FixtureKey> fixtures;
        uint64_t generation = 0;
    };

    static std::vector<FixtureKey> FixturesOf(const b2Body& body)
    {
        std::vector<FixtureKey> keys;
        for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
            keys.push_back({f, f->GetFilterData().categoryBits, f->IsSensor(), f->GetShape()->m_radius});
        return keys;
    }

    void Match(b2Body& from, Mirror& m)
    {
        b2Body& to = *m.body;
        if (std::vector<FixtureKey> now = FixturesOf(from); now != m.fixtures) {
            while (b2Fixture* f = to.GetFixtureList())
                to.DestroyFixture(f);
            CopyFixtures(from, to, mPhysics);
            m.fixtures = std::move(now);
        }
        if (to.IsEnabled() != from.IsEnabled())
            to.SetEnabled(from.IsEnabled());
        if (to.IsBullet() != from.IsBullet())
            to.SetBullet(from.IsBullet());
        if (to.GetGravityScale() != from.GetGravityScale())
            to.SetGravityScale(from.GetGravityScale());
        if (to.GetMass() != from.GetMass()) {
            b2MassData mass;
            from.GetMassData(&mass);
            to.SetMassData(&mass);
        }
        const b2Vec2 p = from.GetPosition();
        const b2Vec2 q = to.GetPosition();
        if (p.x != q.x || p.y != q.y || from.GetAngle() != to.GetAngle())
            to.SetTransform(p, from.GetAngle());
        // Velocities first: setting one wakes the body, which the awake state then settles.
        const b2Vec2 v = from.GetLinearVelocity();
        const b2Vec2 w = to.GetLinearVelocity();
        if (v.x != w.x || v.y != w.y)
            to.SetLinearVelocity(v);
        if (from.GetAngularVelocity() != to.GetAngularVelocity())
            to.SetAngularVelocity(from.GetAngularVelocity());
        if (to.IsAwake() != from.IsAwake())
            to.SetAwake(from.IsAwake());
    }

    PhysicsWorld& mPhysics;
    b2World mWorld;
    std::unordered_map<const b2Body*, Mirror> mBodies;
    uint64_t mGeneration = 0;
};

// Out of line, so that a profiler can take just the timed frames (callgrind --toggle-collect).
// `contacts` adds up the world's contact count after each step: the two worlds part as the game
// plays (see BM_GameFrameVsRaw), and the counts show how far.
[[gnu::noinline]] double TimeFrames(RawWorld& raw, double& contacts)
{
    const double start = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i) {
        raw.Step();
        contacts += raw.ContactCount();
    }
    return ThreadSeconds() - start;
}

// Also adds up the time Box2D itself took inside the game's steps (its own step profile), which
// splits the game's cost into Box2D work and everything around it.
[[gnu::noinline]] double TimeFrames(GameWorld& game, double& box2dSeconds, double& contacts)
{
    const double start = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i) {
        game.Frame();
        box2dSeconds += game.Physics().GetB2World().GetProfile().step * 1e-3;
        contacts += game.Physics().GetB2World().GetContactCount();
    }
    return ThreadSeconds() - start;
}

// The figures both frame benchmarks report from their totals (seconds over every iteration):
// the game's frame and the raw step, their ratio, Box2D's own work in the game's world against
// the raw world (the game's world changes as it plays: lost balls pile up, collected ones drop
// back into the funnel), and what the engine and the game spend around the step per frame.
void SetFrameCounters(benchmark::State& state, double gameTotal, double rawTotal, double box2dTotal)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["game_ms_per_frame"] = gameTotal / iterations / kFrames * 1e3;
    state.counters["raw_ms_per_step"] = rawTotal / iterations / kFrames * 1e3;
    state.counters["ratio"] = rawTotal > 0 ? gameTotal / rawTotal : 0;
    state.counters["box2d_ratio"] = rawTotal > 0 ? box2dTotal / rawTotal : 0;
    state.counters["around_ms_per_frame"] = (gameTotal - box2dTotal) / iterations / kFrames * 1e3;
}

void BM_GameFrameVsRaw(benchmark::State& state)
{
    Log::SetQuiet(true);
    const int flying = static_cast<int>(state.range(0));
    double gameTotal = 0, rawTotal = 0, box2dTotal = 0, gameContacts = 0, rawContacts = 0;
    int bodies = 0, bullets = 0, flyingAtEnd = 0;
    for (auto _ : state) {
        GameWorld game(flying);
        if (!game.Ok()) {
            state.SkipWithError("the main scene did not start a game");
            break;
        }
        RawWorld raw(game.Physics());
        bodies = raw.BodyCount();
        bullets = raw.BulletCount();

        const double rawTime = TimeFrames(raw, rawContacts);
        const double gameTime = TimeFrames(game, box2dTotal, gameContacts);
        flyingAtEnd = game.Flying();

        gameTotal += gameTime;
        rawTotal += rawTime;
        state.SetIterationTime(gameTime);
    }
    SetFrameCounters(state, gameTotal, rawTotal, box2dTotal);
    const double iterations = static_cast<double>(state.iterations());
    // Box2D contacts per step in each world, on average over the timed frames: with 1,000 balls
    // the game's world ends up with about three times the raw copy's (the funnel's pile), and
    // Box2D's work on them is in box2d_ratio.
    state.counters["game_contacts"] = gameContacts / iterations / kFrames;
    state.counters["raw_contacts"] = rawContacts / iterations / kFrames;
    state.counters["bodies"] = bodies;
    state.counters["bullets"] = bullets;
    state.counters["flying_at_end"] = flyingAtEnd;
    Log::SetQuiet(false);
}
BENCHMARK(BM_GameFrameVsRaw)->Arg(50)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameVsRaw)->Arg(200)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameVsRaw)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each frame the mirror is brought to the game's state (untimed), then one raw step and one game
// frame are timed, both from that state. Which of the two runs first alternates from frame to
// frame, so that neither always finds the caches as the other left them.
void BM_GameFrameVsMirroredRaw(benchmark::State& state)
{
    Log::SetQuiet(true);
    const int flying = static_cast<int>(state.range(0));
    double gameTotal = 0, rawTotal = 0, box2dTotal = 0, gameContacts = 0, rawContacts = 0;
    for (auto _ : state) {
        GameWorld game(flying);
        if (!game.Ok()) {
            state.SkipWithError("the main scene did not start a game");
            break;
        }
        MirrorWorld mirror(game.Physics());
        mirror.Step(); // its contacts, as the game's world has them
        double gameTime = 0;
        for (int i = 0; i < kFrames; ++i) {
            mirror.Sync();
            auto stepRaw = [&] {
                const double start = ThreadSeconds();
                mirror.Step();
                rawTotal += ThreadSeconds() - start;
                rawContacts += mirror.ContactCount();
            };
            if (i % 2 == 0)
                stepRaw();
            const double start = ThreadSeconds();
            game.Frame();
            gameTime += ThreadSeconds() - start;
            box2dTotal += game.Physics().GetB2World().GetProfile().step * 1e-3;
            gameContacts += game.Physics().GetB2World().GetContactCount();
            if (i % 2 == 1)
                stepRaw();
        }
        gameTotal += gameTime;
        state.SetIterationTime(gameTime);
    }
    SetFrameCounters(state, gameTotal, rawTotal, box2dTotal);
    const double iterations = static_cast<double>(state.iterations());
    // Equal, or nearly: the two worlds hold the same bodies in the same states at every step.
    state.counters["game_contacts"] = gameContacts / iterations / kFrames;
    state.counters["raw_contacts"] = rawContacts / iterations / kFrames;
    Log::SetQuiet(false);
}
BENCHMARK(BM_GameFrameVsMirroredRaw)->Arg(200)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFrameVsMirroredRaw)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AutoplayRealTime(benchmark::State& state)
{
    const uint64_t frames = static_cast<uint64_t>(state.range(0));
    double wall = 0;
    int runs = 0;
    for (auto _ : state) {
        BenchDir dir;
        LaunchOptions options;
        options.headless = true;
        options.autoplay = true;
        options.frames = frames;
        options.seed = 1 + static_cast<uint64_t>(runs);
        options.dataDir = dir.Path();
        options.logLevel = "error";
        Log::SetQuiet(true);
        SingletonRegistry::ResetForTests(); // each run starts as a fresh process would
        PreferenceStore::CloseShared();
        const auto start = Clock::now();
        const int result = Launcher::Run(options);
        const double seconds = Seconds(Clock::now() - start);
        Log::SetQuiet(false);
        if (result != 0) {
            state.SkipWithError("the autoplay run failed");
            break;
        }
        wall += seconds;
        runs += 1;
        state.SetIterationTime(seconds);
    }
    const double gameSeconds = static_cast<double>(frames) * runs / 60.0;
    state.counters["game_s_per_wall_s"] = wall > 0 ? gameSeconds / wall : 0;
    state.counters["us_per_frame"] = runs > 0 ? wall / (static_cast<double>(frames) * runs) * 1e6 : 0;
}
// Ten minutes of game time per run, from three seeds.
BENCHMARK(BM_AutoplayRealTime)->Arg(36000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
