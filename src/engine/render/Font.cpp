/*
 * Opens each style and pixel size once and serves it from a shared table afterwards, starting the
 * font library on first need. A failure comes back as null, which callers must expect.
 */
#include "engine/render/Font.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/platform/Files.h"

#include <SDL_ttf.h>

#include <map>
#include <utility>

namespace bb {

namespace {
std::map<std::pair<int, int>, TTF_Font*>& Open()
{
    static std::map<std::pair<int, int>, TTF_Font*> fonts;
    return fonts;
}
bool gReported[2] = {false, false};
} // namespace

// The shipped copy wins. The system path is returned unchecked, so a file missing there shows only
// when Get opens it.
std::string Font::FileFor(Style style)
{
    const char* name = style == Style::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    const std::string shipped = Resources::PathOf(std::string("Fonts/") + name);
    if (!shipped.empty() && Files::FileExists(shipped))
        return shipped;
    return std::string("/usr/share/fonts/truetype/dejavu/") + name;
}

TTF_Font* Font::Get(Style style, int pixelSize)
{
    if (!TTF_WasInit() && TTF_Init() != 0) {
        if (!gReported[0])
            Log::Error("Font: cannot start the font renderer: {}", TTF_GetError());
        gReported[0] = true;
        return nullptr;
    }
    const auto key = std::make_pair(static_cast<int>(style), pixelSize);
    auto& fonts = Open();
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second;
    const std::string file = FileFor(style);
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (!font) {
        bool& reported = gReported[style == Style::Bold ? 1 : 0];
        if (!reported)
            Log::Error("Font: cannot open {}: {} (install fonts-dejavu-core); text is not drawn", file, TTF_GetError());
        reported = true;
    }
    // A failed open is stored as null too, so later calls for this key do not try the file again
    // until CloseAll.
    fonts[key] = font;
    return font;
}

// Pointers handed out by Get dangle after this; the emptied table makes the next Get open its file
// afresh.
void Font::CloseAll()
{
    for (auto& [key, font] : Open())
        if (font)
            TTF_CloseFont(font);
    Open().clear();
}

} // namespace bb
