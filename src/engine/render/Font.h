#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace bb {

// The game's typeface (DejaVu Sans, regular and bold) opened at pixel sizes on demand and kept
// for the run. The files come from the system font folder, or from resources/Fonts/ when the
// game ships its own copy. A missing file is logged once; text then draws nothing.
class Font {
public:
    enum class Style { Regular, Bold };
    static TTF_Font* Get(Style style, int pixelSize);
    static std::string FileFor(Style style);
    // Closes every font (tests; fonts are otherwise kept for the run).
    static void CloseAll();
};

} // namespace bb
