#pragma once

#include <functional>

namespace bb {

// Keeps the game's single instances in order of creation so that shutdown can end them in
// reverse (a manager created later may use one created earlier while it ends). After Shutdown
// every single-instance request answers "none" instead of creating a new instance, so code
// that runs during teardown cannot resurrect a manager. Main thread only.
class SingletonRegistry {
public:
    // Called by a single-instance class after it created its instance; `destroy` ends it.
    static void Register(std::function<void()> destroy);
    static bool IsShutDown();
    // Ends every registered instance, newest first, and refuses new ones from then on.
    static void Shutdown();
    // Ends every instance and allows creation again (tests that need a fresh run).
    static void ResetForTests();

private:
    static void DestroyAll();
};

} // namespace bb
