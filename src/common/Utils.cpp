/*
 * Gathers stateless helpers for numbers, text, hashing and files, plus one shared list of
 * installed packages. Text parsers fall back to a default or skip bad entries, while file helpers
 * turn failures into a log line and a false result. CreateFile, DeleteFile and SetTexture all ask
 * IsInsideDataDir before they touch a file's content. GetAllPackages has to run before
 * IsPackageInstalled can find anything, since the latter only searches the stored list.
 */
#include "common/Utils.h"

#include "device/DeviceBridge.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Files.h"
#include "engine/render/RawImage.h"
#include "engine/render/TextureLoad.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <limits>
#include <memory>

namespace bb {

namespace {

std::vector<std::string>& InstalledPackages()
{
    static std::vector<std::string> packages;
    return packages;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// At least two digits, sign in front: 5 -> "05", -5 -> "-05", 123 -> "123".
std::string TwoDigits(int64_t n)
{
    // The sign is written by hand because the width in {:02} counts it: -5 would come out as "-5"
    // instead of "-05".
    return n < 0 ? fmt::format("-{:02}", -n) : fmt::format("{:02}", n);
}

} // namespace

const DateTime Utils::startTime{1970, 1, 1, 0, 0, 0};

int Utils::GetRandomInt(int max) { return max <= 0 ? 0 : Random::Range(max); }

int32_t Utils::GetUnixTime()
{
    const int64_t seconds = Clock::UnixSeconds() - Clock::ToUnixUtc(startTime);
    // Clamped rather than cast directly, so a clock past January 2038 stays at 2147483647 instead
    // of wrapping to a negative time.
    return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int Utils::ParserInt(const char* text, int defVal)
{
    // A string_view must not be built from a null pointer, so null is answered before the
    // conversion.
    return text == nullptr ? defVal : ParserInt(std::string_view(text), defVal);
}

// Trims blanks from both ends, takes one optional sign, then accepts digits only, so "1 2", "--5"
// and "3.0" all give defVal.
int Utils::ParserInt(std::string_view text, int defVal)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return defVal;
    bool negative = false;
    if (text[begin] == '+' || text[begin] == '-') {
        negative = text[begin] == '-';
        ++begin;
    }
    // A sign with nothing after it, such as "-", is not a number.
    if (begin == end)
        return defVal;
    int64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return defVal;
        // The limit below is one above the largest int, so that the digits of "-2147483648" get
        // through before the sign is applied.
        value = value * 10 + (c - '0');
        // Stop before the number can outgrow 64 bits; anything this long is out of range anyway.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return defVal;
    }
    if (negative)
        value = -value;
    // Refuses the one value the loop lets through too far: 2147483648 without a minus sign.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return defVal;
    return static_cast<int>(value);
}

Utils::ParamList Utils::ParseUmengParam(const char* paramStr)
{
    return paramStr == nullptr ? ParamList{} : ParseUmengParam(std::string_view(paramStr));
}

Utils::ParamList Utils::ParseUmengParam(std::string_view paramStr)
{
    ParamList pairs;
    if (paramStr.empty())
        return pairs;
    size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. A trailing ";" leaves start
    // equal to size and yields one empty entry, which is skipped for having no "=".
    while (start <= paramStr.size()) {
        size_t end = paramStr.find(';', start);
        if (end == std::string_view::npos)
            end = paramStr.size();
        const std::string_view entry = paramStr.substr(start, end - start);
        const size_t equals = entry.find('=');
        // Exactly one "=" is required: "a=" gives (a, empty), while "a" and "a=b=c" are dropped.
        if (equals != std::string_view::npos && entry.find('=', equals + 1) == std::string_view::npos)
            pairs.emplace_back(std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

std::string Utils::Md5Sum(std::string_view strToEncrypt)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The deleter frees the context on every return path, and the null test below covers a failed
    // allocation.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), strToEncrypt.data(), strToEncrypt.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) {
        // Only a broken crypto library gets here; a fixed name keeps callers working.
        Log::Error("Utils Md5Sum: the MD5 digest is unavailable");
        return std::string(32, '0');
    }
    std::string hex;
    hex.reserve(32);
    // Each byte becomes two digits with a leading zero, 10 -> "0a", so 16 bytes always give 32
    // characters.
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Tries a plain prefix match first and compares absolute paths only when that does not apply. The
// data folder itself does not count as inside.
bool Utils::IsInsideDataDir(const std::string& path)
{
    const std::string& dir = Files::DataDir();
    // The character after the prefix must be "/", otherwise "/data/app2/x" would pass for a folder
    // "/data/app".
    if (path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/')
        // Below the folder, and no step climbs back out of it.
        return !Files::JoinInside(dir, std::string_view(path).substr(dir.size() + 1)).empty();
    // The same folder named another way (a relative data folder, a path made absolute for a
    // file address): compared as absolute paths with every "." and ".." step worked out.
    std::error_code error;
    // Normalising works on the text alone, so the file need not exist yet, as is the case when
    // CreateFile asks.
    const std::filesystem::path folder = std::filesystem::absolute(dir, error).lexically_normal();
    const std::filesystem::path file = error ? std::filesystem::path() : std::filesystem::absolute(path, error).lexically_normal();
    if (error || folder.empty() || file.empty())
        return false;
    const std::string folderText = folder.string();
    const std::string fileText = file.string();
    // The closing slash keeps sibling folders with a longer name from matching; a root folder
    // already ends with one and must not get a second.
    const std::string prefix = folderText.ends_with('/') ? folderText : folderText + "/";
    return fileText.size() > prefix.size() && fileText.starts_with(prefix);
}

bool Utils::CreateFile(const std::string& filePath, std::string_view content)
{
    return CreateFile(filePath, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

bool Utils::CreateFile(const std::string& filePath, std::span<const uint8_t> content)
{
    Log::Info("CreateFile file path = {}", filePath);
    const size_t slash = filePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : filePath.substr(0, slash);
    Log::Info("CreateFile folder = {}", folder);
    // Checked before CreateFolder, so a refused path leaves no new directories behind.
    if (!IsInsideDataDir(filePath)) {
        Log::Warn("Utils CreateFile refused {}: not inside the data directory {}", filePath, Files::DataDir());
        return false;
    }
    if (!CreateFolder(folder))
        return false;
    if (FileResult written = Files::WriteAtomic(filePath, content); !written) {
        Log::Error("Utils CreateFile failed: {}", written.message);
        return false;
    }
    return true;
}

bool Utils::CreateFolder(const std::string& path)
{
    if (FileResult made = Files::CreateDirectories(path); !made) {
        Log::Error("Utils CreateFolder failed: {}", made.message);
        return false;
    }
    return true;
}

bool Utils::isFileExists(const std::string& path) { return Files::FileExists(path); }

bool Utils::DeleteFile(const std::string& fileName)
{
    // A missing file counts as deleted, wherever the path points, because this test comes before
    // the folder check.
    if (!Files::FileExists(fileName))
        return true;
    if (!IsInsideDataDir(fileName)) {
        Log::Warn("Utils DeleteFile refused {}: not inside the data directory {}", fileName, Files::DataDir());
        return false;
    }
    if (FileResult removed = Files::Remove(fileName); !removed) {
        Log::Error("Utils DeleteFile failed: {}", removed.message);
        return false;
    }
    return true;
}

std::string Utils::GetDataPath() { return Files::DataDir(); }

std::string Utils::FileUrlOf(const std::string& textureLocalUrl)
{
    if (textureLocalUrl.find("file:///") != std::string::npos)
        return textureLocalUrl;
    // An address names an absolute path: a relative one (a data folder given as "data") is
    // taken from the working folder, as the file functions take it.
    std::string path = textureLocalUrl;
    if (!path.empty() && path.front() != '/') {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
        if (!error)
            path = absolute.string();
    }
    std::string url = path.starts_with('/') ? "file://" : "file:///";
    // Without the escape, a file really named "a%20b" would be decoded to "a b"; written as
    // "a%2520b" it decodes back to its own name.
    for (char c : path)
        url += c == '%' ? std::string("%25") : std::string(1, c);
    return url;
}

// Both parameters are taken by value because the routine outlives the call: references could
// dangle once it waits for a frame.
Routine Utils::SetTexture(Ref<RawImage> uiImage, std::string textureLocalUrl)
{
    // The path is taken back out of the address, so the folder check below judges the same address
    // that is later loaded.
    const std::string url = FileUrlOf(textureLocalUrl);
    std::string error;
    const std::string path = TextureLoad::PathFromUrl(url, error);
    if (path.empty()) {
        Log::Warn("Utils SetTexture {}: {}", textureLocalUrl, error);
        co_return;
    }
    // Pictures shown through here came from the promotion server: nothing outside the game's
    // own folder is ever read for them.
    if (!IsInsideDataDir(path)) {
        Log::Warn("Utils SetTexture refused {}: not inside the data directory {}", path, Files::DataDir());
        co_return;
    }
    const std::shared_ptr<TextureLoad> load = TextureLoad::Start(url, TextureLoad::Origin::Downloaded);
    while (!load->IsDone())
        co_await WaitFrame{};
    if (!load->Error().empty()) {
        Log::Warn("Utils SetTexture {}: {}", textureLocalUrl, load->Error());
        co_return;
    }
    // The image is looked up only now, since it may have been destroyed during the frames spent
    // waiting.
    if (RawImage* image = uiImage.Get(); image != nullptr && load->GetTexture())
        image->SetTexture(load->GetTexture());
}

// Returns a reference to the shared list, which the next call empties and refills; copy it to keep
// an older state. Without an activity the list ends up empty.
const std::vector<std::string>& Utils::GetAllPackages()
{
    auto& packages = InstalledPackages();
    packages.clear();
    if (Activity* activity = DeviceBridge::GetActivity())
        packages = activity->InstalledPackages();
    return packages;
}

bool Utils::IsPackageInstalled(std::string_view packageName)
{
    // Does not ask the device, so the answer is false for every name until GetAllPackages has
    // filled the list.
    const auto& packages = InstalledPackages();
    return std::find(packages.begin(), packages.end(), packageName) != packages.end();
}

std::string Utils::FormatTime(int time)
{
    return TwoDigits(time / 60) + ":" + TwoDigits(time % 60);
}

std::optional<std::vector<std::string>> Utils::SplitStr(std::string_view str)
{
    if (str.empty())
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are kept, including one after a trailing comma: "a,,b," gives "a", "", "b" and
    // "".
    while (start <= str.size()) {
        size_t end = str.find(',', start);
        if (end == std::string_view::npos)
            end = str.size();
        parts.emplace_back(str.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void Utils::UmengOnEvnet(const std::string& eventKey, const std::string& eventValue)
{
    // The phone's second analytics agent, not the game agent the ad manager reports to.
    if (EventAgent* agent = DeviceBridge::GetEventAgent())
        agent->OnEvent(eventKey, eventValue);
}

void Utils::ResetForTests() { InstalledPackages().clear(); }

} // namespace bb
