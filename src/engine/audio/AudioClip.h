#pragma once

#include <memory>
#include <string>

namespace bb {

// A loaded sound: its name (the resource path it came from, "Sound/shoot.wav"), its file, its
// length and, with real output, the decoded samples. Clips are shared and immutable; the audio
// system caches them by name for the run of its engine.
class AudioClip {
public:
    AudioClip(std::string name, std::string file, float length, std::shared_ptr<void> samples = {})
        : mName(std::move(name)), mFile(std::move(file)), mLength(length), mSamples(std::move(samples))
    {
    }

    const std::string& GetName() const { return mName; }
    const std::string& GetFile() const { return mFile; }
    // Seconds.
    float GetLength() const { return mLength; }
    // The output's decoded form (a mixer chunk); null for the null output.
    void* Samples() const { return mSamples.get(); }

    // The clip at `resourcePath` through the current engine's audio system (cached); null, logged,
    // when the file is missing or cannot be decoded.
    static std::shared_ptr<AudioClip> Load(const std::string& resourcePath);

private:
    std::string mName;
    std::string mFile;
    float mLength;
    std::shared_ptr<void> mSamples;
};

} // namespace bb
