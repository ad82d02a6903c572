#pragma once

#include <memory>
#include <string>

namespace bb {

// One promotion icon of the catalogue: its file, its weight in random choices and the package
// name of the app it stands for (empty for an icon that stands for no particular app).
//
// `iconUrl` is first the download address (the icon base address + `icon`) and becomes the
// local file once the icon is loaded. FetchPicture takes the cached file if there is one, else
// downloads it (0.2 s delay, one retry); either way the file counts as loaded only once it has
// really decoded as a picture (SelfAd::CheckPicture), and a file that does not is removed. An
// icon that loads is announced with "AD_ICON_DOWNLOAD_COMPLETED" (argument: this record) so that
// the reward board can show it; a cached one too, since its check ends a few frames after the
// catalogue was read. Records are shared: a download finishing after
// the catalogue has gone finds nobody and does nothing.
class SelfAdIconData : public std::enable_shared_from_this<SelfAdIconData> {
public:
    static constexpr const char* AD_ICON_DOWNLOAD_COMPLETED = "AD_ICON_DOWNLOAD_COMPLETED";
    static constexpr float kDownloadDelay = 0.2f;
    static constexpr int kDownloadRetry = 1;

    std::string icon;
    std::string iconUrl;
    int priority = 1;
    std::string id;

    bool isLoaded() const { return mLoaded; }
    bool IsLoaded() const { return mLoaded; }
    void FetchPicture();
    std::string ToString() const;

    // The file is on disk and has decoded (tests and the catalogue's own loading).
    void SetLoaded(const std::string& localPath);

private:
    bool mLoaded = false;
};

} // namespace bb
