/*
 * Raw events wait in arrival order until BeginFrame replays them onto the held, down and up flags
 * and the pointer position. Queueing alone changes nothing a query can see. The static queries
 * read those flags through the current engine's instance, and the touch calls derive a single
 * touch from button 0.
 */
#include "engine/core/Input.h"

#include "engine/core/Engine.h"

namespace bb {

namespace {
Input& Current() { return Engine::Current().GetInput(); }
} // namespace

bool Input::GetMouseButtonDown(int button) { return Current().MouseDown(button); }
bool Input::GetMouseButton(int button) { return Current().MouseHeld(button); }
bool Input::GetMouseButtonUp(int button) { return Current().MouseUp(button); }
Vector2 Input::GetMousePosition() { return Current().MousePosition(); }
int Input::GetTouchCount() { return Current().TouchCount(); }
// The index is ignored, so every index gives the same touch, even while GetTouchCount is 0.
Touch Input::GetTouch(int) { return Current().FirstTouch(); }
bool Input::GetKeyDown(KeyCode key) { return Current().KeyDown(key); }
bool Input::GetKey(KeyCode key) { return Current().KeyHeld(key); }
bool Input::GetKeyUp(KeyCode key) { return Current().KeyUp(key); }

void Input::QueuePointerMove(Vector2 screen) { mQueue.push_back({Event::Kind::Move, 0, KeyCode::Escape, false, screen}); }

void Input::QueuePointerButton(int button, bool down, Vector2 screen)
{
    // BeginFrame indexes its arrays with the button unchecked, so a number outside 0..2 must be
    // dropped here.
    if (!Valid(button))
        return;
    mQueue.push_back({Event::Kind::Button, button, KeyCode::Escape, down, screen});
}

void Input::QueueKey(KeyCode key, bool down) { mQueue.push_back({Event::Kind::Key, 0, key, down, {}}); }

void Input::BeginFrame()
{
    mDown.fill(false);
    mUp.fill(false);
    mKeyDown.fill(false);
    mKeyUp.fill(false);
    // Taken before the replay, so the frame's delta spans all the moves applied below.
    mLastPosition = mPosition;
    std::array<bool, kButtons> changed{};
    std::array<bool, kKeys> keyChanged{};
    while (!mQueue.empty()) {
        const Event e = mQueue.front();
        if (e.kind == Event::Kind::Button) {
            const size_t b = static_cast<size_t>(e.button);
            if (e.down == mHeld[b]) { // no change (a repeated press)
                mQueue.pop_front();
                continue;
            }
            // Leaving without a pop keeps this event and everything behind it, moves and keys
            // included, in order for the next frame. Press, release, press queued at once
            // therefore spreads over three frames.
            if (changed[b])
                break; // second transition: next frame
            changed[b] = true;
            mPosition = e.position;
            mHeld[b] = e.down;
            (e.down ? mDown : mUp)[b] = true;
        } else if (e.kind == Event::Kind::Key) {
            const size_t k = Index(e.key);
            if (e.down == mKeyHeld[k]) {
                mQueue.pop_front();
                continue;
            }
            if (keyChanged[k])
                break;
            keyChanged[k] = true;
            mKeyHeld[k] = e.down;
            (e.down ? mKeyDown : mKeyUp)[k] = true;
        } else {
            mPosition = e.position;
        }
        mQueue.pop_front();
    }
}

// Held buttons and keys are dropped without an up flag, and the pointer position stays. A release
// that arrives later matches the cleared state, so BeginFrame discards it.
void Input::Clear()
{
    mQueue.clear();
    mDown.fill(false);
    mHeld.fill(false);
    mUp.fill(false);
    mKeyDown.fill(false);
    mKeyHeld.fill(false);
    mKeyUp.fill(false);
}

int Input::TouchCount() const
{
    if (!mTouchEmulation)
        return 0;
    // In the frame of release the held flag is already false; counting the up flag keeps the touch
    // present so that its Ended phase can be read.
    return (mHeld[0] || mUp[0]) ? 1 : 0;
}

Touch Input::FirstTouch() const
{
    Touch t;
    t.position = mPosition;
    t.deltaPosition = mPosition - mLastPosition;
    if (mDown[0])
        t.phase = TouchPhase::Began;
    else if (mUp[0])
        t.phase = TouchPhase::Ended;
    else if (t.deltaPosition != Vector2{})
        t.phase = TouchPhase::Moved;
    else
        t.phase = TouchPhase::Stationary;
    return t;
}

} // namespace bb
