/*
 * Screens PNG and JPEG bytes before SDL_image sees them, then turns accepted ones into textures.
 * Inspect picks the walker for the format by the leading bytes; InspectPng and InspectJpeg step
 * through the file's own length fields and return either a header or a refusal built by Fail.
 * InspectFile and LoadFile get their bytes through ReadCapped, which applies the size limit before
 * allocating. Decode repeats Inspect on whatever it is given, so a caller need not inspect first,
 * and LoadFile passes through it as well. No state is kept between calls apart from the checksum
 * table.
 */
#include "engine/render/ImageCheck.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace bb {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The whole IEND chunk: zero length, its type and its fixed CRC.
constexpr uint8_t kPngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// Writers may leave a little padding after the end of the picture; more than this is not a
// picture that ended.
constexpr size_t kTailWindow = 4096;

// Each byte is widened to unsigned before shifting; a plain byte promotes to signed int, and a top
// byte of 0x80 or more would then shift into the sign bit.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// CRC-32 as PNG uses it, one byte at a time: the low byte of the running value, mixed with the
// input byte, picks the table entry to fold in. The value starts with all bits set and is inverted
// at the end; both steps are needed to match the checksums stored in files.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    // Built once, on the first call; the language makes initialisation of a function-local static
    // thread-safe.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The result keeps its default ok = false and default header, so only the message is meaningful
// after a refusal.
ImageCheck::Result Fail(const std::string& name, const std::string& why)
{
    ImageCheck::Result r;
    r.message = "ImageCheck: '" + name + "' refused: " + why;
    return r;
}

std::string SizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Takes 64 bits so that an unsigned 32-bit side keeps its value: 0xFFFFFFFF arrives as 4294967295
// and fails the upper bound instead of turning into -1.
bool SaneSide(int64_t side, int maxSide) { return side >= 1 && side <= maxSide; }

ImageCheck::Result InspectPng(const uint8_t* d, size_t n, const std::string& name, const ImageCheck::Limits& limits)
{
    // Signature, then the IHDR chunk: length 13, type, width, height, depth, colour type,
    // compression, filter, interlace, CRC.
    if (n < 8 + 25)
        return Fail(name, "a PNG too short to hold its header (" + std::to_string(n) + " bytes)");
    // The offsets below count from the chunk's start: length at 0, type at 4, the 13 data bytes at
    // 8 to 20, checksum at 21. The 33-byte minimum above covers them all.
    const uint8_t* ihdr = d + 8;
    if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return Fail(name, "a PNG without its IHDR header");
    // A chunk's checksum covers its type and data but not its length, hence 4 + 13 = 17 bytes from
    // offset 4. It is verified before any header field is used.
    if (Crc32(ihdr + 4, 17) != BigEndian32(ihdr + 21))
        return Fail(name, "a PNG whose header is damaged (bad checksum)");
    const uint32_t w = BigEndian32(ihdr + 8), h = BigEndian32(ihdr + 12);
    const int depth = ihdr[16], colour = ihdr[17];
    if (!SaneSide(w, limits.maxSide) || !SaneSide(h, limits.maxSide))
        return Fail(name, "a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (each side must be 1 to " +
                              std::to_string(limits.maxSide) + ")");
    // The depths PNG allows for each colour type: 0 is grey, 3 palette, 2 RGB, 4 grey with alpha,
    // 6 RGB with alpha. So a palette picture of depth 16 is refused, as is RGB of depth 4.
    const bool depthOk = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                         (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                         ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    // The last three header bytes are compression and filter method, for which the standard
    // defines only 0, and interlace, which is 0 or 1.
    if (!depthOk || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1)
        return Fail(name, "a PNG with an impossible header (colour type " + std::to_string(colour) + ", depth " +
                              std::to_string(depth) + ")");
    // Every chunk must lie inside the file, up to the IEND chunk. The decoder is not told where
    // the file ends: a chunk whose length runs past it is filled from whatever its buffer held,
    // and such a file of a few hundred bytes kept the decoder busy for seconds.
    size_t at = 8;
    size_t chunks = 0;
    bool haveData = false;
    while (true) {
        // A chunk takes at least 12 bytes: length, type and checksum. The subtraction cannot wrap,
        // because at never passes n: it starts at 8 in a file of at least 33 bytes and advances
        // only over chunks found to fit.
        if (n - at < 12)
            return Fail(name, "a PNG that does not end (no IEND chunk: the file is cut short)");
        const uint32_t length = BigEndian32(d + at);
        ++chunks;
        // Comparing with the space left, rather than adding length to at, avoids overflow. With n
        // = 100 and at = 33, a length of 55 just fits and 56 is refused. PNG itself caps lengths
        // at 0x7FFFFFFF.
        if (length > 0x7FFFFFFFu || length > n - at - 12)
            return Fail(name, "a PNG that does not end (chunk " + std::to_string(chunks) +
                                  " runs past the end of the file: it is cut short or damaged)");
        const uint8_t* type = d + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            haveData = true;
        if (std::memcmp(type, "IEND", 4) == 0) {
            // Comparing all 12 bytes also rejects an IEND with a non-zero length or a wrong
            // checksum. The checksums of the chunks between IHDR and IEND are not verified here.
            if (std::memcmp(d + at, kPngEnd, sizeof kPngEnd) != 0)
                return Fail(name, "a PNG whose IEND chunk is damaged");
            at += sizeof kPngEnd;
            break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    if (!haveData)
        return Fail(name, "a PNG without picture data (no IDAT chunk)");
    // Exactly 4096 trailing bytes still pass; 4097 do not.
    if (n - at > kTailWindow)
        return Fail(name, "a PNG that does not end at its IEND chunk (" + std::to_string(n - at) + " bytes follow it)");
    ImageCheck::Result r;
    r.ok = true;
    // The casts to int lose nothing, since both sides have passed the maxSide check.
    r.header = {ImageCheck::Format::Png, static_cast<int>(w), static_cast<int>(h)};
    return r;
}

bool IsFrameMarker(uint8_t m)
{
    // SOF0..SOF15 less DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Relies on Inspect having matched FF D8 FF, so n is at least 3 and the first marker's FF is at
// offset 2.
ImageCheck::Result InspectJpeg(const uint8_t* d, size_t n, const std::string& name, const ImageCheck::Limits& limits)
{
    // Walk the marker segments after SOI up to the first scan; the frame header on the way gives
    // the size. Entropy-coded data never holds FF D9 (an FF there is always stuffed), so an end
    // marker after the scan's header means the picture data is complete.
    size_t at = 2;
    bool haveFrame = false;
    uint32_t w = 0, h = 0;
    while (true) {
        if (at >= n || d[at] != 0xFF)
            return Fail(name, "a JPEG whose marker segments are damaged or cut short");
        // A marker may be preceded by any number of FF bytes; the first byte that is not FF is its
        // code.
        while (at < n && d[at] == 0xFF)
            ++at; // fill bytes
        if (at >= n)
            return Fail(name, "a JPEG cut short in its header");
        const uint8_t marker = d[at++];
        // TEM and the restart markers RST0 to RST7 stand alone, so reading a length after them
        // would take the next marker for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00)
            return Fail(name, "a JPEG without a picture before its end");
        if (at + 2 > n)
            return Fail(name, "a JPEG cut short in its header");
        // The length counts its own two bytes but not the marker, so 2 is the smallest legal value
        // and at + length is where the next marker starts. It has at most 16 bits, which keeps
        // that sum from overflowing.
        const size_t length = BigEndian16(d + at);
        if (length < 2 || at + length > n)
            return Fail(name, "a JPEG whose marker segments are damaged or cut short");
        if (IsFrameMarker(marker)) {
            // Offsets from the length field: sample precision at 2, height at 3, width at 5,
            // component count at 7. Eight bytes are therefore needed before any of them is read.
            if (length < 8)
                return Fail(name, "a JPEG with a damaged frame header");
            h = BigEndian16(d + at + 3);
            w = BigEndian16(d + at + 5);
            const int components = d[at + 7];
            if (!SaneSide(w, limits.maxSide) || !SaneSide(h, limits.maxSide))
                return Fail(name, "a JPEG of " + std::to_string(w) + " x " + std::to_string(h) +
                                      " pixels (each side must be 1 to " + std::to_string(limits.maxSide) + ")");
            // Each component adds three bytes to the 8-byte fixed part, so a colour picture with 3
            // components needs a length of at least 17.
            if (components < 1 || components > 4 || length < 8u + 3u * static_cast<size_t>(components))
                return Fail(name, "a JPEG with a damaged frame header");
            haveFrame = true;
        }
        if (marker == 0xDA) {
            if (!haveFrame)
                return Fail(name, "a JPEG whose scan comes before its frame header");
            const size_t scan = at + length;
            // Searches the last 4096 bytes only, and never before the scan data, so an FF D9
            // inside an earlier segment, such as an embedded thumbnail, does not count. With n =
            // 10000 and scan = 600, from is 5904. The loop runs backwards because the marker
            // normally sits at the very end.
            const size_t from = std::max(scan, n > kTailWindow ? n - kTailWindow : size_t{0});
            bool ended = false;
            for (size_t i = n - 1; i > from && !ended; --i)
                ended = d[i - 1] == 0xFF && d[i] == 0xD9;
            if (!ended)
                return Fail(name, "a JPEG that does not end (no end marker: the file is cut short)");
            ImageCheck::Result r;
            r.ok = true;
            r.header = {ImageCheck::Format::Jpeg, static_cast<int>(w), static_cast<int>(h)};
            return r;
        }
        at += length;
    }
}

} // namespace

const char* ImageCheck::FormatName(Format format) { return format == Format::Png ? "PNG" : "JPEG"; }

ImageCheck::Result ImageCheck::Inspect(const uint8_t* data, size_t size, const std::string& name, const Limits& limits)
{
    if (!data || size == 0)
        return Fail(name, "the file is empty");
    if (size > limits.maxBytes)
        return Fail(name, "the file has " + std::to_string(size) + " bytes, more than the limit of " +
                              std::to_string(limits.maxBytes));
    // The length is tested before each comparison, so a file shorter than a signature is never
    // read past its end.
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return InspectPng(data, size, name, limits);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return InspectJpeg(data, size, name, limits);
    return Fail(name, "not a PNG or JPEG picture");
}

namespace {

// Reads a whole file of at most `maxBytes`; larger files are refused before they are read.
bool ReadCapped(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, ImageCheck::Result& failure)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure = Fail(path, std::string("cannot open it: ") + std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // that is read below. Directories and devices stop here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        failure = Fail(path, "not a regular file");
        return false;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size == 0 || size > maxBytes) {
        ::close(fd);
        failure = size == 0 ? Fail(path, "the file is empty")
                            : Fail(path, "the file has " + std::to_string(size) + " bytes, more than the limit of " +
                                             std::to_string(maxBytes));
        return false;
    }
    out.resize(static_cast<size_t>(size));
    size_t got = 0;
    // One read may return fewer bytes than asked for, so it repeats until the buffer is full. An
    // interrupted call is retried; an error or an early end of file leaves got short and is
    // refused below. Bytes appended after the size was taken are not read.
    while (got < out.size()) {
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    if (got != out.size()) {
        failure = Fail(path, "the file changed while it was read");
        return false;
    }
    return true;
}

} // namespace

ImageCheck::Result ImageCheck::InspectFile(const std::string& path, const Limits& limits)
{
    std::vector<uint8_t> bytes;
    Result failure;
    if (!ReadCapped(path, limits.maxBytes, bytes, failure))
        return failure;
    return Inspect(bytes.data(), bytes.size(), path, limits);
}

std::shared_ptr<Texture> ImageCheck::Decode(const uint8_t* data, size_t size, const std::string& name,
                                            std::string& error, const Limits& limits)
{
    const Result checked = Inspect(data, size, name, limits);
    if (!checked) {
        error = checked.message;
        return nullptr;
    }
    const Header& header = checked.header;
    // SDL takes the size as an int. The default limit is far below this bound, so it matters only
    // to callers that pass a larger maxBytes.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "ImageCheck: '" + name + "' refused: the file is too large to decode";
        return nullptr;
    }
    // SDL reads straight from the caller's memory without copying it, so data has to stay valid
    // until the load below returns. The 1 passed there makes SDL_image close the stream, also when
    // decoding fails.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The decoder of the format the bytes were checked as, never a guess from the contents.
    SDL_Surface* surface = rw ? IMG_LoadTyped_RW(rw, 1, header.format == Format::Png ? "PNG" : "JPG") : nullptr;
    if (!surface) {
        const char* why = IMG_GetError();
        error = "ImageCheck: '" + name + "' refused: the " + FormatName(header.format) + " does not decode (" +
                (why && *why ? why : "no reason given") + ")";
        return nullptr;
    }
    // Callers may rely on the size that was checked against the limits, so a picture that decodes
    // to another size is dropped and its surface freed here.
    if (surface->w != header.width || surface->h != header.height) {
        error = "ImageCheck: '" + name + "' refused: its header says " + SizeText(header.width, header.height) +
                " but it decodes to " + SizeText(surface->w, surface->h);
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto texture = Texture::FromSurface(surface, name);
    if (!texture)
        error = "ImageCheck: '" + name + "' refused: no memory for its pixels";
    return texture;
}

std::shared_ptr<Texture> ImageCheck::LoadFile(const std::string& path, std::string& error, const Limits& limits)
{
    std::vector<uint8_t> bytes;
    Result failure;
    std::shared_ptr<Texture> texture;
    if (!ReadCapped(path, limits.maxBytes, bytes, failure))
        error = failure.message;
    else
        texture = Decode(bytes.data(), bytes.size(), path, error, limits);
    // Covers both a refused read and a failed decode; each has filled error by this point.
    if (!texture)
        Log::Warn("{}", error);
    return texture;
}

} // namespace bb
