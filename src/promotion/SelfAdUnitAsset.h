#pragma once

#include <memory>
#include <string>

namespace bb {

// One portrait picture of a promoted app: its file name, its weight among the app's pictures,
// and `assetUrl`, first the download address (the picture base address + the name) and the
// local file once loaded. FetchPicture works as the icon's does (SelfAdIconData), with a 2.5 s
// delay and one retry, and announces nothing.
class SelfAdUnitAsset : public std::enable_shared_from_this<SelfAdUnitAsset> {
public:
    static constexpr float kDownloadDelay = 2.5f;
    static constexpr int kDownloadRetry = 1;

    std::string assetName;
    std::string assetUrl;
    int priority = 1;

    bool isLoaded() const { return mLoaded; }
    void FetchPicture();
    void SetLoaded(const std::string& localPath);

private:
    bool mLoaded = false;
};

} // namespace bb
