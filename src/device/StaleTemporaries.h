#pragma once

#include <string>

namespace bb {

// A file replaced atomically is first written under "<name>.tmp-<pid>-<n>" beside it; a run
// killed between the write and the rename leaves that temporary behind (the file itself stays
// whole), and every such kill would add one more. The emulated phone's services clear them when
// they start.
class StaleTemporaries {
public:
    // Removes the temporaries of `path` left by other processes; returns how many were removed.
    // Only regular files named exactly like the writer's temporaries of that one name.
    static int RemoveBeside(const std::string& path);
};

} // namespace bb
