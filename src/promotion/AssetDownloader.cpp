#include "promotion/AssetDownloader.h"

#include "common/Utils.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace bb {

namespace {

// Log lines quote at most this much of an address or a body: both come from outside.
constexpr size_t kQuoted = 300;

std::string_view Quote(std::string_view text) { return text.substr(0, std::min(text.size(), kQuoted)); }

bool IsCacheName(std::string_view name)
{
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

void AssetDownloader::Awake() { RemoveStaleTemporaries(); }

void AssetDownloader::OnEnable()
{
    // Deactivating the object ends the routine that was waiting a task's delay; the queue picks
    // up again here instead of staying stuck behind an attempt that will never be sent.
    if (mRequestId == 0) {
        isRunning = false;
        currentTask.reset();
        StartNext();
    }
}

void AssetDownloader::DownloadContent(const std::string& url, float delay, int retry, Callback<std::string> callback,
                                      size_t maxBytes)
{
    Download(true, url, delay, retry, std::move(callback), maxBytes);
}

void AssetDownloader::DownloadFile(const std::string& url, float delay, int retry, Callback<std::string> callback,
                                   size_t maxBytes)
{
    Download(false, url, delay, retry, std::move(callback), maxBytes);
}

void AssetDownloader::Download(bool isContent, const std::string& url, float delay, int retry,
                               Callback<std::string> callback, size_t maxBytes)
{
    const std::string hashKey = Utils::Md5Sum(url);
    if (IsTaskExisted(hashKey)) {
        // The existing task keeps its kind, delay, retries and cap.
        taskDict[hashKey].push_back(std::move(callback));
        Log::Info("AssetDownloader Task already existed, url: {}", Quote(url));
        return;
    }

    const size_t defaultCap = isContent ? kDefaultContentBytes : kDefaultFileBytes;
    const size_t maxCap = isContent ? kMaxContentBytes : kMaxFileBytes;
    size_t cap = maxBytes == 0 ? defaultCap : maxBytes;
    if (cap > maxCap) {
        Log::Warn("AssetDownloader a cap of {} bytes is above the {} byte limit for {}; using the limit", cap, maxCap,
                  isContent ? "text" : "files");
        cap = maxCap;
    }

    DownloadTask task;
    task.url = url;
    task.isContent = isContent;
    task.callback = callback;
    task.delay = delay;
    task.retry = retry;
    task.hashKey = hashKey;
    task.maxBytes = cap;
    taskList.push_back(std::move(task));
    taskDict[hashKey] = {std::move(callback)};
    if (!isRunning)
        StartNext();
}

bool AssetDownloader::IsTaskExisted(const std::string& hashKey) const
{
    return taskDict.contains(hashKey) || (currentTask && currentTask->hashKey == hashKey);
}

std::string AssetDownloader::CacheFilePath(const std::string& url) { return Utils::GetDataPath() + "/" + Utils::Md5Sum(url); }

// A cache file is a plain file of the data folder: a symbolic link under a cache name is never
// followed (it is downloaded again, and the new file replaces the link).
bool AssetDownloader::IsAssetCached(const std::string& url) const { return Files::PlainFileExists(CacheFilePath(url)); }

std::string AssetDownloader::GetCachedAssetFilePath(const std::string& url) const
{
    std::string path = CacheFilePath(url);
    if (Files::PlainFileExists(path))
        return path;
    if (Files::IsLink(path))
        Log::Warn("AssetDownloader the cache file {} is a symbolic link; it is not followed", path);
    return {};
}

void AssetDownloader::SetTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds timeout)
{
    mConnectTimeout = connectTimeout;
    mTimeout = timeout;
}

void AssetDownloader::StartNext()
{
    if (isRunning || taskList.empty())
        return;
    StartRoutine(DownloadAsset());
}

Routine AssetDownloader::DownloadAsset()
{
    if (isRunning || taskList.empty())
        co_return;
    isRunning = true;
    currentTask = taskList.front();
    if (currentTask->delay > 0)
        co_await WaitSeconds(currentTask->delay);
    else
        co_await WaitFrame{};

    if (taskList.empty()) {
        isRunning = false;
        currentTask.reset();
        co_return;
    }
    DownloadTask& head = taskList.front();
    ++head.attempt;
    currentTask->attempt = head.attempt;
    Log::Info("AssetDownloader GET {} (attempt {} of {})", Quote(head.url), head.attempt,
              head.attempt + std::max(head.retry, 0));

    HttpClient& client = HttpClient::Shared();
    HttpRequestOptions options = client.Defaults();
    options.maxBodyBytes = head.maxBytes;
    if (mConnectTimeout)
        options.connectTimeout = *mConnectTimeout;
    if (mTimeout)
        options.timeout = *mTimeout;
    const Ref<AssetDownloader> self(this);
    // Set before Get: a refused request still completes only from a later Poll, but the id must
    // be known by then.
    mRequestId = client.Get(
        head.url,
        [self](const HttpRequest& req, const HttpResponse& resp) {
            if (AssetDownloader* downloader = self.Get())
                downloader->OnDownlaodCompleted(req, resp);
        },
        options);
}

void AssetDownloader::OnDownlaodCompleted(const HttpRequest& req, const HttpResponse& resp)
{
    if (!currentTask || req.id != mRequestId)
        return; // not the attempt this downloader is waiting for
    mRequestId = 0;

    switch (req.state) {
    case HttpRequestState::Finished:
        break;
    case HttpRequestState::Error:
    case HttpRequestState::Aborted:
    case HttpRequestState::ConnectionTimedOut:
    case HttpRequestState::TimedOut:
        RetryStep(req.error.c_str());
        return;
    default:
        // Not an ending state: try the same task again without using up a retry.
        isRunning = false;
        currentTask.reset();
        StartNext();
        return;
    }

    if (!resp.IsSuccess()) {
        Log::Info("Request finished Successfully, but the server sent an error. Status Code: {0}-{1} Message: {2}",
                  resp.statusCode, resp.statusMessage, Quote(resp.DataAsText()));
        RetryStep("server error");
        return;
    }

    const DownloadTask& task = *currentTask;
    if (task.isContent) {
        const std::string text = resp.DataAsText();
        std::vector<Callback<std::string>> callbacks = std::move(taskDict[task.hashKey]);
        const std::string url = task.url;
        RemoveCurrentTask();
        isRunning = false;
        Deliver(std::move(callbacks), text, url);
        StartNext();
        return;
    }

    // The cache name comes from the task's own address: the request's, unless the HTTP client
    // ever reported the address after redirects, which must not move the file.
    const std::string path = CacheFilePath(task.url);
    if (resp.statusCode == 304) {
        if (!Files::PlainFileExists(path)) {
            Log::Warn("AssetDownloader 304 for {} without a cached file", Quote(task.url));
            RetryStep("not modified, nothing cached");
            return;
        }
        // Not modified: the file already there stays as it is.
    } else if (resp.data.empty()) {
        Log::Warn("AssetDownloader empty body for {}; nothing stored", Quote(task.url));
        RetryStep("empty body");
        return;
    } else if (!Utils::CreateFile(path, std::span<const uint8_t>(resp.data))) {
        RetryStep("the file could not be written");
        return;
    }

    std::vector<Callback<std::string>> callbacks = std::move(taskDict[task.hashKey]);
    const std::string url = task.url;
    RemoveCurrentTask();
    isRunning = false;
    Deliver(std::move(callbacks), path, url);
    StartNext();
}

void AssetDownloader::RetryStep(const char* why)
{
    DownloadTask& head = taskList.front();
    if (head.retry <= 0) {
        Log::Info("AssetDownloader gave up on {} after {} attempt(s): {}", Quote(head.url), head.attempt, why);
        RemoveCurrentTask();
    } else {
        Log::Info("AssetDownloader attempt {} for {} failed ({}); {} more after {} s", head.attempt, Quote(head.url), why,
                  head.retry, head.delay);
        --head.retry;
    }
    isRunning = false;
    currentTask.reset();
    StartNext();
}

void AssetDownloader::RemoveCurrentTask()
{
    if (taskList.empty())
        return;
    const std::string hashKey = currentTask ? currentTask->hashKey : taskList.front().hashKey;
    taskDict.erase(hashKey);
    taskList.pop_front();
    currentTask.reset();
}

void AssetDownloader::Deliver(std::vector<Callback<std::string>> callbacks, const std::string& value, const std::string& url)
{
    // The task is already gone, so a callback may ask for the same address again (a new task)
    // or for others; one that throws does not keep the rest from their answer.
    for (const Callback<std::string>& callback : callbacks) {
        try {
            callback(value);
        } catch (const std::exception& e) {
            Log::Error("AssetDownloader a callback for {} threw: {}", Quote(url), e.what());
        } catch (...) {
            Log::Error("AssetDownloader a callback for {} threw", Quote(url));
        }
    }
}

void AssetDownloader::RemoveStaleTemporaries() const
{
    // One running copy owns the data directory, so a temporary of another process is what a
    // killed run left behind. Only names the file writer makes beside a cache name are touched.
    const std::string& dir = Utils::GetDataPath();
    if (dir.empty())
        return;
    const std::string ownMark = ".tmp-" + std::to_string(::getpid()) + "-";
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 37 || !IsCacheName(std::string_view(name).substr(0, 32)) ||
            name.compare(32, 5, ".tmp-") != 0 || name.compare(32, ownMark.size(), ownMark) == 0)
            continue;
        std::error_code removeError;
        if (entry.is_regular_file(removeError) && std::filesystem::remove(entry.path(), removeError))
            Log::Info("AssetDownloader removed {} left half written by an earlier run", name);
    }
}

} // namespace bb
