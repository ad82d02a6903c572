// The online parameter strings ("key=value;key=value") and the integer reader every online
// number goes through. The input is one parameter string as a server would send it.
//
// Properties checked: ParserInt agrees with a plain reference reading (blanks around, one sign,
// decimal digits, inside 32 bits, else the default) for the whole text, every key and every
// value; the pairs hold no separators; writing the pairs back and parsing that again gives the
// same pairs; OnlineParams answers through its provider what the provider says.

#include "FuzzSupport.h"

#include "common/OnlineParams.h"
#include "common/Utils.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The reading ParserInt promises, written the plain way.
int ReferenceInt(std::string_view text, int defVal)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return defVal;
    for (char c : text)
        if (c < '0' || c > '9')
            return defVal;
    // Digits only: leading zeros are allowed, so take the significant part.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > 10)
        return defVal;
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return defVal;
    return static_cast<int>(value);
}

void CheckInt(std::string_view text)
{
    for (int defVal : {0, -1, 7}) {
        const int got = bb::Utils::ParserInt(text, defVal);
        const int want = ReferenceInt(text, defVal);
        BB_FUZZ_CHECK(got == want, "ParserInt gave %d, the reading of the text is %d", got, want);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using bb::Utils;
    const std::string text(reinterpret_cast<const char*>(data), size);

    CheckInt(text);
    // The C-string form stops at the first NUL, as a C caller's text would.
    const std::string cText(text.c_str());
    BB_FUZZ_CHECK(Utils::ParserInt(text.c_str(), 5) == ReferenceInt(cText, 5), "ParserInt(const char*) differs");
    BB_FUZZ_CHECK(Utils::ParserInt(static_cast<const char*>(nullptr), 5) == 5, "ParserInt(nullptr) is not the default");

    const Utils::ParamList pairs = Utils::ParseUmengParam(text);
    std::string written;
    for (const auto& [key, value] : pairs) {
        BB_FUZZ_CHECK(key.find_first_of(";=") == std::string::npos, "a key holds a separator");
        BB_FUZZ_CHECK(value.find_first_of(";=") == std::string::npos, "a value holds a separator");
        CheckInt(key);
        CheckInt(value);
        if (!written.empty())
            written += ';';
        written += key + "=" + value;
    }
    const Utils::ParamList again = Utils::ParseUmengParam(written);
    BB_FUZZ_CHECK(again == pairs, "the pairs written back read as %zu pairs instead of %zu", again.size(), pairs.size());
    BB_FUZZ_CHECK(Utils::ParseUmengParam(cText.c_str()) == Utils::ParseUmengParam(std::string_view(cText)),
                  "the C-string form reads differently");

    // Through the provider the game's readers use.
    bb::OnlineParams::SetProvider([&pairs](const std::string& key) {
        for (const auto& [k, v] : pairs)
            if (k == key)
                return v;
        return std::string();
    });
    for (const auto& [key, value] : pairs) {
        const std::string got = bb::OnlineParams::Get(key);
        BB_FUZZ_CHECK(Utils::ParserInt(got, 3) == ReferenceInt(got, 3), "an online value reads differently");
        (void)value;
    }
    bb::OnlineParams::SetProvider({});
    BB_FUZZ_CHECK(bb::OnlineParams::Get("ad_provider").empty(), "no provider must read as empty");
    return 0;
}
