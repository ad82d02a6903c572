/*
 * Turns JSON templates into game objects in three steps that share a Batch: BuildInactive creates
 * the node tree switched off, BindAll fills in component fields, and Activate sets the flags that
 * wake the tree. Instantiate and Clone run all three in a row, while a caller that spreads the
 * building over time can keep the batch and run the last two later. Parsed files are cached as
 * shared constant documents. Nodes and pending binds point into those or into merged copies and
 * share their ownership, so they stay valid after the cache is cleared.
 */
#include "engine/core/Templates.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace bb {

using json = nlohmann::json;

namespace {

// Counts template links followed on the way down from the root, not tree levels: BuildNode hands
// its raised depth to its children, while a plain child adds nothing. This also stops a template
// that includes itself, directly or through a child.
constexpr int kMaxTemplateDepth = 16;

// Keyed by the resource path exactly as the caller wrote it, so two spellings of one file are
// parsed and kept separately.
std::unordered_map<std::string, std::shared_ptr<const json>>& Cache()
{
    static std::unordered_map<std::string, std::shared_ptr<const json>> cache;
    return cache;
}

// Transform values are numbers a float holds (FieldBinder::ToFloat): a number past that range
// would put the node at infinity, where the physics world refuses its body.
bool ReadVec2(const json& j, Vector2& out)
{
    // Filled in locally first, so a bad second number leaves the caller's value untouched.
    Vector2 v;
    if (!j.is_array() || j.size() != 2 || !FieldBinder::ToFloat(j[0], v.x) || !FieldBinder::ToFloat(j[1], v.y))
        return false;
    out = v;
    return true;
}

bool ReadVec3(const json& j, Vector3& out)
{
    if (!j.is_array() || j.size() < 2 || j.size() > 3)
        return false;
    // With two numbers z keeps the Vector3 default, which is why ApplyTransform sets it itself for
    // a scale.
    Vector3 v;
    if (!FieldBinder::ToFloat(j[0], v.x) || !FieldBinder::ToFloat(j[1], v.y) ||
        (j.size() == 3 && !FieldBinder::ToFloat(j[2], v.z)))
        return false;
    out = v;
    return true;
}

} // namespace

// Returns an empty string when Resources gives no path; LoadJson takes that as a failed load.
std::string Templates::ResourceFile(const std::string& resourcePath)
{
    std::string path = Resources::PathOf(resourcePath);
    if (path.empty())
        return path;
    // The length test comes first because the start position would wrap around for a path shorter
    // than five characters.
    if (path.size() < 5 || path.substr(path.size() - 5) != ".json")
        path += ".json";
    return path;
}

// Only a successful load is cached, so a missing or malformed file is looked for again on the next
// call. Returns null on failure.
std::shared_ptr<const json> Templates::LoadJson(const std::string& resourcePath)
{
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end())
        return it->second;
    const std::string file = ResourceFile(resourcePath);
    if (file.empty())
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("Template: {}: no such file (resource '{}')", file, resourcePath);
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    json parsed = json::parse(buffer.str(), nullptr, false);
    if (parsed.is_discarded()) {
        Log::Error("Template: {}: malformed JSON", file);
        return nullptr;
    }
    if (!parsed.is_object()) {
        Log::Error("Template: {}: the top level must be an object", file);
        return nullptr;
    }
    auto shared = std::make_shared<const json>(std::move(parsed));
    cache[resourcePath] = shared;
    return shared;
}

// Documents still held by nodes or batches live on through their own shared pointers; later loads
// read the files again.
void Templates::ClearCache() { Cache().clear(); }

std::unique_ptr<Templates::Batch> Templates::BeginBatch(std::string source)
{
    auto batch = std::make_unique<Batch>();
    batch->source = std::move(source);
    return batch;
}

namespace {

// The template's entry with the instance's own keys laid over it.
json MergeInstance(const json& base, const json& instance)
{
    // A copy, because the base is the cached document that other instances use too.
    json merged = base;
    for (auto it = instance.begin(); it != instance.end(); ++it) {
        const std::string& key = it.key();
        // This link has just been resolved. A "template" key left in the result is the base's own,
        // which keeps BuildNode's loop following the chain.
        if (key == "template")
            continue;
        // Components are matched by type, and the first match takes the instance's keys. A
        // template entry with x 1 and y 2, overlaid by one of the same type with x 5, ends up with
        // x 5 and y 2. An entry without a match is appended as a new component.
        if (key == "components" && it->is_array()) {
            if (!merged.contains("components") || !merged["components"].is_array())
                merged["components"] = json::array();
            for (const json& comp : *it) {
                bool applied = false;
                if (comp.is_object() && comp.contains("type"))
                    for (json& existing : merged["components"])
                        if (existing.is_object() && existing.value("type", "") == comp["type"]) {
                            for (auto f = comp.begin(); f != comp.end(); ++f)
                                existing[f.key()] = *f;
                            applied = true;
                            break;
                        }
                if (!applied)
                    merged["components"].push_back(comp);
            }
        } else if (key == "children" && it->is_array()) {
            // Children are only ever appended: an instance can add to the template's children but
            // not alter them, even when the names are equal.
            if (!merged.contains("children") || !merged["children"].is_array())
                merged["children"] = json::array();
            for (const json& child : *it)
                merged["children"].push_back(child);
        } else if (key == "rect" && it->is_object() && merged.contains("rect") && merged["rect"].is_object()) {
            // Merged field by field, so an instance can give just a pivot and keep the template's
            // anchors.
            for (auto f = it->begin(); f != it->end(); ++f)
                merged["rect"][f.key()] = *f;
        } else {
            // Anything else replaces the template's value whole, arrays such as position included.
            merged[key] = *it;
        }
    }
    return merged;
}

// Each key is optional, and a bad one is logged without stopping the others. The rect comes last
// because it builds on the position set before it.
void ApplyTransform(GameObject& node, const json& j, const std::string& source)
{
    Vector3 v;
    if (j.contains("position")) {
        if (ReadVec3(j["position"], v))
            node.SetLocalPosition(v);
        else
            Log::Error("Template: {}: {}: 'position' must be [x, y] or [x, y, z]", source, node.GetPath());
    }
    if (j.contains("scale")) {
        float s = 0;
        if (FieldBinder::ToFloat(j["scale"], s)) {
            node.SetLocalScale({s, s, s});
        } else if (ReadVec3(j["scale"], v)) {
            // A scale of [2, 3] becomes (2, 3, 1), so depth is not scaled.
            if (j["scale"].size() == 2)
                v.z = 1;
            node.SetLocalScale(v);
        } else {
            Log::Error("Template: {}: {}: 'scale' must be a number, [x, y] or [x, y, z]", source, node.GetPath());
        }
    }
    if (j.contains("rotation")) {
        if (float degrees = 0; FieldBinder::ToFloat(j["rotation"], degrees))
            node.SetLocalRotation(degrees);
        else
            Log::Error("Template: {}: {}: 'rotation' must be a number of degrees", source, node.GetPath());
    }
    if (j.contains("layer")) {
        if (j["layer"].is_number_integer() && j["layer"].get<int>() >= 0 && j["layer"].get<int>() < 32)
            node.SetLayer(j["layer"].get<int>());
        else
            Log::Error("Template: {}: {}: 'layer' must be an integer 0..31", source, node.GetPath());
    }
    if (j.contains("rect")) {
        const json& r = j["rect"];
        if (!r.is_object()) {
            Log::Error("Template: {}: {}: 'rect' must be an object", source, node.GetPath());
            return;
        }
        RectData& rect = node.GetRectData();
        // Remembered here and written back at the end, so the z given by 'position' survives the
        // anchored placement below.
        const float z = node.GetLocalPosition().z;
        bool ok = true;
        if (r.contains("anchorMin"))
            ok &= ReadVec2(r["anchorMin"], rect.anchorMin);
        if (r.contains("anchorMax"))
            ok &= ReadVec2(r["anchorMax"], rect.anchorMax);
        if (r.contains("anchor")) { // shorthand: both anchors at one point
            // Read after anchorMin and anchorMax, so the shorthand wins when they are given as
            // well.
            Vector2 a;
            if (ReadVec2(r["anchor"], a))
                rect.anchorMin = rect.anchorMax = a;
            else
                ok = false;
        }
        if (r.contains("pivot"))
            ok &= ReadVec2(r["pivot"], rect.pivot);
        if (r.contains("sizeDelta"))
            ok &= ReadVec2(r["sizeDelta"], rect.sizeDelta);
        Vector2 anchored;
        if (r.contains("anchoredPosition")) {
            if (ReadVec2(r["anchoredPosition"], anchored))
                node.SetAnchoredPosition(anchored);
            else
                ok = false;
        } else if (!j.contains("position")) {
            // With neither kind of position given, the node gets a zero anchored position; an
            // explicit 'position' is left to stand.
            node.SetAnchoredPosition({});
        }
        Vector3 p = node.GetLocalPosition();
        p.z = z;
        node.SetLocalPosition(p);
        if (!ok)
            Log::Error("Template: {}: {}: bad value in 'rect' (pairs of numbers expected)", source, node.GetPath());
    }
}

} // namespace

namespace {

GameObject* BuildNode(Templates::Batch& batch, std::shared_ptr<const json> nodeJson, GameObject* parent,
                      const std::string& source, int depth, bool isRoot);

} // namespace

// The node made here is the one marked as a root, which Activate switches on after all the inner
// nodes.
GameObject* Templates::BuildInactive(Batch& batch, std::shared_ptr<const json> node, GameObject* parent)
{
    return BuildNode(batch, std::move(node), parent, batch.source, 0, true);
}

namespace {

// Builds one node and then its children by recursion. It returns null before creating anything
// when the entry is not an object or its template cannot be resolved. Later problems, such as an
// unknown component type or a bad child, are logged and the rest of the tree is still built.
GameObject* BuildNode(Templates::Batch& batch, std::shared_ptr<const json> nodeJson, GameObject* parent,
                      const std::string& parentSource, int depth, bool isRoot)
{
    if (!nodeJson || !nodeJson->is_object()) {
        Log::Error("Template: {}: a node entry must be an object", parentSource);
        return nullptr;
    }
    std::string source = parentSource;
    std::shared_ptr<const json> entry = nodeJson;
    if (nodeJson->contains("template")) {
        json merged = *nodeJson;
        // Resolve chains of templates (an instance of an instance) down to a plain entry.
        while (merged.contains("template")) {
            const json& t = merged["template"];
            if (!t.is_string()) {
                Log::Error("Template: {}: 'template' must be a resource path", source);
                return nullptr;
            }
            if (++depth > kMaxTemplateDepth) {
                Log::Error("Template: {}: templates nested deeper than {} (a template that includes itself?)", source,
                           kMaxTemplateDepth);
                return nullptr;
            }
            // Copied out, because t refers into merged, which is replaced below.
            const std::string path = t.get<std::string>();
            auto base = Templates::LoadJson(path);
            if (!base)
                return nullptr;
            // From here on messages name the file of the last template in the chain, even for keys
            // the instance laid over it.
            source = Templates::ResourceFile(path);
            // What has been merged so far goes on top each time, so the outermost entry wins: if A
            // uses B and B uses C, A's keys beat B's, and B's beat C's.
            merged = MergeInstance(*base, merged);
        }
        // No "template" key is left at this level, and the result becomes the node's source, so
        // Clone need not resolve the chain again.
        entry = std::make_shared<const json>(std::move(merged));
    }
    const json& j = *entry;

    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "Node";
    Scene& scene = parent ? parent->GetScene() : Engine::Current().GetScene();
    GameObject* node = scene.CreateObject(std::move(name), parent);
    // Everything stays inactive until Activate, so no hook sees a half-built tree.
    node->SetActive(false);
    // Only an explicit false switches a node off; a missing or non-boolean value means active. The
    // wish waits in the batch until Activate.
    const bool active = !(j.contains("active") && j["active"].is_boolean() && !j["active"].get<bool>());
    batch.nodes.push_back({Ref<GameObject>(node), active, isRoot});
    node->SetSource(entry);
    ApplyTransform(*node, j, source);

    if (j.contains("components")) {
        const json& comps = j["components"];
        if (!comps.is_array()) {
            Log::Error("Template: {}: {}: 'components' must be a list", source, node->GetPath());
        } else {
            for (size_t i = 0; i < comps.size(); ++i) {
                const json& c = comps[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    Log::Error("Template: {}: {}: components[{}] needs a \"type\"", source, node->GetPath(), i);
                    continue;
                }
                const std::string type = c["type"].get<std::string>();
                auto component = ComponentRegistry::Get().Create(type);
                if (!component) {
                    Log::Error("Template: {}: {}: unknown component type '{}'", source, node->GetPath(), type);
                    continue;
                }
                // Set before the component joins the node, so it is added with the right flag.
                if (c.contains("enabled") && c["enabled"].is_boolean())
                    component->SetEnabled(c["enabled"].get<bool>());
                Component* raw = node->AddComponent(std::move(component));
                // The properties pointer aims at this component's entry but owns the whole
                // document, so it holds until BindAll runs, perhaps many frames later.
                batch.binds.push_back(
                    {Ref<Component>(raw), Ref<GameObject>(node), std::shared_ptr<const json>(entry, &c), source});
            }
        }
    }
    if (j.contains("children")) {
        const json& children = j["children"];
        if (!children.is_array()) {
            Log::Error("Template: {}: {}: 'children' must be a list", source, node->GetPath());
        } else {
            // Each child shares ownership of this entry and inherits its source name and template
            // depth. A child that fails is simply left out.
            for (const json& child : children)
                BuildNode(batch, std::shared_ptr<const json>(entry, &child), node, source, depth, false);
        }
    }
    return node;
}

} // namespace

// Call this once the whole batch is built, so that the binder works on a complete tree, and before
// Activate, so that hooks find their fields set. Components or nodes destroyed since they were
// built are skipped.
void Templates::BindAll(Batch& batch)
{
    for (auto& pending : batch.binds) {
        Component* c = pending.component.Get();
        GameObject* node = pending.node.Get();
        if (!c || !node)
            continue;
        FieldBinder binder(*pending.properties, *node, *c, pending.source);
        c->BindFields(binder);
        for (const std::string& field : binder.UnusedFields())
            Log::Warn("Template: {}: {} ({}): unknown field '{}'", pending.source, node->GetPath(), c->GetClassName(), field);
    }
    // Makes a second call harmless and drops the list's hold on the documents.
    batch.binds.clear();
}

void Templates::Activate(Batch& batch)
{
    // Inner nodes first (no hooks fire under an inactive root), then the roots, which wakes the
    // whole tree top-down.
    for (auto& n : batch.nodes)
        if (!n.isRoot)
            if (GameObject* node = n.node.Get())
                node->SetActive(n.active);
    // Each reference is looked up at its turn, since hooks woken by an earlier root may have
    // destroyed a later one.
    for (auto& n : batch.nodes)
        if (n.isRoot)
            if (GameObject* node = n.node.Get())
                node->SetActive(n.active);
    // Emptied so that another call cannot undo active flags changed since.
    batch.nodes.clear();
}

GameObject* Templates::Instantiate(const std::string& resourcePath, GameObject* parent)
{
    auto j = LoadJson(resourcePath);
    if (!j)
        return nullptr;
    auto batch = BeginBatch(ResourceFile(resourcePath));
    // When this returns null nothing was added to the batch, so the two steps below have nothing
    // to do.
    GameObject* root = BuildInactive(*batch, j, parent);
    BindAll(*batch);
    Activate(*batch);
    return root;
}

// Builds a fresh tree from the original's source entry instead of copying its live state.
// Component fields and children therefore come out as the entry describes them, whatever happened
// to the original since. Only the root's name, local transform, layer, rect data and active flag
// are taken from the live object.
GameObject* Templates::Clone(GameObject* original, GameObject* parent)
{
    if (!original || !original->IsAlive() || !original->GetSource()) {
        Log::Error("Template: cannot clone '{}': it was not built from a template", original ? original->GetPath() : "?");
        return nullptr;
    }
    auto batch = BeginBatch("clone of " + original->GetPath());
    GameObject* copy = BuildInactive(*batch, original->GetSource(), parent);
    if (!copy)
        return nullptr;
    copy->SetName(original->GetName());
    copy->SetLocalPosition(original->GetLocalPosition());
    copy->SetLocalScale(original->GetLocalScale());
    copy->SetLocalRotation(original->GetLocalRotation());
    copy->SetLayer(original->GetLayer());
    if (const RectData* r = original->FindRectData())
        copy->GetRectData() = *r;
    BindAll(*batch);
    // The original's present flag replaces the one read from JSON, so the clone of an object
    // switched off during play starts switched off.
    for (auto& n : batch->nodes)
        if (n.isRoot)
            n.active = original->ActiveSelf();
    Activate(*batch);
    return copy;
}

} // namespace bb
