/*
 * Turns a body of arbitrary bytes into valid UTF-8 in one forward pass, copying well-formed
 * sequences unchanged and substituting the rest.
 */
#include "engine/platform/HttpResponse.h"

namespace bb {

std::string HttpResponse::DataAsText() const { return ToValidUtf8(data.data(), data.size()); }

std::string HttpResponse::ToValidUtf8(const uint8_t* bytes, size_t size)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(size);
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = bytes[i];
        size_t length = 0;
        uint32_t min = 0;
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Leads 0x80 to 0xC1 and above 0xF4 match no branch and keep length 0, which marks them
        // invalid below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            min = 0x10000;
        }
        bool valid = length != 0 && i + length <= size;
        // The mask keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        uint32_t code = valid ? lead & (0xFF >> (length + 1)) : 0;
        for (size_t k = 1; valid && k < length; ++k) {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (valid && (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        if (valid) {
            text.append(reinterpret_cast<const char*>(bytes + i), length);
            i += length;
        } else {
            // Only one byte is skipped, so a good character right after a broken sequence
            // survives: E2 82 41 gives two U+FFFD, then "A".
            text += kReplacement;
            ++i;
        }
    }
    return text;
}

} // namespace bb
