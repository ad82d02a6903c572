#pragma once

#include <string>

namespace bb {

// A promotion of one promoted app, ready to show: the picture chosen for it and the link a click
// opens (the app's store link with the referrer that names the picture and the slot).
struct SelfAdUnit {
    std::string assetName; // the chosen picture's file name
    std::string url;       // the click link
    std::string texutre;   // the local path of the chosen picture
};

} // namespace bb
