/*
 * Fetches one portrait picture and marks it loaded once it has decoded. The cached file and the
 * finished download go through the same check, which ends in SetLoaded; that call replaces the
 * download address, so FetchPicture has to come before it.
 */
#include "promotion/SelfAdUnitAsset.h"

#include "promotion/AssetDownloader.h"
#include "promotion/SelfAd.h"

namespace bb {

void SelfAdUnitAsset::SetLoaded(const std::string& localPath)
{
    assetUrl = localPath;
    mLoaded = true;
}

void SelfAdUnitAsset::FetchPicture()
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    SelfAd* catalogue = SelfAd::Instance();
    if (downloader == nullptr || catalogue == nullptr)
        return;
    const std::weak_ptr<SelfAdUnitAsset> weak = weak_from_this();
    // May run long after FetchPicture has returned, so it looks up the catalogue afresh and holds
    // the record weakly.
    auto check = [weak](const std::string& path) {
        if (SelfAd* owner = SelfAd::Instance(); owner != nullptr && !weak.expired())
            owner->CheckPicture(path, [weak, path](bool ok) {
                if (auto self = weak.lock(); self && ok)
                    self->SetLoaded(path);
            });
    };
    const std::string cached = downloader->GetCachedAssetFilePath(assetUrl);
    if (!cached.empty()) {
        check(cached);
        return;
    }
    downloader->DownloadFile(assetUrl, kDownloadDelay, kDownloadRetry, Callback<std::string>(check));
}

} // namespace bb
