#pragma once

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bb {

// Object templates ("Prefabs/Ball" -> resources/Prefabs/Ball.json) and scene files
// (resources/Scenes/<Name>.json). A node entry:
//
//   { "name": "Ball", "active": true, "layer": 8,
//     "position": [x, y, z], "rotation": degrees, "scale": [x, y, z],
//     "rect": { "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//               "anchoredPosition": [x, y], "sizeDelta": [w, h] },
//     "components": [ { "type": "Ball", "mFace": "Face", ... } ],
//     "children": [ ... ],
//     "template": "Prefabs/Other" }
//
// A node with "template" is an instance of that template: its own name, flags, transform and rect
// replace the template root's, its components with a type the root already has override that
// component's fields, other components and its children are added. A scene file is
// { "name": ..., "physics": { "gravity": [x, y], "ignore": [[8, 8], ...] }, "nodes": [ ... ] }.
//
// Building a tree creates every node and component inactive, then binds every component's fields
// (so paths may point anywhere in the tree, or at "/Root/Path" in the scene), then activates the
// root: Awake and OnEnable run with all fields in place. Errors name the file and the node path;
// a bad entry is skipped, never fatal.
class Templates {
public:
    // A new object from the template at `resourcePath` under `parent` (scene root when null);
    // null, with a log line, when the template is missing or unreadable.
    static GameObject* Instantiate(const std::string& resourcePath, GameObject* parent = nullptr);
    // A copy of an object built from a template entry, under `parent`; it gets the original's
    // name, transform, rect and active flag (component state changed since building is not copied).
    static GameObject* Clone(GameObject* original, GameObject* parent);

    // Reads and caches a JSON resource; null (logged) when missing or malformed.
    static std::shared_ptr<const nlohmann::json> LoadJson(const std::string& resourcePath);
    static void ClearCache();

    // Builds one node tree without activating it; BindAll + Activate finish the job. Used by the
    // scene loader to spread work over frames.
    struct Batch {
        std::string source;
        struct PendingBind {
            Ref<Component> component;
            Ref<GameObject> node;
            std::shared_ptr<const nlohmann::json> properties;
            std::string source;
        };
        std::vector<PendingBind> binds;
        struct NodeState {
            Ref<GameObject> node;
            bool active;
            bool isRoot;
        };
        std::vector<NodeState> nodes;
    };
    static std::unique_ptr<Batch> BeginBatch(std::string source);
    static GameObject* BuildInactive(Batch& batch, std::shared_ptr<const nlohmann::json> node, GameObject* parent);
    static void BindAll(Batch& batch);
    static void Activate(Batch& batch);
    static std::string ResourceFile(const std::string& resourcePath);
};

} // namespace bb
