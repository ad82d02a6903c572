#pragma once

#include <memory>
#include <string>

namespace bb {

class Engine;

// A scene load spread over frames. Progress climbs from 0 to 0.9 while the scene's nodes are
// built (one top-level node a frame, all inactive); it stays at 0.9 while `allowSceneActivation`
// is false; once allowed, the next frame end replaces the current scene and activates the new
// one, progress becomes 1 and `IsDone()` true. A scene that cannot be read fails: IsDone() and
// HasFailed() are true, the current scene stays.
class SceneLoadOperation {
public:
    SceneLoadOperation(Engine& engine, std::string name);
    ~SceneLoadOperation();

    float GetProgress() const { return mProgress; }
    bool IsDone() const { return mDone; }
    bool HasFailed() const { return mFailed; }
    bool allowSceneActivation = true;
    const std::string& GetSceneName() const { return mName; }

    // One frame of work; called by the engine at the end of each frame.
    void Advance();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    Engine& mEngine;
    std::string mName;
    float mProgress = 0;
    bool mDone = false;
    bool mFailed = false;
};

} // namespace bb
