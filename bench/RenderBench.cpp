// Cost of drawing a frame in the software renderer (headless screenshots, and the fallback when a
// phone or desktop has no GPU), as a share of the 16.7 ms frame budget:
//   - the gallery scene with 150 moving balls, each with its trail (target: under 25 %);
//   - an unchanged UI screen of labels, buttons and panels, whose text is cached;
//   - the baseline measured in the same run: a frame with only the full-screen background;
//   - BM_BallsAndTrailsVsPlainSdl: the background, 150 ball sprites and their trails, drawn by
//     the renderer and, in the same run and frame for frame, by plain SDL calls into SDL's own
//     software renderer on a picture of the same size (the background and each face one
//     SDL_RenderCopyF from the same pixels, each trail one SDL_RenderGeometry of the same strip:
//     one quad per recorded point, widths and colours fading the same way). "ratio" is the
//     renderer's time over SDL's: the software renderer judged against what SDL itself would
//     take, on whatever machine runs it.
// Only the drawing is timed, in CPU time of the thread (other processes on a busy machine then
// inflate the figures less); the engine frames that move the balls run outside the clock.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/host/WindowHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"
#include "engine/render/TextCache.h"
#include "engine/render/TrailRenderer.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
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

// A ball in flight as the gallery and the game draw it: a trail and a face on the "Ball" layer.
// Each circles its own centre, about 7 UI units a frame.
struct FlyingBall {
    GameObject* node;
    TrailRenderer* trail;
    float phase, speed, cx, cy;
};

FlyingBall AddFlyingBall(GameObject* parent, int i, const std::shared_ptr<const Sprite>& skin)
{
    GameObject* ball = GameObject::Create("Ball", parent);
    auto* trail = ball->AddComponent<TrailRenderer>();
    trail->time = 0.35f;
    trail->startWidth = 40;
    trail->startColor = Color(1, 0.4f, 0.1f, 1);
    trail->SetSortingLayerName("Ball");
    auto* face = ball->AddComponent<SpriteRenderer>();
    face->SetSortingLayerName("Ball");
    if (skin)
        face->SetSprite(skin);
    return {ball, trail, static_cast<float>(i) * 0.37f, 1.5f + static_cast<float>(i % 7) * 0.3f,
            -250.0f + static_cast<float>(i % 10) * 55.0f, -400.0f + static_cast<float>(i / 10) * 60.0f};
}

void MoveFlyingBalls(const std::vector<FlyingBall>& balls, double t)
{
    for (const FlyingBall& b : balls) {
        const float a = b.phase + b.speed * static_cast<float>(t);
        b.node->SetLocalPosition({b.cx + 80 * std::cos(a), b.cy + 80 * std::sin(a), 0});
    }
}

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
    std::vector<FlyingBall> balls;
    for (int i = 0; i < 150; ++i)
        balls.push_back(AddFlyingBall(parent, i, skins.empty() ? nullptr : skins[static_cast<size_t>(i) % skins.size()]));
    double t = 0;
    auto step = [&] {
        t += 1.0 / 60.0;
        MoveFlyingBalls(balls, t);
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

// The same picture drawn with SDL alone: the background, then per ball its trail and its face.
// Trails are recorded as TrailRenderer records them (a point whenever the ball has moved
// `minVertexDistance`, kept for `time` seconds) and drawn as one quad per segment.
class PlainSdlScene {
public:
    struct Ball {
        const GameObject* node;
        const Sprite* face;
        const TrailRenderer* trail;
        std::vector<std::pair<Vector2, double>> points; // output pixels, game time
    };

    PlainSdlScene(const Sprite& background, std::vector<Ball> balls) : mBalls(std::move(balls))
    {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, Screen::kWidth, Screen::kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        mRenderer = mSurface ? SDL_CreateSoftwareRenderer(mSurface) : nullptr;
        if (!mRenderer)
            return;
        // Trails fade: their strips are blended, as the renderer blends them (SDL's default for
        // untextured geometry is no blending at all, which drew every trail opaque).
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
        mBackground = TextureOf(background);
        for (const Ball& b : mBalls)
            (void)TextureOf(*b.face);
    }
    ~PlainSdlScene()
    {
        for (auto& [texture, sdl] : mTextures)
            SDL_DestroyTexture(sdl);
        if (mRenderer)
            SDL_DestroyRenderer(mRenderer);
        if (mSurface)
            SDL_FreeSurface(mSurface);
    }
    PlainSdlScene(const PlainSdlScene&) = delete;
    PlainSdlScene& operator=(const PlainSdlScene&) = delete;
    bool Ok() const { return mRenderer && mBackground; }
    SDL_Surface* Picture() const { return mSurface; }

    // Where the engine's camera puts a world point: 100 pixels a unit, the origin at the centre.
    static Vector2 ToPixels(Vector3 world)
    {
        return {Screen::kWidth * 0.5f + world.x * Canvas::kUnitsPerWorldUnit,
                Screen::kHeight * 0.5f - world.y * Canvas::kUnitsPerWorldUnit};
    }

    // After each engine frame (outside the clock): the trails' points.
    void Record(double now)
    {
        for (Ball& b : mBalls) {
            const Vector2 p = ToPixels(b.node->GetWorldPosition());
            std::erase_if(b.points, [&](const auto& q) { return now - q.second > b.trail->time; });
            const Vector2 last = b.points.empty() ? Vector2{-1e9f, -1e9f} : b.points.back().first;
            if ((p - last).Length() >= b.trail->minVertexDistance)
                b.points.emplace_back(p, now);
        }
    }

    void Draw(double now)
    {
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
        SDL_RenderCopyF(mRenderer, mBackground, nullptr, nullptr);
        for (const Ball& b : mBalls) {
            DrawTrail(b, now);
            const Sprite& s = *b.face;
            const Vector2 at = ToPixels(b.node->GetWorldPosition());
            const SDL_Rect src{s.x, s.y, s.width, s.height};
            // On whole pixels, as the renderer hands its copies to SDL on every path (SDL's
            // software renderer would cut the fraction off, a graphics card rounds).
            const SDL_FRect dst{std::round(at.x - s.pivot.x * static_cast<float>(s.width)),
                                std::round(at.y - (1.0f - s.pivot.y) * static_cast<float>(s.height)),
                                static_cast<float>(s.width), static_cast<float>(s.height)};
            SDL_RenderCopyF(mRenderer, TextureOf(s), &src, &dst);
        }
    }

private:
    SDL_Texture* TextureOf(const Sprite& sprite)
    {
        Texture* texture = sprite.texture.get();
        if (!texture || !texture->Surface())
            return nullptr;
        SDL_Texture*& sdl = mTextures[texture];
        if (!sdl) {
            sdl = SDL_CreateTextureFromSurface(mRenderer, texture->Surface());
            SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
        }
        return sdl;
    }

    void DrawTrail(const Ball& b, double now)
    {
        const TrailRenderer& t = *b.trail;
        // Newest first: the ball itself, then its points back to the oldest.
        mPath.clear();
        mPath.emplace_back(ToPixels(b.node->GetWorldPosition()), now);
        for (auto it = b.points.rbegin(); it != b.points.rend(); ++it)
            mPath.push_back(*it);
        if (mPath.size() < 2)
            return;
        mVertices.clear();
        mIndices.clear();
        auto age = [&](size_t k) { return std::clamp(static_cast<float>((now - mPath[k].second) / t.time), 0.0f, 1.0f); };
        Vector2 normal{0, 1};
        std::vector<Vector2> edges(mPath.size() * 2);
        for (size_t k = 0; k < mPath.size(); ++k) {
            const Vector2 d = mPath[std::min(k + 1, mPath.size() - 1)].first - mPath[k == 0 ? 0 : k - 1].first;
            if (d.Length() > 1e-3f)
                normal = {-d.y / d.Length(), d.x / d.Length()};
            const float half = (t.startWidth + (t.endWidth - t.startWidth) * age(k)) * 0.5f;
            edges[2 * k] = mPath[k].first + normal * half;
            edges[2 * k + 1] = mPath[k].first - normal * half;
        }
        for (size_t k = 0; k + 1 < mPath.size(); ++k) {
            const float f = (age(k) + age(k + 1)) * 0.5f;
            const SDL_Color c{static_cast<Uint8>(255 * t.startColor.r), static_cast<Uint8>(255 * t.startColor.g),
                              static_cast<Uint8>(255 * t.startColor.b),
                              static_cast<Uint8>(255 * (t.startColor.a + (t.endColor.a - t.startColor.a) * f))};
            const int base = static_cast<int>(mVertices.size());
            for (size_t e = 2 * k; e < 2 * k + 4; ++e)
                mVertices.push_back({{edges[e].x, edges[e].y}, c, {0, 0}});
            for (int i : {0, 1, 3, 0, 3, 2})
                mIndices.push_back(base + i);
        }
        SDL_RenderGeometry(mRenderer, nullptr, mVertices.data(), static_cast<int>(mVertices.size()), mIndices.data(),
                           static_cast<int>(mIndices.size()));
    }

    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mBackground = nullptr;
    std::map<const Texture*, SDL_Texture*> mTextures;
    std::vector<Ball> mBalls;
    std::vector<std::pair<Vector2, double>> mPath;
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
};

void BM_BallsAndTrailsVsPlainSdl(benchmark::State& state)
{
    Stage stage(nullptr);
    GameObject* camera = GameObject::Create("Camera");
    camera->AddComponent<Camera>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* bg = GameObject::Create("Background", canvas);
    bg->GetRectData().sizeDelta = {static_cast<float>(Screen::kWidth), static_cast<float>(Screen::kHeight)};
    const auto background = Sprites::Load("Textures/BgGame");
    bg->AddComponent<Image>()->SetSprite(background);
    GameObject* parent = GameObject::Create("Balls", canvas);
    const auto& skins = Sprites::LoadSheet("Textures/Ball_01");
    if (skins.empty() || background->placeholder) {
        state.SkipWithError("the ball and background pictures are missing");
        return;
    }
    std::vector<FlyingBall> balls;
    std::vector<PlainSdlScene::Ball> plain;
    for (int i = 0; i < 150; ++i) {
        const auto& skin = skins[static_cast<size_t>(i) % skins.size()];
        balls.push_back(AddFlyingBall(parent, i, skin));
        plain.push_back({balls.back().node, skin.get(), balls.back().trail, {}});
    }
    PlainSdlScene sdl(*background, std::move(plain));
    if (!sdl.Ok()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    double t = 0;
    auto step = [&] {
        t += 1.0 / 60.0;
        MoveFlyingBalls(balls, t);
        stage.engine->Frame();
        sdl.Record(t);
    };
    for (int i = 0; i < 30; ++i)
        step(); // full-length trails before the clocks start
    Renderer& renderer = stage.host->GetRenderer();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        step();
        const double t0 = ThreadSeconds();
        renderer.Render();
        const double t1 = ThreadSeconds();
        sdl.Draw(t);
        const double t2 = ThreadSeconds();
        ours += t1 - t0;
        theirs += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = ours / n * 1e3;
    state.counters["sdl_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["budget_pct"] = 100.0 * ours / n / kFrameBudgetSeconds;

    // Both drew the same picture: the share of pixels that differ visibly (edges and blending
    // rounding differ a little). BB_RENDERBENCH_PICTURES=DIR saves both for a look.
    std::vector<uint32_t> mine;
    SDL_Surface* plainPicture = sdl.Picture();
    if (renderer.CaptureGameView(mine) && mine.size() == static_cast<size_t>(Screen::kWidth) * Screen::kHeight) {
        int apart = 0, apart16 = 0;
        for (int y = 0; y < Screen::kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(plainPicture->pixels) +
                                                                y * plainPicture->pitch);
            for (int x = 0; x < Screen::kWidth; ++x) {
                const uint32_t a = mine[static_cast<size_t>(y) * Screen::kWidth + static_cast<size_t>(x)], b = row[x];
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
                apart += worst > 48 ? 1 : 0;
                apart16 += worst > 16 ? 1 : 0;
            }
        }
        state.counters["pixels_apart_pct"] = 100.0 * apart / (static_cast<double>(Screen::kWidth) * Screen::kHeight);
        // The finer measure the window-against-headless comparison uses.
        state.counters["pixels_apart_16_pct"] = 100.0 * apart16 / (static_cast<double>(Screen::kWidth) * Screen::kHeight);
        if (const char* dir = std::getenv("BB_RENDERBENCH_PICTURES"); dir && *dir) {
            SDL_Surface* wrap = SDL_CreateRGBSurfaceWithFormatFrom(mine.data(), Screen::kWidth, Screen::kHeight, 32,
                                                                   Screen::kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
            IMG_SavePNG(wrap, (std::string(dir) + "/renderer.png").c_str());
            IMG_SavePNG(plainPicture, (std::string(dir) + "/plain-sdl.png").c_str());
            SDL_FreeSurface(wrap);
        }
    }
}
BENCHMARK(BM_BallsAndTrailsVsPlainSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
