/*
 * Writes small PNG files to a scratch folder, loads them into a RawImage by address and checks the
 * texture, the error text and the drawn result. LoadTexture only starts the work: engine frames
 * carry it forward, so the tests run frames until loading ends before they look at the outcome.
 * The last test needs no renderer and checks only how addresses turn into local paths.
 */
#include "engine/TestScratchDir.h"
#include "engine/render/RenderTestFixture.h"

#include "engine/core/Log.h"
#include "engine/render/RawImage.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureLoad.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

namespace bb::test {

namespace {

class RenderRawImageTest : public RenderFixture {
protected:
    // Writes a w x h PNG of one colour.
    std::string WritePng(const std::string& name, int w, int h, uint32_t argb)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        const std::string path = dir / name;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function returning a string.
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    }
    RawImage* AddRaw()
    {
        RawImage* raw = AddNode("Icon", {0, 0}, {100, 100})->AddComponent<RawImage>();
        return raw;
    }
    // Runs frames until the load is over (at most `limit`); returns how many it took.
    int FramesUntilLoaded(RawImage* raw, int limit = 10)
    {
        // Returns 0 when nothing is loading. The limit keeps a stuck load from hanging the test,
        // so reaching it does not mean the load ended.
        int n = 0;
        while (raw->IsLoading() && n < limit) {
            engine->Frame();
            ++n;
        }
        return n;
    }
    ScratchDir dir;
};

} // namespace

TEST_F(RenderRawImageTest, PictureFileLoadsOverSeveralFramesAndShows)
{
    // Width and height differ so that swapping them would show.
    const std::string path = WritePng("pic.png", 8, 4, 0xFF00FF00u);
    RawImage* raw = AddRaw();
    auto load = raw->LoadTexture("file://" + path);
    EXPECT_FALSE(load->IsDone());
    engine->Frame();
    EXPECT_FALSE(load->IsDone()) << "read on one frame, decoded on the next";
    // The 1 counts the frame already run above. The load was still unfinished then, so at least
    // one more is needed: two or three in total.
    const int frames = 1 + FramesUntilLoaded(raw);
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 3);
    ASSERT_NE(raw->GetTexture(), nullptr);
    EXPECT_EQ(raw->GetTexture()->Width(), 8);
    EXPECT_EQ(raw->GetTexture()->Height(), 4);
    EXPECT_TRUE(raw->LastError().empty());
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kGreen);
}

TEST_F(RenderRawImageTest, FailedLoadLeavesTheTextureUnchangedAndReportsWhy)
{
    const std::string good = WritePng("good.png", 2, 2, 0xFFFF0000u);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything tries to read it.
    std::ofstream(dir / "notes.png") << "this is not a picture";
    struct Case {
        std::string url;
        const char* error;
    };
    const Case cases[] = {
        {"file://" + (dir / "missing.png"), "cannot open"},
        {"file://" + (dir / "notes.png"), "not a picture"},
        {"http://example.com/pic.png", "only local files"},
        {"file://otherhost/pic.png", "another host"},
        {"", "empty"},
    };
    // A good picture goes in first; otherwise "unchanged" would only compare one null texture with
    // another.
    RawImage* raw = AddRaw();
    raw->LoadTexture("file://" + good);
    FramesUntilLoaded(raw);
    const auto before = raw->GetTexture();
    ASSERT_NE(before, nullptr);
    for (const Case& c : cases) {
        // A new capture for each case, so a message logged for an earlier address cannot satisfy
        // this one's check.
        LogCapture log;
        raw->LoadTexture(c.url);
        // Copes with both kinds of failure: no frames run if the address was refused at once,
        // several if the file had to be read first.
        FramesUntilLoaded(raw);
        EXPECT_FALSE(raw->IsLoading()) << c.url;
        EXPECT_EQ(raw->GetTexture(), before) << c.url;
        EXPECT_NE(raw->LastError().find(c.error), std::string::npos) << c.url << ": " << raw->LastError();
        EXPECT_TRUE(log.Contains("RawImage: TextureLoad: ")) << c.url;
    }
    Capture();
    EXPECT_EQ(Rgb(AtCanvas(0, 0)), kRed); // still the good picture
}

TEST(RenderTextureLoadTest, AddressesBecomeLocalPaths)
{
    struct Case {
        const char* url;
        const char* path; // empty: refused
    };
    for (const Case c : {Case{"file:///data/cache/ab12.png", "/data/cache/ab12.png"},
                         Case{"file:///data/my%20pic.png", "/data/my pic.png"},
                         Case{"file://localhost/data/x.png", "/data/x.png"},
                         Case{"/data/plain.png", "/data/plain.png"}, Case{"https://host/x.png", ""},
                         Case{"file://host/x.png", ""}, Case{"file:///data/%00x", ""}}) {
        std::string error;
        EXPECT_EQ(TextureLoad::PathFromUrl(c.url, error), c.path) << c.url;
        EXPECT_EQ(error.empty(), *c.path != '\0') << c.url;
    }
}

} // namespace bb::test
