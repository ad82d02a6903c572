/*
 * Walks the active scene tree into a list of canvases and world drawables, sorts it, and draws it
 * through a RenderContext that maps world units to output pixels. The frame path runs from the
 * engine's render phase through DrawScene, which sets up the view, has Collect fill the lists,
 * sorts, clears and draws. Drawing goes either to the SDL renderer given at construction or to a
 * picture in memory, which a streaming texture then copies into the window. Captures run the same
 * DrawScene at 720 x 1280 and read the pixels back. The item and canvas lists are shared by every
 * DrawScene call and refilled each time, so they describe only the latest draw.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"
#include "engine/render/CanvasGroup.h"
#include "engine/render/Drawable.h"
#include "engine/render/Graphic.h"
#include "engine/render/Image.h"
#include "engine/render/RectMask2D.h"
#include "engine/render/RenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace bb {

namespace {
// The renderer constructed last. The destructor clears it only if it still points at the one being
// destroyed, so a newer renderer stays reachable.
Renderer* gCurrent = nullptr;

// Clamps before scaling, so out-of-range colours cannot wrap around in the byte; 0.5 gives 127.5,
// which rounds to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }

// Narrows `clip` (x, y, width, height) to the box between two corners, with the right and bottom
// edges exclusive. A width of 0 or less means "no clip yet", so the box is then taken as it is.
// Example: {0, 0, 100, 50} with corners (20, 10) and (150, 40) becomes {20, 10, 80, 30}.
void Intersect(int* clip, int x0, int y0, int x1, int y1)
{
    if (clip[2] > 0) {
        x0 = std::max(x0, clip[0]);
        y0 = std::max(y0, clip[1]);
        x1 = std::min(x1, clip[0] + clip[2]);
        y1 = std::min(y1, clip[1] + clip[3]);
    }
    clip[0] = x0;
    clip[1] = y0;
    // An empty intersection still clips everything: keep a 1-pixel-wide box outside the view.
    if (x1 <= x0 || y1 <= y0) {
        // A width of 0 would read as "no clip" and show everything, so the width has to stay
        // positive. Narrowing this box further gives the same box again, so nested masks stay
        // empty.
        clip[0] = -10;
        clip[1] = -10;
        clip[2] = 1;
        clip[3] = 1;
        return;
    }
    clip[2] = x1 - x0;
    clip[3] = y1 - y0;
}
} // namespace

// mDeviceId is declared before mContext in the class, so the id is already registered when the
// context receives it. Keep that order of members.
Renderer::Renderer(Engine& engine, SDL_Renderer* renderer, int outputWidth, int outputHeight, Schedule schedule)
    : mEngine(&engine), mRenderer(renderer), mDeviceId(RenderDevice::Register(renderer)),
      mLetterbox(Letterbox::Fit(outputWidth, outputHeight)), mSchedule(schedule), mContext(renderer, mDeviceId)
{
    // The callback holds `this`, so the service must be removed before this object goes away; the
    // destructor does that.
    mService = engine.AddService(FramePhase::Render, [this] { OnRenderPhase(); });
    gCurrent = this;
    mItems.reserve(512);
}

Renderer::~Renderer()
{
    for (const Shot& s : mShots)
        Log::Warn("Renderer: screenshot of frame {} ({}) was not taken: the run ended at frame {}", s.frame, s.path,
                  Time::FrameCount());
    // The engine may already be gone. Only its address is compared until it is known to be the
    // current one.
    if (Engine::Exists() && &Engine::Current() == mEngine)
        mEngine->RemoveService(mService);
    if (gCurrent == this)
        gCurrent = nullptr;
    // The id is retired before the SDL renderer goes, so a texture that asks afterwards learns
    // that its renderer-side copy no longer exists.
    RenderDevice::Unregister(mDeviceId);
    if (mRenderer)
        SDL_DestroyRenderer(mRenderer); // frees every texture made with it, the capture target too
    // Set only when drawing into our own picture. mRenderer is then the software renderer on
    // mPicture, which is why it is destroyed above before the surface is freed below.
    if (mWindow)
        SDL_DestroyRenderer(mWindow); // and the streaming texture with it
    if (mPicture)
        SDL_FreeSurface(mPicture);
}

Renderer* Renderer::Current() { return gCurrent; }

void Renderer::SetOutputSize(int width, int height)
{
    mLetterbox = Letterbox::Fit(width, height);
    // Only the own-picture mode has anything to rebuild. A size of zero keeps the present picture,
    // since no surface can be made for it.
    if (mWindow && mPicture && (mPicture->w != width || mPicture->h != height) && width > 0 && height > 0)
        MakePicture(width, height); // on failure the old picture is kept, shown scaled to the window
}

bool Renderer::DrawInOwnPicture()
{
    if (mWindow)
        return true;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(mRenderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        Log::Warn("Renderer: the window has no size to draw at ({}); drawing through SDL", SDL_GetError());
        return false;
    }
    // Set before MakePicture, which creates the streaming texture on mWindow, and SwapDrawing,
    // which compares against it to avoid destroying the window's renderer. On failure it goes back
    // to null and mRenderer has not changed, so drawing through SDL carries on.
    mWindow = mRenderer;
    if (!MakePicture(width, height)) {
        mWindow = nullptr;
        return false;
    }
    return true;
}

// Makes the picture, its software renderer and the streaming texture before touching the ones in
// use. Each step yields null if the one before failed, so testing `stream` covers all three, and a
// failure leaves the current set in place.
bool Renderer::MakePicture(int width, int height)
{
    // The texture takes the window's own layout when that is 32-bit RGB (as on X and most
    // desktops): putting it into the window is then a plain copy. Alpha is never shown.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    // SDL's RGB888 is a 32-bit format with the colour channels where ARGB8888 has them, so the
    // picture's pixels fit either texture format unchanged.
    if (SDL_Window* window = SDL_RenderGetWindow(mWindow))
        if (SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888)
            format = SDL_PIXELFORMAT_RGB888;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* drawing = picture ? SDL_CreateSoftwareRenderer(picture) : nullptr;
    SDL_Texture* stream = drawing ? SDL_CreateTexture(mWindow, format, SDL_TEXTUREACCESS_STREAMING, width, height) : nullptr;
    if (!stream) {
        Log::Warn("Renderer: cannot make a {} x {} picture for the window: {}", width, height, SDL_GetError());
        // The renderer draws into the surface, so it is destroyed first.
        if (drawing)
            SDL_DestroyRenderer(drawing);
        if (picture)
            SDL_FreeSurface(picture);
        return false;
    }
    SDL_SetTextureBlendMode(stream, SDL_BLENDMODE_NONE);
    // The old texture belongs to the window's renderer, which lives on, so nothing else would free
    // it here.
    if (mStream)
        SDL_DestroyTexture(mStream);
    mStream = stream;
    SwapDrawing(drawing, picture);
    return true;
}

void Renderer::SwapDrawing(SDL_Renderer* renderer, SDL_Surface* picture)
{
    SDL_Renderer* oldRenderer = mRenderer;
    SDL_Surface* oldPicture = mPicture;
    // Retiring the old id and registering a new one is what makes textures notice the change:
    // their stored id is no longer alive, so they are made again for the new renderer.
    RenderDevice::Unregister(mDeviceId);
    mRenderer = renderer;
    mPicture = picture;
    mDeviceId = RenderDevice::Register(renderer);
    mContext.Retarget(renderer, mDeviceId);
    mContext.SetDirectTarget(picture);
    // On the first swap the old renderer is the window's own, which is still needed to show the
    // picture. Later swaps replace a software renderer, and that one must go before the surface it
    // draws into is freed.
    if (oldRenderer != mWindow) {
        SDL_DestroyRenderer(oldRenderer); // with its textures, the capture target among them
        mCaptureTarget = nullptr;
    }
    if (oldPicture)
        SDL_FreeSurface(oldPicture);
}

void Renderer::ShowPicture()
{
    SDL_RenderFlush(mRenderer); // what SDL has queued for the picture is drawn first
    // The null rectangle means the whole texture, so mStream and mPicture need the same size;
    // MakePicture creates them as a pair.
    SDL_UpdateTexture(mStream, nullptr, mPicture->pixels, mPicture->pitch);
    // Null rectangles stretch the texture over the whole window, which is how a picture of another
    // size still fills it.
    SDL_RenderCopy(mWindow, mStream, nullptr, nullptr);
}

void Renderer::Present()
{
    if (!mWindow) {
        SDL_RenderPresent(mRenderer);
        return;
    }
    ShowPicture();
    SDL_RenderPresent(mWindow);
}

bool Renderer::TakeFrameDrawn()
{
    // Reading clears the flag, so one drawn frame is reported once, however many times it was
    // drawn before the call.
    const bool drawn = mFrameDrawn;
    mFrameDrawn = false;
    return drawn;
}

void Renderer::RequestScreenshot(uint64_t frame, std::string path)
{
    // A frame count of 0 means no frame has run yet, so nothing can be late. A late request is
    // kept all the same, because OnRenderPhase takes every shot whose frame is at or below the
    // current one.
    if (frame <= Time::FrameCount() && Time::FrameCount() > 0)
        Log::Warn("Renderer: screenshot of frame {} requested at frame {}; taking it at the next frame", frame,
                  Time::FrameCount());
    mShots.push_back({frame, std::move(path)});
}

void Renderer::OnRenderPhase()
{
    const uint64_t frame = Time::FrameCount();
    for (size_t i = 0; i < mShots.size();) {
        // The index stays put after an erase, as the next shot has moved into its place. A shot
        // leaves the list whether or not saving it succeeded, so it is tried once.
        if (mShots[i].frame <= frame) {
            SaveGameView(mShots[i].path);
            mShots.erase(mShots.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Comes after the captures, so the regular draw at the output's own size is the last one and
    // sets what the output and LastStats hold.
    if (mSchedule == Schedule::EveryFrame && mNextFrameShown)
        Render();
    // Hiding lasts for one frame only: the host has to call SetNextFrameShown(false) again before
    // each frame it will not show.
    mNextFrameShown = true;
}

void Renderer::Render()
{
    DrawScene(mLetterbox);
    mFrameDrawn = true;
}

void Renderer::DrawScene(const Letterbox& view)
{
    const Camera* camera = Camera::Main();
    const Color background = camera ? camera->backgroundColor : Color(0, 0, 0, 1);
    const Vector3 centre = camera ? camera->GetGameObject()->GetWorldPosition() : Vector3{};
    const float size = camera ? camera->orthographicSize : 6.4f;

    const bool letterboxed = view.offsetX >= 1 || view.offsetY >= 1;
    // A clip rectangle left on the renderer would cut the background fill of the letterboxed view.
    SDL_RenderSetClipRect(mRenderer, nullptr);
    // Must come before Collect, which uses the context's ToOutput to place masks in output pixels.
    mContext.BeginFrame(centre.XY(), size, view);
    // Direct drawing writes into the picture's memory. While a texture is the render target, those
    // pixels would land in the wrong place.
    mContext.SetDirectActive(SDL_GetRenderTarget(mRenderer) == nullptr);
    mItems.clear();
    // Empties the lists but keeps their memory. Entries past mCanvasCount therefore stay empty and
    // NewCanvas can hand them out as they are.
    for (size_t i = 0; i < mCanvasCount; ++i)
        mCanvases[i].graphics.clear();
    mCanvasCount = 0;
    mSequence = 0;
    // The view itself clips: nothing spills into the letterbox bars.
    Walk root;
    Intersect(root.clip, static_cast<int>(std::lround(view.offsetX)), static_cast<int>(std::lround(view.offsetY)),
              static_cast<int>(std::lround(view.offsetX + Screen::kWidth * view.scale)),
              static_cast<int>(std::lround(view.offsetY + Screen::kHeight * view.scale)));
    // Without bars the output's edge does the clipping. A width of 0 also marks graphics as
    // unclipped, which the test for a covering background below depends on.
    if (!letterboxed)
        root.clip[2] = 0;
    // Roots are tested with ActiveInHierarchy; below them ActiveSelf is enough, because Collect
    // never descends into an inactive node.
    for (GameObject* node : mEngine->GetScene().GetRoots())
        if (node->ActiveInHierarchy())
            Collect(node, root);

    // Sequence numbers are unique within a frame, so the order is fully determined. Example:
    // orders 5, 0, 0 with sequences 0, 1, 2 in one layer draw as sequences 1, 2, 0.
    std::stable_sort(mItems.begin(), mItems.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer)
            return a.layer < b.layer;
        if (a.order != b.order)
            return a.order < b.order;
        return a.sequence < b.sequence;
    });

    // Clearing costs as much as drawing a background; skip it when one is about to cover it all.
    bool covered = false;
    // Only the very first thing drawn can replace the clear: it must be a canvas whose first
    // graphic is an Image, unclipped, at full group alpha, covering the view opaquely. With bars
    // the clear is still needed to paint them black.
    if (!mItems.empty() && !mItems.front().drawable) {
        const auto& graphics = mCanvases[mItems.front().canvas].graphics;
        if (!graphics.empty() && graphics.front().clip[2] <= 0 && graphics.front().alpha >= 1.0f)
            if (const auto* image = dynamic_cast<const Image*>(graphics.front().graphic))
                covered = !letterboxed && image->CoversViewOpaquely(mContext);
    }
    if (!covered) {
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE); // a blended fill costs ten times a plain one
        if (letterboxed) {
            SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
            SDL_RenderClear(mRenderer);
            SDL_SetRenderDrawColor(mRenderer, Byte(background.r), Byte(background.g), Byte(background.b), 255);
            const SDL_FRect viewRect{view.offsetX, view.offsetY, Screen::kWidth * view.scale, Screen::kHeight * view.scale};
            SDL_RenderFillRectF(mRenderer, &viewRect);
        } else {
            SDL_SetRenderDrawColor(mRenderer, Byte(background.r), Byte(background.g), Byte(background.b), 255);
            SDL_RenderClear(mRenderer);
        }
    }
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);

    RenderStats& stats = mContext.Stats();
    stats.items = static_cast<int>(mItems.size());
    for (const Item& item : mItems) {
        if (item.drawable) {
            // World drawables take no group alpha or mask, so both are reset here; the canvas
            // drawn before may have left its own values set.
            mContext.SetGroupAlpha(1);
            mContext.SetClip(root.clip[0], root.clip[1], root.clip[2], root.clip[3]);
            item.drawable->Draw(mContext);
            continue;
        }
        for (const GraphicEntry& g : mCanvases[item.canvas].graphics) {
            mContext.SetGroupAlpha(g.alpha);
            mContext.SetClip(g.clip[0], g.clip[1], g.clip[2], g.clip[3]);
            g.graphic->Draw(mContext);
            ++stats.graphics;
        }
    }
    mContext.EndFrame();
}

// Takes the next canvas entry and gives it a place in the drawing order at the point of the walk
// where it was met. Callers get an index, not a pointer, since growing mCanvases can move its
// entries. A null canvas sorts in the default layer at order 0.
uint32_t Renderer::NewCanvas(const Canvas* canvas)
{
    if (mCanvasCount == mCanvases.size())
        mCanvases.emplace_back();
    const auto index = static_cast<uint32_t>(mCanvasCount++);
    mItems.push_back({canvas ? canvas->GetSortingLayer() : SortingLayer::kDefault, canvas ? canvas->sortingOrder : 0,
                      mSequence++, nullptr, index});
    return index;
}

// `walk` is passed by value, so what a node changes reaches its own components and descendants but
// not its siblings. The first loop gathers canvas, alpha and clip from all components before the
// second adds anything to draw, so a mask or group affects graphics on its own node whatever the
// component order.
void Renderer::Collect(GameObject* node, Walk walk)
{
    for (const auto& owned : node->GetAllComponents()) {
        Component* c = owned.get();
        if (!c->IsAlive())
            continue;
        if (auto* canvas = dynamic_cast<Canvas*>(c)) {
            if (!canvas->IsEnabled())
                return; // a switched-off canvas hides everything it holds
            // A canvas that is not a sorting root leaves walk.canvas alone, so its graphics join
            // the enclosing canvas. Alpha and clip carry on into a new canvas too.
            if (canvas->IsSortingRoot())
                walk.canvas = static_cast<int>(NewCanvas(canvas));
        } else if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
            // Nested groups multiply: 0.5 inside 0.5 gives 0.25. The floor at 0 keeps two negative
            // alphas from multiplying into a visible one.
            if (group->IsEnabled())
                walk.alpha *= std::max(group->alpha, 0.0f);
        } else if (dynamic_cast<RectMask2D*>(c)) {
            if (c->IsEnabled()) {
                const Rect r = node->GetLocalRect();
                const Affine2D m = node->GetWorldMatrix();
                const Vector2 a = mContext.ToOutput(m.Apply({r.x, r.y}));
                const Vector2 b = mContext.ToOutput(m.Apply({r.x + r.width, r.y + r.height}));
                // Output y grows downwards while world y grows upwards, so the corners swap on the
                // way; min and max put them back in order.
                Intersect(walk.clip, static_cast<int>(std::lround(std::min(a.x, b.x))),
                          static_cast<int>(std::lround(std::min(a.y, b.y))),
                          static_cast<int>(std::lround(std::max(a.x, b.x))),
                          static_cast<int>(std::lround(std::max(a.y, b.y))));
            }
        }
    }
    for (const auto& owned : node->GetAllComponents()) {
        Component* c = owned.get();
        if (!c->IsAlive() || !c->IsEnabled())
            continue;
        if (auto* graphic = dynamic_cast<Graphic*>(c)) {
            // Tested before a canvas is made, so an invisible graphic outside any canvas takes no
            // place in the list.
            if (walk.alpha <= 0.0f)
                continue;
            // A graphic outside any canvas still draws, as a canvas of its own in "Default".
            const uint32_t canvas = walk.canvas >= 0 ? static_cast<uint32_t>(walk.canvas) : NewCanvas(nullptr);
            mCanvases[canvas].graphics.push_back(
                {graphic, walk.alpha, {walk.clip[0], walk.clip[1], walk.clip[2], walk.clip[3]}});
        } else if (auto* drawable = dynamic_cast<Drawable*>(c)) {
            mItems.push_back({drawable->GetSortingLayer(), drawable->sortingOrder, mSequence++, drawable, 0});
        }
    }
    // Children follow their parent's own components, so with equal layer and order they draw on
    // top of it.
    for (GameObject* child : node->GetChildren())
        if (child->ActiveSelf())
            Collect(child, walk);
}

// Needs `argb` already sized for 720 x 1280 pixels, which CaptureGameView sees to.
bool Renderer::CaptureOwnPicture(std::vector<uint32_t>& argb)
{
    const Letterbox exact = Letterbox::Fit(Screen::kWidth, Screen::kHeight);
    const SDL_Rect all{0, 0, Screen::kWidth, Screen::kHeight};
    if (mPicture->w == Screen::kWidth && mPicture->h == Screen::kHeight) {
        // The frame goes into the window and is read back from there: the capture is what the
        // window shows.
        DrawScene(exact);
        // The read comes before any present, because the contents of a back buffer are not defined
        // once it has been presented.
        ShowPicture();
        mFrameDrawn = true;
        if (SDL_RenderReadPixels(mWindow, &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), Screen::kWidth * 4) != 0) {
            Log::Error("Renderer: cannot read the frame back from the window: {}", SDL_GetError());
            return false;
        }
        return true;
    }
    // A window of another size: the same rasteriser draws the game view once more at 720 x 1280,
    // into a picture of that size; the window's own picture comes back for the next frame.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, Screen::kWidth, Screen::kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* drawing = shot ? SDL_CreateSoftwareRenderer(shot) : nullptr;
    if (!drawing) {
        Log::Error("Renderer: cannot make the capture picture: {}", SDL_GetError());
        if (shot)
            SDL_FreeSurface(shot);
        return false;
    }
    // Saved first, since SwapDrawing frees the picture they are read from.
    const int width = mPicture->w, height = mPicture->h;
    SwapDrawing(drawing, shot);
    DrawScene(exact);
    // The result is kept rather than returned at once, so the window's picture is put back even
    // when the read fails.
    const int rc = SDL_RenderReadPixels(mRenderer, &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), Screen::kWidth * 4);
    if (rc != 0)
        Log::Error("Renderer: cannot read the frame back: {}", SDL_GetError());
    if (!MakePicture(width, height)) {
        // Keep drawing at 720 x 1280 rather than not at all; the window shows it scaled.
        Log::Warn("Renderer: the window's picture could not be made again; drawing at 720 x 1280");
        SDL_Texture* stream = SDL_CreateTexture(mWindow, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                Screen::kWidth, Screen::kHeight);
        if (stream) {
            if (mStream)
                SDL_DestroyTexture(mStream);
            mStream = stream;
        }
    }
    return rc == 0;
}

bool Renderer::CaptureGameView(std::vector<uint32_t>& argb)
{
    argb.assign(static_cast<size_t>(Screen::kWidth) * Screen::kHeight, 0);
    if (mWindow)
        return CaptureOwnPicture(argb);
    const Letterbox exact = Letterbox::Fit(Screen::kWidth, Screen::kHeight);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
    // The output can be read directly only if it is exactly 720 x 1280 and no texture is the
    // target. If the size query fails, both sizes stay 0 and the capture texture is used.
    const bool direct = SDL_GetRenderTarget(mRenderer) == nullptr && outW == Screen::kWidth && outH == Screen::kHeight;
    if (!direct) {
        // Made once and kept for later captures; it goes with the renderer that owns it.
        if (!mCaptureTarget) {
            mCaptureTarget = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                               Screen::kWidth, Screen::kHeight);
            if (!mCaptureTarget) {
                Log::Error("Renderer: cannot make the capture target: {}", SDL_GetError());
                return false;
            }
        }
        SDL_SetRenderTarget(mRenderer, mCaptureTarget);
    }
    DrawScene(exact);
    const SDL_Rect all{0, 0, Screen::kWidth, Screen::kHeight};
    const int rc = SDL_RenderReadPixels(mRenderer, &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), Screen::kWidth * 4);
    // SDL reads from the current target, so the target is reset only after the read, and before
    // the error check so that later frames go to the output again.
    if (!direct)
        SDL_SetRenderTarget(mRenderer, nullptr);
    else
        mFrameDrawn = true; // the output now holds this frame
    if (rc != 0) {
        Log::Error("Renderer: cannot read the frame back: {}", SDL_GetError());
        return false;
    }
    return true;
}

bool Renderer::SaveGameView(const std::string& path)
{
    std::vector<uint32_t> pixels;
    if (!CaptureGameView(pixels))
        return false;
    // The surface uses the vector's memory without copying it, so `pixels` must outlive it;
    // freeing the surface leaves that memory to the vector.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), Screen::kWidth, Screen::kHeight, 32,
                                                        Screen::kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        Log::Error("Renderer: cannot save {}: {}", path, SDL_GetError());
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        Log::Error("Renderer: cannot save {}: {}", path, IMG_GetError());
        return false;
    }
    Log::Info("Renderer: saved frame {} to {}", Time::FrameCount(), path);
    return true;
}

} // namespace bb
