#pragma once

// A file's whole contents, read as a test looks at what a run wrote.

#include <fstream>
#include <sstream>
#include <string>

namespace bb::test {

// The bytes of `path`; "" when it cannot be read.
inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace bb::test
