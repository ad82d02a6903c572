// The check and decoder of downloaded pictures (promotion icons and pictures). The input is one
// downloaded file. It goes through ImageCheck::Inspect and ImageCheck::Decode in memory, and
// through the path the game takes for a downloaded file: written into the data folder under a
// cache name and loaded by TextureLoad as Origin::Downloaded, pumped until done.
//
// Properties checked: a picture that decodes has passed the check and has exactly the size its
// header states, within the side limit; a picture the check refuses is never decoded; the file
// load and the in-memory decode agree.

#include "FuzzSupport.h"

#include "engine/platform/Files.h"
#include "engine/render/ImageCheck.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureLoad.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    // The decoders need no window; SDL's own state is made once, as the game makes it once.
    SDL_SetMainReady();
    bb::Files::SetDataDir(bb::fuzz::Scratch::Get().Fresh("data"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using bb::ImageCheck;
    const ImageCheck::Result checked = ImageCheck::Inspect(data, size, "fuzz.png");
    BB_FUZZ_CHECK(checked.ok == checked.message.empty(), "a check result with ok=%d and message '%s'", checked.ok,
                  checked.message.c_str());
    if (checked) {
        BB_FUZZ_CHECK(checked.header.width >= 1 && checked.header.width <= ImageCheck::kMaxSide &&
                          checked.header.height >= 1 && checked.header.height <= ImageCheck::kMaxSide,
                      "a %d x %d picture passed", checked.header.width, checked.header.height);
    }

    std::string error;
    const std::shared_ptr<bb::Texture> decoded = ImageCheck::Decode(data, size, "fuzz.png", error);
    BB_FUZZ_CHECK(!decoded || checked, "a picture the check refused was decoded");
    BB_FUZZ_CHECK(decoded || !error.empty(), "a failed decode without a reason");
    if (decoded)
        BB_FUZZ_CHECK(decoded->Width() == checked.header.width && decoded->Height() == checked.header.height,
                      "decoded %d x %d, the header says %d x %d", decoded->Width(), decoded->Height(),
                      checked.header.width, checked.header.height);

    // As a downloaded file in the cache.
    const std::string path = bb::Files::DataDir() + "/0123456789abcdef0123456789abcdef";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::shared_ptr<bb::TextureLoad> load = bb::TextureLoad::Start(path, bb::TextureLoad::Origin::Downloaded);
    for (int i = 0; i < 8 && !load->IsDone(); ++i)
        bb::TextureLoad::PumpAll();
    BB_FUZZ_CHECK(load->IsDone(), "the load of a downloaded file did not end");
    BB_FUZZ_CHECK(static_cast<bool>(load->GetTexture()) == static_cast<bool>(decoded),
                  "the file load and the decode disagree: %s", load->Error().c_str());
    return 0;
}
