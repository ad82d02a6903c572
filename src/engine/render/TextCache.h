#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bb {

class Texture;

// Rendered labels, keyed by text and style, so that a label that does not change costs one draw
// and no glyph work. Entries are kept while used and the oldest unused ones are dropped when the
// cache grows past its limit (a score counter leaves one entry per value it showed).
class TextCache {
public:
    struct Key {
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        int outlinePixels = 0;
        int wrapPixels = 0; // 0: lines break only at '\n'
        int align = 0;      // horizontal alignment of wrapped lines: 0 left, 1 centre, 2 right
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        std::shared_ptr<Texture> fill;    // white glyphs, tinted when drawn
        std::shared_ptr<Texture> outline; // white outline glyphs, or null
        int outlinePixels = 0;
    };

    // The rendered label (null when the font is missing or the text is empty).
    static std::shared_ptr<const Entry> Get(const Key& key);
    // Labels rendered since the start (a repeated label is not rendered again).
    static uint64_t RenderCount();
    static size_t Size();
    static void Clear();

    static constexpr size_t kMaxEntries = 512;
};

} // namespace bb
