#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bb {

struct Sprite;

// Loads pictures by resource path ("Textures/Coin" -> resources/Textures/Coin.png, with the
// optional sidecar Coin.json giving {"border":[l,b,r,t],"pivot":[x,y]}; a sheet's sidecar lists
// {"frames":[{"name":..,"rect":[x,y,w,h]},..]} with rects from the top-left in pixels). Every
// picture is read once and kept for the run. A missing picture is logged once and replaced by a
// magenta and white checker, so the mistake is visible on screen and nothing crashes.
class Sprites {
public:
    // The whole picture as one sprite (the first frame of a sheet is not meant here: a sheet's
    // picture is returned whole). Never null: a missing picture gives the placeholder.
    static std::shared_ptr<const Sprite> Load(const std::string& resourcePath);
    // Every frame of a sheet, in the order of its sidecar; a picture without a frame list is one
    // frame. Empty (logged once) when the picture is missing.
    static const std::vector<std::shared_ptr<const Sprite>>& LoadSheet(const std::string& resourcePath);
    // A sprite by reference as written in layouts: "Textures/Coin" (whole picture),
    // "Textures/Ball_01#3" (frame 3, from 0) or "Textures/Ball_01:Ball_01_4" (frame by name).
    // An empty reference gives null; a bad frame gives the placeholder, logged.
    static std::shared_ptr<const Sprite> Resolve(const std::string& reference);

    // The placeholder sprite drawn for missing art.
    static std::shared_ptr<const Sprite> Placeholder();
    // Forgets every cached picture (tests that swap the resource folder).
    static void ClearCache();
};

} // namespace bb
