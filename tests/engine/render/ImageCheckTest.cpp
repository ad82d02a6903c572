#include "engine/TestScratchDir.h"
#include "engine/render/RenderTestFixture.h"

#include "engine/core/Log.h"
#include "engine/render/ImageCheck.h"
#include "engine/render/RawImage.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureLoad.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace bb::test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A real picture of w x h pixels with a few colours, as SDL_image writes it.
Bytes MakePicture(ImageCheck::Format format, int w, int h, const std::string& scratch)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | 0x40;
    const int rc = format == ImageCheck::Format::Png ? IMG_SavePNG(s, scratch.c_str()) : IMG_SaveJPG(s, scratch.c_str(), 90);
    SDL_FreeSurface(s);
    EXPECT_EQ(rc, 0) << IMG_GetError();
    return ReadBytes(scratch);
}

uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

void PutBigEndian32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The same PNG with another size in its header (and a header checksum that matches it).
Bytes PngClaiming(Bytes png, uint32_t w, uint32_t h)
{
    PutBigEndian32(png, 16, w);
    PutBigEndian32(png, 20, h);
    PutBigEndian32(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

// The same JPEG with another size in its frame header.
Bytes JpegClaiming(Bytes jpeg, uint16_t w, uint16_t h)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(h >> 8), jpeg[i + 6] = static_cast<uint8_t>(h);
            jpeg[i + 7] = static_cast<uint8_t>(w >> 8), jpeg[i + 8] = static_cast<uint8_t>(w);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

Bytes Cut(Bytes b, size_t keep)
{
    b.resize(std::min(keep, b.size()));
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace

// Every kind of file a promotion server (or a broken one) can send, through the real decoders.
TEST(ImageCheckTest, OnlyCompletePngAndJpegPicturesOfSaneSizeDecode)
{
    ScratchDir dir;
    const Bytes png = MakePicture(ImageCheck::Format::Png, 40, 24, dir / "a.png");
    const Bytes jpeg = MakePicture(ImageCheck::Format::Jpeg, 32, 48, dir / "a.jpg");
    ASSERT_GT(png.size(), 60u);
    ASSERT_GT(jpeg.size(), 200u);

    // A PNG whose checks pass but whose compressed data is damaged: only the decoder can tell.
    Bytes damagedData = png;
    for (size_t i = 45; i < damagedData.size() - 20; ++i)
        damagedData[i] ^= 0x5A;
    // Exactly one byte over the limit, made of a valid picture and padding.
    Bytes oversized = png;
    oversized.resize(ImageCheck::kMaxBytes + 1, 0);
    Bytes gif = Text("GIF89a");
    gif.resize(64, 0);
    // The first chunk after the header (IDAT) claims more bytes than the file holds.
    Bytes longChunk = png;
    longChunk[33] = 0x7F;
    // The 337-byte PNG the fuzzer found (fuzz/regressions/image): its IDAT claims 71753 bytes,
    // and given to the decoder it kept it busy for about twelve seconds.
    const Bytes found = ReadBytes(std::string(BB_RESOURCE_DIR) + "/../fuzz/regressions/image/idat-past-end-of-file.png");
    ASSERT_EQ(found.size(), 337u);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* refusal; // null: decodes
        int width = 0, height = 0;
    };
    const Case cases[] = {
        {"valid.png", png, nullptr, 40, 24},
        {"valid.jpg", jpeg, nullptr, 32, 48},
        {"largest.png", PngClaiming(png, 4096, 1), "does not decode"}, // the size passes; the data does not match it
        {"truncated.png", Cut(png, png.size() / 2), "does not end"},
        {"header-only.png", Cut(png, 40), "does not end"},
        {"long-chunk.png", longChunk, "chunk 2 runs past the end of the file"},
        {"fuzzer-found.png", found, "chunk 2 runs past the end of the file"},
        {"no-data.png", [&] { Bytes b(png.begin(), png.begin() + 33); b.insert(b.end(), png.end() - 12, png.end()); return b; }(),
         "without picture data"},
        {"signature-only.png", Cut(png, 8), "too short"},
        {"truncated.jpg", Cut(jpeg, jpeg.size() - 40), "does not end"},
        {"jpeg-header-cut.jpg", Cut(jpeg, 30), "cut short"},
        {"notes.png", Text("<html>404 Not Found</html>\n"), "not a PNG or JPEG"},
        {"animation.png", gif, "not a PNG or JPEG"},
        {"huge.png", PngClaiming(png, 30000, 30000), "30000 x 30000 pixels"},
        {"tall.png", PngClaiming(png, 1, 4097), "1 x 4097 pixels"},
        {"zero.png", PngClaiming(png, 0, 10), "0 x 10 pixels"},
        {"huge.jpg", JpegClaiming(jpeg, 30000, 30000), "30000 x 30000 pixels"},
        {"zero-height.jpg", JpegClaiming(jpeg, 32, 0), "32 x 0 pixels"},
        {"bad-checksum.png", [&] { Bytes b = png; b[18] ^= 1; return b; }(), "bad checksum"},
        {"damaged-data.png", damagedData, "does not decode"},
        {"empty.png", {}, "empty"},
        {"oversized.png", oversized, "more than the limit of 4194304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WriteBytes(path, c.bytes);

        const ImageCheck::Result inspected = ImageCheck::InspectFile(path);
        std::string error;
        LogCapture log;
        Log::SetQuiet(true);
        const auto texture = ImageCheck::LoadFile(path, error);
        Log::SetQuiet(false);
        if (!c.refusal) {
            ASSERT_TRUE(inspected) << inspected.message;
            ASSERT_NE(texture, nullptr) << error;
            EXPECT_EQ(texture->Width(), c.width);
            EXPECT_EQ(texture->Height(), c.height);
            EXPECT_EQ(inspected.header.width, c.width);
            EXPECT_EQ(inspected.header.height, c.height);
            EXPECT_TRUE(error.empty());
            EXPECT_EQ(log.Lines().size(), 0u);
            continue;
        }
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        EXPECT_EQ(error.rfind("ImageCheck: '" + path + "' refused: ", 0), 0u) << error;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warn);
        EXPECT_EQ(log.Lines()[0].text, error);
        // The header checks alone already refuse everything except what only decoding can find.
        EXPECT_EQ(static_cast<bool>(inspected), std::string(c.refusal) == "does not decode") << inspected.message;
    }
}

TEST(ImageCheckTest, LimitsAreSettings)
{
    ScratchDir dir;
    const Bytes png = MakePicture(ImageCheck::Format::Png, 40, 24, dir / "a.png");
    EXPECT_TRUE(ImageCheck::Inspect(png.data(), png.size(), "a.png", {.maxBytes = png.size(), .maxSide = 40}));
    const auto smallFile = ImageCheck::Inspect(png.data(), png.size(), "a.png", {.maxBytes = png.size() - 1});
    EXPECT_NE(smallFile.message.find("more than the limit"), std::string::npos) << smallFile.message;
    const auto narrow = ImageCheck::Inspect(png.data(), png.size(), "a.png", {.maxSide = 39});
    EXPECT_NE(narrow.message.find("40 x 24 pixels (each side must be 1 to 39)"), std::string::npos) << narrow.message;
    EXPECT_FALSE(ImageCheck::InspectFile(dir.Path()).ok) << "a folder is no picture";
    EXPECT_NE(ImageCheck::InspectFile(dir / "missing.png").message.find("cannot open"), std::string::npos);
}

class ImageCheckLoadTest : public RenderFixture {
protected:
    ScratchDir dir;
};

// A downloaded file goes through the checks on its way to the screen; the game's own packaged
// pictures do not need them.
TEST_F(ImageCheckLoadTest, DownloadedPicturesAreCheckedBeforeTheyAreDecoded)
{
    const Bytes png = MakePicture(ImageCheck::Format::Png, 40, 24, dir / "a.png");
    WriteBytes(dir / "good.png", png);
    WriteBytes(dir / "huge.png", PngClaiming(png, 30000, 30000));
    Bytes big = png;
    big.resize(ImageCheck::kMaxBytes + 10, 0);
    WriteBytes(dir / "big.png", big);

    RawImage* raw = AddNode("Picture", {0, 0}, {100, 100})->AddComponent<RawImage>();
    auto loadWith = [&](const std::string& name, TextureLoad::Origin origin) {
        raw->SetTexture(nullptr);
        LogCapture log;
        Log::SetQuiet(true);
        raw->LoadTexture("file://" + (dir / name), origin);
        for (int i = 0; i < 5 && raw->IsLoading(); ++i)
            engine->Frame();
        Log::SetQuiet(false);
        EXPECT_FALSE(raw->IsLoading());
        return raw->LastError();
    };
    EXPECT_EQ(loadWith("good.png", TextureLoad::Origin::Downloaded), "");
    ASSERT_NE(raw->GetTexture(), nullptr);
    EXPECT_EQ(raw->GetTexture()->Width(), 40);

    const std::string huge = loadWith("huge.png", TextureLoad::Origin::Downloaded);
    EXPECT_NE(huge.find("ImageCheck: "), std::string::npos) << huge;
    EXPECT_NE(huge.find("30000 x 30000 pixels"), std::string::npos) << huge;
    EXPECT_EQ(raw->GetTexture(), nullptr);

    const std::string tooBig = loadWith("big.png", TextureLoad::Origin::Downloaded);
    EXPECT_NE(tooBig.find("larger than the picture limit of 4194304 bytes"), std::string::npos) << tooBig;
    // The packaged path keeps its own larger limit: the same file reaches the decoder, which
    // reads the picture and ignores the padding.
    EXPECT_EQ(loadWith("big.png", TextureLoad::Origin::Packaged), "");
}

} // namespace bb::test
