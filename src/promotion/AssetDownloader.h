#pragma once

#include "common/Callback.h"
#include "common/Singleton.h"
#include "engine/core/Component.h"
#include "engine/platform/HttpRequest.h"
#include "engine/platform/HttpResponse.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace bb {

// Fetches the promotion catalogue, the promotion pictures and the ad manager's check answer over
// HTTP: the single instance, made on first use and kept for the run.
//
// Requests run strictly one at a time in the order they were queued. Every attempt of a task
// (the first and each retry) waits the task's delay first (one frame when it is 0); a task is
// tried at most retry + 1 times and then dropped without calling its callbacks. Requests for a
// URL that is already queued or in flight join that task: one HTTP request, every callback
// called in request order. A finished task is forgotten, so asking again downloads again;
// callers ask GetCachedAssetFilePath first.
//
// File tasks are stored in the data directory under the MD5 of their URL (32 lower-case hex
// digits, no extension) and their callbacks receive that path. A file is written to a temporary
// name and renamed into place, so a run killed mid-write never leaves a truncated file under a
// cache name that a later run would take as loaded. A 304 answer keeps the cached file when
// there is one and otherwise counts as a failed attempt; an empty body never becomes a cache
// file. Text tasks deliver the body as UTF-8 text.
//
// Bodies are capped: text at kDefaultContentBytes unless a request asks for more (never past
// kMaxContentBytes), files at kDefaultFileBytes (never past kMaxFileBytes). A body over its cap
// is a failed attempt.
class AssetDownloader : public Component, public Singleton<AssetDownloader> {
    BB_COMPONENT(AssetDownloader)
public:
    static constexpr size_t kDefaultContentBytes = 256u << 10;
    static constexpr size_t kMaxContentBytes = 1u << 20;
    static constexpr size_t kDefaultFileBytes = 4u << 20;
    static constexpr size_t kMaxFileBytes = 16u << 20;

    struct DownloadTask {
        std::string url;
        bool isContent = true;
        Callback<std::string> callback;
        float delay = 0;
        int retry = 0;
        std::string hashKey;
        size_t maxBytes = 0;
        int attempt = 0; // attempts started so far
    };

    // maxBytes: 0 for the kind's default cap; larger values are clamped to the kind's maximum.
    void DownloadContent(const std::string& url, float delay, int retry, Callback<std::string> callback, size_t maxBytes = 0);
    void DownloadFile(const std::string& url, float delay, int retry, Callback<std::string> callback, size_t maxBytes = 0);
    void Download(bool isContent, const std::string& url, float delay, int retry, Callback<std::string> callback,
                  size_t maxBytes = 0);

    bool IsAssetCached(const std::string& url) const;
    // The cache file of `url` if it exists, else "".
    std::string GetCachedAssetFilePath(const std::string& url) const;
    // Where the cache file of `url` is (whether or not it exists).
    static std::string CacheFilePath(const std::string& url);

    // Time limits of every later attempt (the HTTP client's defaults until set).
    void SetTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds timeout);

    // Queued tasks, the one being worked on included.
    size_t QueuedCount() const { return taskList.size(); }
    bool IsRunning() const { return isRunning; }

    void Awake() override;
    void OnEnable() override;

private:
    bool IsTaskExisted(const std::string& hashKey) const;
    void RemoveCurrentTask();
    void StartNext();
    Routine DownloadAsset();
    void OnDownlaodCompleted(const HttpRequest& req, const HttpResponse& resp);
    void RetryStep(const char* why);
    void Deliver(std::vector<Callback<std::string>> callbacks, const std::string& value, const std::string& url);
    // Files a killed run left half written under a temporary name beside a cache name.
    void RemoveStaleTemporaries() const;

    std::deque<DownloadTask> taskList;
    std::unordered_map<std::string, std::vector<Callback<std::string>>> taskDict;
    bool isRunning = false;
    std::optional<DownloadTask> currentTask;
    // The request of the attempt in flight (0: none, the attempt is still waiting its delay).
    uint64_t mRequestId = 0;
    std::optional<std::chrono::milliseconds> mConnectTimeout;
    std::optional<std::chrono::milliseconds> mTimeout;
};

} // namespace bb
