/*
 * Turns an address into a texture in two pumped steps. Start resolves the address to a path and
 * queues the load in a list shared by the whole process; PumpAll, run at the start of each engine
 * frame, moves every queued load on by one stage, from reading to decoding to done. A failure at
 * any point goes through Fail, which ends the load with its message, and finished loads leave the
 * list while callers keep their own shared pointer.
 */
#include "engine/render/TextureLoad.h"

#include "engine/core/Engine.h"
#include "engine/platform/Files.h"
#include "engine/render/ImageCheck.h"
#include "engine/render/Texture.h"

#include <fstream>

namespace bb {

namespace {

std::vector<std::shared_ptr<TextureLoad>>& Pending()
{
    static std::vector<std::shared_ptr<TextureLoad>> pending;
    return pending;
}

// The pump service lives as long as the engine that runs it: the token it holds dies with the
// engine's service list, and the next load registers again with the engine of its time.
std::weak_ptr<int>& ServiceToken()
{
    static std::weak_ptr<int> token;
    return token;
}

// The lambda owns the token and the static holds it weakly, so an expired token means no live
// engine has the pump. Without an engine nothing is registered, and queued loads wait until a
// later Start finds one or PumpAll is called directly.
void EnsurePump()
{
    if (!Engine::Exists() || !ServiceToken().expired())
        return;
    auto token = std::make_shared<int>(0);
    ServiceToken() = token;
    Engine::Current().AddService(FramePhase::BeginFrame, [token] { TextureLoad::PumpAll(); });
}

// Returns -1 for a character that is not a hex digit, which PathFromUrl uses to tell an escape
// from a plain '%'.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string TextureLoad::PathFromUrl(const std::string& url, std::string& error)
{
    std::string rest = url;
    const size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        if (url.compare(0, scheme, "file") != 0) {
            error = "TextureLoad: only local files can be loaded, not '" + url + "'";
            return {};
        }
        rest = url.substr(scheme + 3);
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') {
            error = "TextureLoad: '" + url + "' names another host";
            return {};
        }
    }
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. A '%' without two hex digits after it is kept as it
        // stands. Plain paths are decoded too, so a file name that really contains "%20" must be
        // written "%2520".
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    // An escape of "%00" would put a terminator inside the path, and file calls that take C
    // strings would stop there and open a different name.
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = "TextureLoad: empty or malformed address '" + url + "'";
        return {};
    }
    return path;
}

std::shared_ptr<TextureLoad> TextureLoad::Start(const std::string& url, Origin origin)
{
    auto load = std::shared_ptr<TextureLoad>(new TextureLoad());
    load->mUrl = url;
    load->mOrigin = origin;
    std::string error;
    load->mPath = PathFromUrl(url, error);
    if (load->mPath.empty()) {
        // A bad address is already done when Start returns and never enters the list; a missing
        // file shows only at a later pump.
        load->Fail(error);
        return load;
    }
    Pending().push_back(load);
    EnsurePump();
    return load;
}

void TextureLoad::Fail(std::string message)
{
    mError = std::move(message);
    mBytes.clear();
    mStage = Stage::Done;
}

void TextureLoad::Advance()
{
    switch (mStage) {
    case Stage::Read: {
        // A downloaded picture lives in the data folder, whose files are never followed
        // through a symbolic link.
        if (mOrigin == Origin::Downloaded && Files::IsLink(mPath)) {
            Fail("TextureLoad: '" + mPath + "' is a symbolic link, which is not followed");
            return;
        }
        // Opened at its end, so tellg gives the size before anything is allocated.
        std::ifstream in(mPath, std::ios::binary | std::ios::ate);
        if (!in) {
            Fail("TextureLoad: cannot open '" + mPath + "'");
            return;
        }
        const std::streamoff size = in.tellg();
        if (size <= 0) {
            Fail("TextureLoad: '" + mPath + "' is empty");
            return;
        }
        const size_t limit = mOrigin == Origin::Downloaded ? ImageCheck::kMaxBytes : kMaxBytes;
        if (static_cast<size_t>(size) > limit) {
            Fail("TextureLoad: '" + mPath + "' is larger than the picture limit of " + std::to_string(limit) + " bytes");
            return;
        }
        mBytes.resize(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(mBytes.data()), size)) {
            Fail("TextureLoad: cannot read '" + mPath + "'");
            return;
        }
        mStage = Stage::Decode;
        return;
    }
    case Stage::Decode: {
        std::string error;
        if (mOrigin == Origin::Downloaded) {
            mTexture = ImageCheck::Decode(mBytes.data(), mBytes.size(), mPath, error);
            if (!mTexture) {
                Fail("TextureLoad: " + error);
                return;
            }
        } else {
            mTexture = Texture::FromMemory(mBytes.data(), mBytes.size(), mPath, error);
        }
        // Only a packaged picture can arrive here without a texture, as the downloaded branch has
        // returned by then.
        if (!mTexture) {
            Fail("TextureLoad: '" + mPath + "' is not a picture: " + error);
            return;
        }
        mBytes.clear();
        // Clearing alone keeps the capacity, and a caller may hold the finished load for long.
        mBytes.shrink_to_fit();
        mStage = Stage::Done;
        return;
    }
    case Stage::Done:
        return;
    }
}

void TextureLoad::PumpAll()
{
    auto& pending = Pending();
    if (pending.empty())
        return;
    auto batch = pending; // a load's completion may start another
    for (auto& load : batch)
        load->Advance();
    // A load started during the loop is still at its read stage, so it stays for the next pump.
    std::erase_if(pending, [](const auto& l) { return l->IsDone(); });
}

} // namespace bb
