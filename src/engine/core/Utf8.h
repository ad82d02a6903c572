#pragma once

// The game's one reading of UTF-8 text: the log, the bodies of HTTP answers and the promotion
// catalogue's texts all come from outside and are checked here.

#include <cstddef>
#include <string>
#include <string_view>

namespace bb {

class Utf8 {
public:
    static constexpr char32_t kReplacement = 0xFFFD;

    // Length of the well-formed sequence at text[i]; 0 when the bytes there are not one (a
    // stray continuation byte, a cut or overlong sequence, a surrogate, a code point past
    // U+10FFFF).
    static size_t SequenceLength(std::string_view text, size_t i);

    // The code point at text[i], advancing `i` past it; a byte that starts no well-formed
    // sequence reads as U+FFFD and `i` moves on by that one byte.
    static char32_t Next(std::string_view text, size_t& i);

    static void Append(std::string& out, char32_t codePoint);

    // `text` with every byte that starts no well-formed sequence replaced by U+FFFD.
    static std::string Valid(std::string_view text);
};

} // namespace bb
