// Every test process, the games it launches and the runs it makes in-process keep their log
// files in the build tree, never in the tester's own ~/.local/state: XDG_STATE_HOME is set
// before any test starts. A test that looks at log files sets its own folder on top.

#include <cstdlib>

namespace {

[[maybe_unused]] const bool kStateHomeSet = [] {
    return ::setenv("XDG_STATE_HOME", BB_TEST_BINARY_DIR "/test-state", 1) == 0;
}();

} // namespace
