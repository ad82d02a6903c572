#pragma once

namespace bb {

// Registers the game's own component classes and their control actions with the engine's
// registry, so that templates and scenes can name them. The launcher and the test harness call
// it once at start.
void RegisterGameComponents();

} // namespace bb
