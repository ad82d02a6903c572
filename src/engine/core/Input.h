#pragma once

#include "engine/core/Math.h"

#include <array>
#include <deque>

namespace bb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;      // screen coordinates
    Vector2 deltaPosition; // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { Escape, Space, Return, Left, Right, Up, Down, Count };

// Pointer and key state for the current frame. Hosts queue raw events (window events, scripted
// input, the autoplay bot); BeginFrame turns them into this frame's state. Screen coordinates
// are pixels of the 720 x 1280 game view with the origin at the bottom left, whatever the window
// size. With touch emulation on (the default) the left mouse button also reads as the first
// touch, as on a phone.
class Input {
public:
    // Queries for game code; they read the current engine's input.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 GetMousePosition();
    static int GetTouchCount();
    static Touch GetTouch(int index);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // The phone's back key; Escape on the desktop.
    static bool BackKeyDown() { return GetKeyDown(KeyCode::Escape); }

    // Feeding, for hosts.
    void QueuePointerMove(Vector2 screen);
    void QueuePointerButton(int button, bool down, Vector2 screen);
    void QueueKey(KeyCode key, bool down);
    void SetTouchEmulation(bool on) { mTouchEmulation = on; }
    // Applies queued events: at most one press or release per button or key a frame, so a click
    // queued within one frame reads as down in this frame and up in the next.
    void BeginFrame();
    void Clear();

    bool MouseDown(int button) const { return Valid(button) && mDown[static_cast<size_t>(button)]; }
    bool MouseHeld(int button) const { return Valid(button) && mHeld[static_cast<size_t>(button)]; }
    bool MouseUp(int button) const { return Valid(button) && mUp[static_cast<size_t>(button)]; }
    Vector2 MousePosition() const { return mPosition; }
    Vector2 MouseDelta() const { return mPosition - mLastPosition; }
    bool KeyDown(KeyCode k) const { return mKeyDown[Index(k)]; }
    bool KeyHeld(KeyCode k) const { return mKeyHeld[Index(k)]; }
    bool KeyUp(KeyCode k) const { return mKeyUp[Index(k)]; }
    int TouchCount() const;
    Touch FirstTouch() const;

private:
    static constexpr int kButtons = 3;
    static bool Valid(int b) { return b >= 0 && b < kButtons; }
    static size_t Index(KeyCode k) { return static_cast<size_t>(k); }

    struct Event {
        enum class Kind { Move, Button, Key } kind;
        int button = 0;
        KeyCode key = KeyCode::Escape;
        bool down = false;
        Vector2 position;
    };
    std::deque<Event> mQueue;
    std::array<bool, kButtons> mDown{}, mHeld{}, mUp{};
    static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
    std::array<bool, kKeys> mKeyDown{}, mKeyHeld{}, mKeyUp{};
    Vector2 mPosition, mLastPosition;
    bool mTouchEmulation = true;
};

// The logical size of the game view in screen pixels.
class Screen {
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 1280;
};

} // namespace bb
