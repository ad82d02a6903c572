#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bb {

class AudioClip;

// A clip being loaded from a file address; done in a later frame (after that frame's audio
// step), with the clip or with an error text.
class AudioClipRequest {
public:
    bool IsDone() const { return mDone; }
    const std::shared_ptr<AudioClip>& GetClip() const { return mClip; }
    const std::string& GetError() const { return mError; }
    const std::string& GetUrl() const { return mUrl; }

private:
    friend class AudioSystem;
    std::string mUrl;
    uint64_t mIssuedFrame = 0;
    bool mDone = false;
    std::shared_ptr<AudioClip> mClip;
    std::string mError;
};

} // namespace bb
