/*
 * Turns an icon record's web address into a picture on disk and tells listeners about it.
 * FetchPicture asks the downloader for a cached copy or else queues a download, and both routes
 * end in SelfAd::CheckPicture, then SetLoaded and the broadcast. The callbacks hold weak pointers,
 * so pending work does not keep a record alive.
 */
#include "promotion/SelfAdIconData.h"

#include "promotion/AssetDownloader.h"
#include "promotion/SelfAd.h"

#include "common/MessageBus.h"
#include "engine/core/Log.h"

namespace bb {

std::string SelfAdIconData::ToString() const
{
    return "SelfAdIconData id: " + id + ", iconUrl: " + iconUrl + ", isLoaded: " + (mLoaded ? "True" : "False") +
           ", priority: " + std::to_string(priority);
}

void SelfAdIconData::SetLoaded(const std::string& localPath)
{
    // The address is overwritten here, so FetchPicture belongs before this call: afterwards it
    // would look up a local path as if it were an address.
    iconUrl = localPath;
    mLoaded = true;
}

void SelfAdIconData::FetchPicture()
{
    AssetDownloader* downloader = AssetDownloader::Instance();
    SelfAd* catalogue = SelfAd::Instance();
    if (downloader == nullptr || catalogue == nullptr)
        return;
    const std::weak_ptr<SelfAdIconData> weak = weak_from_this();
    const std::string cached = downloader->GetCachedAssetFilePath(iconUrl);
    if (!cached.empty()) {
        // Found from an earlier run. It is announced too once it has decoded, which happens a few
        // frames later: the reward board may have filled its entries in between.
        catalogue->CheckPicture(cached, [weak, cached](bool ok) {
            // The lock keeps the record alive through the broadcast, since listeners get a bare
            // pointer.
            if (auto self = weak.lock(); self && ok) {
                self->SetLoaded(cached);
                MessageBus::Broadcast<SelfAdIconData*>(AD_ICON_DOWNLOAD_COMPLETED, self.get());
            }
        });
        return;
    }
    downloader->DownloadFile(iconUrl, kDownloadDelay, kDownloadRetry, Callback<std::string>([weak](const std::string& path) {
        SelfAd* owner = SelfAd::Instance();
        if (owner == nullptr || weak.expired())
            return;
        owner->CheckPicture(path, [weak, path](bool ok) {
            auto self = weak.lock();
            if (!self || !ok)
                return;
            // Logged before SetLoaded, while iconUrl still holds the address.
            Log::Info("FetchPicture _picture = {}, localSavePath = {}", self->iconUrl, path);
            self->SetLoaded(path);
            MessageBus::Broadcast<SelfAdIconData*>(AD_ICON_DOWNLOAD_COMPLETED, self.get());
        });
    }));
}

} // namespace bb
