/*
 * Reads friction and bounciness from a JSON resource into immutable shared materials. Load looks
 * in a map keyed by resource path and parses on a miss, so colliders asking for the same path get
 * one instance. Each value is checked on its own, and only a load that produced a material is
 * cached.
 */
#include "engine/physics/PhysicsMaterial2D.h"

#include "engine/core/Log.h"
#include "engine/core/Templates.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <unordered_map>

namespace bb {

namespace {

std::unordered_map<std::string, std::shared_ptr<const PhysicsMaterial2D>>& Cache()
{
    static std::unordered_map<std::string, std::shared_ptr<const PhysicsMaterial2D>> cache;
    return cache;
}

float ReadValue(const nlohmann::json& j, const char* key, float fallback, const std::string& path)
{
    if (!j.contains(key))
        return fallback;
    const nlohmann::json& v = j[key];
    // The type test comes first because get<double> throws on a string. A friction of -1 is logged
    // and becomes 0.4; a missing key takes the fallback without a warning.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0) {
        Log::Warn("PhysicsMaterial2D: {}: '{}' must be a number >= 0; using {}", path, key, fallback);
        return fallback;
    }
    return v.get<float>();
}

} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(std::string name, float friction, float bounciness)
    : mName(std::move(name)), mFriction(friction), mBounciness(bounciness)
{
}

std::shared_ptr<const PhysicsMaterial2D> PhysicsMaterial2D::Load(const std::string& resourcePath)
{
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end())
        return it->second;
    auto json = Templates::LoadJson(resourcePath);
    if (!json) {
        Log::Error("PhysicsMaterial2D: cannot load material '{}'", resourcePath);
        return nullptr;
    }
    if (!json->is_object()) {
        Log::Error("PhysicsMaterial2D: {}: a material is an object {{\"friction\": f, \"bounciness\": b}}", resourcePath);
        return nullptr;
    }
    auto material = std::make_shared<const PhysicsMaterial2D>(resourcePath, ReadValue(*json, "friction", kDefaultFriction, resourcePath),
                                                              ReadValue(*json, "bounciness", 0.0f, resourcePath));
    cache.emplace(resourcePath, material);
    return material;
}

const std::shared_ptr<const PhysicsMaterial2D>& PhysicsMaterial2D::Default()
{
    static const std::shared_ptr<const PhysicsMaterial2D> material = std::make_shared<const PhysicsMaterial2D>();
    return material;
}

// Holders keep their instance alive through their own pointer, and the next Load of a path makes a
// new one. Default() is not in the map and stays.
void PhysicsMaterial2D::ClearCache() { Cache().clear(); }

} // namespace bb
