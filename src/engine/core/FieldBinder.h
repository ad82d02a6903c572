#pragma once

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <fmt/format.h>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace bb {

// Reads one component's fields from its template entry. Plain values come from JSON values;
// references to nodes and components are paths relative to the node that holds the component
// ("Board/Image", "..", "" for the node itself); control actions are "Class.Operation" names.
// A field the template does not mention keeps its default. Every problem — a path that leads
// nowhere, a node without the wanted component, a value of the wrong type — is logged with the
// template file and the node path, and leaves the field as it was.
class FieldBinder {
public:
    FieldBinder(const nlohmann::json& properties, GameObject& node, Component& component, std::string source);

    // A JSON number as the type holds it. JSON numbers have no range: false for a value that is
    // no number and for a number the type cannot hold (past a float's range it would become
    // infinite, past an int's it would wrap, a fraction is no int), and `out` is left as it was.
    static bool ToFloat(const nlohmann::json& j, float& out);
    static bool ToDouble(const nlohmann::json& j, double& out);
    static bool ToInt(const nlohmann::json& j, int& out);

    void Bind(const char* name, int& value);
    void Bind(const char* name, float& value);
    void Bind(const char* name, double& value);
    void Bind(const char* name, bool& value);
    void Bind(const char* name, std::string& value);
    void Bind(const char* name, Vector2& value);
    void Bind(const char* name, Vector3& value);
    void Bind(const char* name, Color& value);
    void Bind(const char* name, std::vector<int>& value);
    void Bind(const char* name, std::vector<float>& value);
    void Bind(const char* name, std::vector<std::string>& value);
    void Bind(const char* name, std::vector<Vector2>& value);
    void Bind(const char* name, std::vector<Vector3>& value);
    void Bind(const char* name, std::vector<Color>& value);
    void Bind(const char* name, Ref<GameObject>& value);
    void Bind(const char* name, std::vector<Ref<GameObject>>& value);

    template<typename T>
        requires std::is_base_of_v<Component, T>
    void Bind(const char* name, Ref<T>& value)
    {
        std::vector<GameObject*> nodes;
        if (!ResolveNodes(name, nodes, Shape::Single))
            return;
        value = nodes.empty() || !nodes[0] ? Ref<T>() : FindOn<T>(name, nodes[0]);
    }
    template<typename T>
        requires std::is_base_of_v<Component, T>
    void Bind(const char* name, std::vector<Ref<T>>& value)
    {
        std::vector<GameObject*> nodes;
        if (!ResolveNodes(name, nodes, Shape::List))
            return;
        value.clear();
        for (GameObject* node : nodes)
            if (node)
                if (T* t = FindOn<T>(name, node))
                    value.emplace_back(t);
    }

    // Actions for a control event: each listed "Class.Operation" becomes a listener.
    template<typename... Args>
    void BindAction(const char* name, Event<Args...>& event)
    {
        for (auto& action : ParseActions(name)) {
            std::string actionName = action.name;
            event.AddListener([invoke = std::move(action.invoke)](Args... args) { invoke(ToArg(args...)); },
                              std::move(actionName));
        }
    }

    bool Has(const char* name) const;
    // The raw JSON of a field, for components that read structured data (keyframes, points).
    const nlohmann::json* Raw(const char* name);
    GameObject& Node() { return mNode; }
    const std::string& Source() const { return mSource; }

    template<typename... Args>
    void Error(fmt::format_string<Args...> format, Args&&... args)
    {
        ReportError(fmt::format(format, std::forward<Args>(args)...));
    }
    // Fields present in the template that the component never asked for (likely typos).
    std::vector<std::string> UnusedFields() const;

    struct ParsedAction {
        std::string name;
        std::function<void(const ActionArg&)> invoke;
    };

private:
    enum class Shape { Single, List };
    const nlohmann::json* Take(const char* name);
    bool ResolveNodes(const char* name, std::vector<GameObject*>& out, Shape shape);
    std::vector<ParsedAction> ParseActions(const char* name);
    void ReportError(const std::string& message);
    void ReportMissingComponent(const char* name, GameObject* node, const char* className);

    template<typename T>
    T* FindOn(const char* name, GameObject* node)
    {
        T* t = node->GetComponent<T>();
        if (!t)
            ReportMissingComponent(name, node, ComponentName<T>());
        return t;
    }
    template<typename T>
    static const char* ComponentName()
    {
        if constexpr (requires { T::kClassName; })
            return T::kClassName;
        else
            return "Component";
    }

    static ActionArg ToArg() { return {}; }
    static ActionArg ToArg(bool v) { return v; }
    static ActionArg ToArg(int v) { return v; }
    static ActionArg ToArg(float v) { return v; }
    static ActionArg ToArg(const std::string& v) { return v; }
    template<typename T>
    static ActionArg ToArg(const T&)
    {
        return {};
    }

    const nlohmann::json& mProperties;
    GameObject& mNode;
    Component& mComponent;
    std::string mSource;
    std::set<std::string> mUsed;
};

} // namespace bb
