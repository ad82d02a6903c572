#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bb {

class Texture;

// How much a picture from outside may be: file size, and pixels along each side.
struct ImageLimits {
    static constexpr size_t kMaxBytes = 4u << 20;
    static constexpr int kMaxSide = 4096;
    size_t maxBytes = kMaxBytes;
    int maxSide = kMaxSide;
};

// Pictures that come from outside the game (downloaded promotion icons and pictures) are looked
// at before anything decodes them. A file passes when it is no larger than a few megabytes, is a
// PNG or a JPEG by its magic bytes, has a well-formed header whose width and height are each
// between 1 and 4096 pixels, and is complete (a PNG's chunks, picture data among them, each lie
// inside the file up to its IEND chunk; a JPEG has its end marker after the scan). Only then is
// it decoded, by the decoder of the format found, and it must decode to the size its header
// states. So a file that claims 30000 x 30000 pixels never reaches the decoder, a text file
// named .png never becomes a texture, and a chunk that claims more bytes than the file holds
// never makes the decoder read past the end (it would decode whatever its buffer held, for
// seconds).
//
// Cost: the checks read a PNG's chunk headers, a JPEG's header and last few kilobytes; decoding
// is the usual cost.
// Messages start with "ImageCheck: " and name the file.
class ImageCheck {
public:
    using Limits = ImageLimits;
    static constexpr size_t kMaxBytes = ImageLimits::kMaxBytes;
    static constexpr int kMaxSide = ImageLimits::kMaxSide;

    enum class Format { Png, Jpeg };
    static const char* FormatName(Format format);

    struct Header {
        Format format = Format::Png;
        int width = 0;
        int height = 0;
    };

    struct [[nodiscard]] Result {
        bool ok = false;
        Header header;
        std::string message; // why it failed; empty when ok
        explicit operator bool() const { return ok; }
    };

    // Checks a picture held in memory; `name` (a path) only goes into the message.
    static Result Inspect(const uint8_t* data, size_t size, const std::string& name, const Limits& limits = {});
    // Reads the file, refusing it unread when it is larger than the limit, and inspects it.
    static Result InspectFile(const std::string& path, const Limits& limits = {});

    // Inspects, then decodes. Null with `error` set when the picture fails either step; nothing
    // is logged (the caller reports it with its own context).
    static std::shared_ptr<Texture> Decode(const uint8_t* data, size_t size, const std::string& name,
                                           std::string& error, const Limits& limits = {});
    // Reads, inspects and decodes a file; a failure is logged as one warning and returned in
    // `error`.
    static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string& error, const Limits& limits = {});
};

} // namespace bb
