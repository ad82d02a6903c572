#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class Texture;

// Loading a picture file into a texture over several frames, as the promotion pictures are: the
// file is read on one frame and decoded on the next, so a big picture never stalls a frame with
// both. Addresses are local files, plain or as "file:///absolute/path" (percent escapes decoded);
// other schemes fail with an error. Loads advance at the start of each engine frame.
//
//     auto load = TextureLoad::Start(path);
//     while (!load->IsDone()) co_await WaitFrame{};
//     if (load->Error().empty()) image->SetTexture(load->GetTexture());
//
// A downloaded file is outside input: started as Origin::Downloaded it must pass ImageCheck (a
// few megabytes at most, a PNG or JPEG of sane dimensions by its header) before it is decoded.
class TextureLoad {
public:
    enum class Origin { Packaged, Downloaded };
    static std::shared_ptr<TextureLoad> Start(const std::string& url, Origin origin = Origin::Packaged);

    bool IsDone() const { return mStage == Stage::Done; }
    // Empty on success; otherwise starts with "TextureLoad: ".
    const std::string& Error() const { return mError; }
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    const std::string& Url() const { return mUrl; }

    // Advances every unfinished load by one step (the engine calls it each frame).
    static void PumpAll();
    // The file path of a "file://" address or a plain path; empty with `error` set otherwise.
    static std::string PathFromUrl(const std::string& url, std::string& error);

    // Files larger than this are refused rather than read into memory.
    static constexpr size_t kMaxBytes = 32u << 20;

private:
    enum class Stage { Read, Decode, Done };
    void Advance();
    void Fail(std::string message);

    std::string mUrl;
    std::string mPath;
    Origin mOrigin = Origin::Packaged;
    Stage mStage = Stage::Read;
    std::vector<uint8_t> mBytes;
    std::string mError;
    std::shared_ptr<Texture> mTexture;
};

} // namespace bb
