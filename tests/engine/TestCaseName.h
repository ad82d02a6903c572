#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bb::test {

// The name of one case of a parameterised test, made from its own values so that a failure
// reads "Cases/3_a_1_b_2" instead of a byte dump. Test names may hold only letters, digits and
// '_': anything else becomes one '_' (a minus sign before a digit reads "minus"), and the
// case's index in front keeps names unique.
inline std::string CaseName(size_t index, std::string_view text)
{
    std::string name = std::to_string(index);
    bool gap = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            name += "_minus";
            gap = false;
            continue;
        }
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (plain) {
            if (gap)
                name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

} // namespace bb::test
