#pragma once

// Files of one JSON object a line (the agents' journal, the dev server's request log), read back
// by tests.

#include "engine/platform/Files.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace bb::test {

// Every line of the file at `path` as JSON, in order; a line that does not parse is discarded
// JSON, so a test sees that it is there. Empty when the file is missing.
inline std::vector<nlohmann::json> JsonLines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(Files::ReadAll(path).data);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

} // namespace bb::test
