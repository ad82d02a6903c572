/*
 * Walks the live objects depth first from the scene roots and folds each one's state, byte by
 * byte, into one running 64-bit value. The whole walk shares a single accumulator, so the result
 * depends on the order of roots, components and children as well as on their values.
 */
#include "engine/core/SceneHash.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <fmt/format.h>

#include <cstring>

namespace bb {

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void Float(float f)
    {
        if (f == 0.0f)
            f = 0.0f; // -0 and +0 hash alike
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
};

// An object that is no longer alive ends the walk for its whole subtree.
void HashTree(Fnv& fnv, const GameObject& o)
{
    if (!o.IsAlive())
        return;
    fnv.Bytes(o.GetName().data(), o.GetName().size());
    // An object switched on under an inactive parent gives 1, a fully active one gives 3.
    const unsigned char flags = static_cast<unsigned char>((o.ActiveSelf() ? 1 : 0) | (o.ActiveInHierarchy() ? 2 : 0));
    fnv.Bytes(&flags, 1);
    const Vector3 p = o.GetWorldPosition();
    fnv.Float(p.x);
    fnv.Float(p.y);
    fnv.Float(o.GetWorldRotation());
    for (const auto& c : o.GetAllComponents())
        if (c->IsAlive())
            if (auto state = c->HashState()) {
                for (float f : *state)
                    fnv.Float(f);
            }
    for (const GameObject* child : o.GetChildren())
        HashTree(fnv, *child);
}

} // namespace

uint64_t SceneHash::Compute(const Scene& scene)
{
    Fnv fnv;
    for (const GameObject* root : scene.GetRoots())
        HashTree(fnv, *root);
    return fnv.h;
}

// Padded with zeros to 16 digits, so 255 becomes 00000000000000ff.
std::string SceneHash::ToHex(uint64_t hash) { return fmt::format("{:016x}", hash); }

} // namespace bb
