// Cost of drawing a frame in the software renderer (headless screenshots, and the fallback when a
// phone or desktop has no GPU), as a share of the 16.7 ms frame budget:
//   - the gallery scene with 150 moving balls, each with its trail (target: under 25 %);
//   - an unchanged UI screen of labels, buttons and panels, whose text is cached;
//   - the baseline measured in the same run: a frame with only the full-screen background.
// Only Renderer::Render is timed, in CPU time of the thread (other processes on a busy machine
// then inflate the figures less); the engine frames that move the balls run outside the clock.
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Text.h"
#include "engine/TextCache.h"
#include "engine/TrailRenderer.h"
#include "engine/WindowHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace bb;

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stage {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowHost> host;
    explicit Stage(const char* scene)
    {
        Log::SetPrintLevel(LogLevel::Warn);
        engine = std::make_unique<Engine>();
        host = WindowHost::Open(*engine, {.mode = WindowHost::Mode::Headless});
        if (scene)
            engine->LoadScene(scene);
    }
};

// Times Render() for every iteration; `between` runs outside the clock before each one.
template<typename Between>
void TimeRenders(benchmark::State& state, Renderer& renderer, Between&& between)
{
    double total = 0;
    for (auto _ : state) {
        between();
        const double t0 = ThreadSeconds();
        renderer.Render();
        const double s = ThreadSeconds() - t0;
        state.SetIterationTime(s);
        total += s;
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = mean * 1e3;
    state.counters["budget_pct"] = 100.0 * mean / kFrameBudgetSeconds;
    const RenderStats& stats = renderer.LastStats();
    state.counters["items"] = stats.items;
    state.counters["batches"] = stats.batches;
    state.counters["copies"] = stats.copies;
}

void BM_BackgroundOnly(benchmark::State& state)
{
    Stage stage(nullptr);
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<Camera>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* bg = GameObject::Create("Background", canvas);
    bg->GetRectData().sizeDelta = {720, 1280};
    bg->AddComponent<Image>()->SetSprite(Sprites::Load("Textures/BgGame"));
    TimeRenders(state, stage.host->GetRenderer(), [] {});
}
BENCHMARK(BM_BackgroundOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_GalleryWith150TrailedBalls(benchmark::State& state)
{
    Stage stage("Gallery");
    Scene& scene = stage.engine->GetScene();
    GameObject* parent = scene.Find("Canvas/Drawables/Trails");
    if (!parent) {
        state.SkipWithError("the gallery scene has no Canvas/Drawables/Trails");
        return;
    }
    const auto& skins = Sprites::LoadSheet("Textures/Ball_01");
    struct Mover {
        GameObject* node;
        float phase, speed, cx, cy;
    };
    std::vector<Mover> movers;
    for (int i = 0; i < 150; ++i) {
        GameObject* ball = GameObject::Create("Ball", parent);
        auto* trail = ball->AddComponent<TrailRenderer>();
        trail->time = 0.35f;
        trail->startWidth = 40;
        trail->startColor = Color(1, 0.4f, 0.1f, 1);
        trail->SetSortingLayerName("Ball");
        auto* face = ball->AddComponent<SpriteRenderer>();
        face->SetSortingLayerName("Ball");
        if (!skins.empty())
            face->SetSprite(skins[static_cast<size_t>(i) % skins.size()]);
        movers.push_back({ball, static_cast<float>(i) * 0.37f, 1.5f + static_cast<float>(i % 7) * 0.3f,
                          -250.0f + static_cast<float>(i % 10) * 55.0f, -400.0f + static_cast<float>(i / 10) * 60.0f});
    }
    // Flying balls: each circles its own centre, about 7 UI units a frame.
    double t = 0;
    auto step = [&] {
        t += 1.0 / 60.0;
        for (const Mover& m : movers) {
            const float a = m.phase + m.speed * static_cast<float>(t);
            m.node->SetLocalPosition({m.cx + 80 * std::cos(a), m.cy + 80 * std::sin(a), 0});
        }
        stage.engine->Frame();
    };
    for (int i = 0; i < 30; ++i)
        step(); // full-length trails before the clock starts
    TimeRenders(state, stage.host->GetRenderer(), step);
}
BENCHMARK(BM_GalleryWith150TrailedBalls)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UnchangedUiScreen(benchmark::State& state)
{
    Stage stage(nullptr);
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<Camera>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto node = [&](const char* name, GameObject* parent, Vector2 at, Vector2 size) {
        GameObject* n = GameObject::Create(name, parent);
        n->GetRectData().sizeDelta = size;
        n->SetAnchoredPosition(at);
        return n;
    };
    node("Background", canvas, {0, 0}, {720, 1280})->AddComponent<Image>()->SetSprite(Sprites::Load("Textures/BgHome"));
    GameObject* panel = node("Panel", canvas, {0, 0}, {620, 1000});
    auto* panelImage = panel->AddComponent<Image>();
    panelImage->SetSprite(Sprites::Load("Textures/Panel"));
    panelImage->type = Image::Type::Sliced;
    // A challenge list: ten rows of a slot, a title, a progress text and a bar.
    for (int i = 0; i < 10; ++i) {
        const float y = 420.0f - static_cast<float>(i) * 90.0f;
        auto* slot = node("Slot", panel, {0, y}, {560, 80})->AddComponent<Image>();
        slot->SetSprite(Sprites::Load("Textures/Slot"));
        slot->type = Image::Type::Sliced;
        auto* title = node("Title", panel, {-60, y + 12}, {400, 36})->AddComponent<Text>();
        title->text = "Bounce  any  ball  " + std::to_string((i + 1) * 10) + " times";
        title->fontSize = 24;
        title->bold = true;
        title->alignment = Text::Alignment::MiddleLeft;
        auto* progress = node("Progress", panel, {200, y - 16}, {120, 30})->AddComponent<Text>();
        progress->text = std::to_string(i * 3) + " / " + std::to_string((i + 1) * 10);
        progress->fontSize = 20;
        auto* bar = node("Bar", panel, {-60, y - 20}, {300, 12})->AddComponent<Image>();
        bar->SetSprite(Sprites::Load("Textures/ProgressFill"));
        bar->type = Image::Type::Filled;
        bar->fillMethod = Image::FillMethod::Horizontal;
        bar->SetFillAmount(static_cast<float>(i) / 10.0f);
    }
    auto* coins = node("Coins", canvas, {200, 580}, {200, 50})->AddComponent<Text>();
    coins->text = "1250";
    coins->fontSize = 40;
    coins->outline = true;
    Renderer& renderer = stage.host->GetRenderer();
    renderer.Render(); // the first frame renders the labels
    const uint64_t before = TextCache::RenderCount();
    TimeRenders(state, renderer, [] {});
    state.counters["labels_rendered_while_timed"] = static_cast<double>(TextCache::RenderCount() - before);
}
BENCHMARK(BM_UnchangedUiScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
