// The template and scene loader. The input is one JSON file; it is written as the template
// "Prefabs/Fuzz" and as the scene "Fuzz" of a resource folder that also holds every real
// template of the game (so "template" references to them resolve), then instantiated under the
// scene root and loaded as a scene, with the engine's own components registered. One frame runs
// after each (Start, a physics step, the UI passes), then everything is destroyed.
//
// Properties checked: a load never throws or crashes, a failed load leaves the scene as it was,
// and after the destroys no object of the input is left.

#include "FuzzSupport.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Templates.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using namespace bb;

Engine* gEngine = nullptr;
std::string gRoot;

// A resource folder beside the real one: links to every real template, scene and asset folder,
// so the input's file can be added without touching the game's resources.
std::string MakeResourceRoot()
{
    namespace fs = std::filesystem;
    const fs::path real = BB_RESOURCE_DIR;
    const fs::path root = fs::path(fuzz::Scratch::Get().Path()) / "resources";
    std::error_code ec;
    fs::create_directories(root / "Prefabs", ec);
    fs::create_directories(root / "Scenes", ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(real, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == "Prefabs" || name == "Scenes") {
            for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), ec))
                fs::create_symlink(file.path(), root / name / file.path().filename(), ec);
        } else {
            fs::create_directory_symlink(entry.path(), root / name, ec);
        }
    }
    return root.string();
}

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

size_t Roots() { return gEngine->GetScene().GetRoots().size(); }

void DestroyAll()
{
    for (GameObject* root : std::vector<GameObject*>(gEngine->GetScene().GetRoots()))
        GameObject::Destroy(root);
    gEngine->Frame();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bb::fuzz::InitProcess();
    gEngine = new Engine();
    gRoot = MakeResourceRoot();
    Resources::SetRoot(gRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Write(gRoot + "/Prefabs/Fuzz.json", data, size);
    Write(gRoot + "/Scenes/Fuzz.json", data, size);
    Templates::ClearCache();

    const size_t before = Roots();
    GameObject* made = Templates::Instantiate("Prefabs/Fuzz");
    BB_FUZZ_CHECK(made != nullptr || Roots() == before, "a failed instantiation left %zu objects", Roots() - before);
    gEngine->Frame();
    if (made != nullptr) {
        GameObject* copy = Templates::Clone(made, nullptr);
        (void)copy;
        gEngine->Frame();
    }
    DestroyAll();
    BB_FUZZ_CHECK(Roots() == 0, "%zu objects outlived their destroy", Roots());

    GameObject* marker = GameObject::Create("Marker");
    const bool loaded = gEngine->LoadScene("Fuzz");
    if (!loaded)
        BB_FUZZ_CHECK(gEngine->GetScene().Find("Marker") == marker, "a failed scene load changed the scene");
    gEngine->Frame();
    DestroyAll();
    BB_FUZZ_CHECK(Roots() == 0, "%zu objects outlived their destroy", Roots());
    Templates::ClearCache();
    return 0;
}
