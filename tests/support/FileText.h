#pragma once

// A whole file as a test reads it back.

#include <fstream>
#include <sstream>
#include <string>

namespace bb::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace bb::test
