/*
 * Turns the JSON values of one template entry into typed component fields, node references and
 * event listeners. A Bind call goes through Take, which finds the field and notes its name; a Read
 * overload, ReadList or ResolveNodes then converts the value, and ReportError logs what does not
 * fit. ParseActions instead builds closures that search for their component when the event fires,
 * long after the binder may be gone. UnusedFields compares the noted names with the entry, so its
 * answer means something only once the component has bound all its fields.
 */
#include "engine/core/FieldBinder.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace bb {

using json = nlohmann::json;

namespace {

bool ReadFloat(const json& j, float& out) { return FieldBinder::ToFloat(j, out); }

// The array must have room for maxCount floats. A bad element stops the loop with the earlier ones
// already written, so callers pass a scratch array and copy it to the real value only on success.
bool ReadVec(const json& j, float* out, size_t minCount, size_t maxCount)
{
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        return false;
    for (size_t i = 0; i < j.size(); ++i)
        if (!ReadFloat(j[i], out[i]))
            return false;
    return true;
}

bool Read(const json& j, int& v) { return FieldBinder::ToInt(j, v); }
bool Read(const json& j, float& v) { return FieldBinder::ToFloat(j, v); }
bool Read(const json& j, double& v) { return FieldBinder::ToDouble(j, v); }
bool Read(const json& j, bool& v)
{
    if (!j.is_boolean())
        return false;
    v = j.get<bool>();
    return true;
}
bool Read(const json& j, std::string& v)
{
    if (!j.is_string())
        return false;
    v = j.get<std::string>();
    return true;
}
bool Read(const json& j, Vector2& v)
{
    float f[2] = {v.x, v.y};
    if (!ReadVec(j, f, 2, 2))
        return false;
    v = {f[0], f[1]};
    return true;
}
bool Read(const json& j, Vector3& v)
{
    // Two numbers are enough: [5, 6] sets x and y and keeps the z that v had, while [5, 6, 7]
    // replaces all three.
    float f[3] = {v.x, v.y, 0};
    if (!ReadVec(j, f, 2, 3))
        return false;
    v = {f[0], f[1], j.size() == 3 ? f[2] : v.z};
    return true;
}
// Colours: [r, g, b(, a)] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
bool Read(const json& j, Color& v)
{
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        // Alpha starts at 255, so the short form is opaque. "#FF8000" has 7 characters, giving (7
        // - 1) / 2 = 3 bytes: 255, 128 and 0.
        unsigned bytes[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            unsigned value = 0;
            for (size_t k = 0; k < 2; ++k) {
                const char ch = s[1 + i * 2 + k];
                const int digit = (ch >= '0' && ch <= '9') ? ch - '0'
                                  : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                  : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                                             : -1;
                if (digit < 0)
                    return false;
                // The first digit is the high one: "80" gives 8, then 8 * 16 + 0 = 128.
                value = value * 16 + static_cast<unsigned>(digit);
            }
            bytes[i] = value;
        }
        v = Color::FromBytes(static_cast<int>(bytes[0]), static_cast<int>(bytes[1]), static_cast<int>(bytes[2]),
                             static_cast<int>(bytes[3]));
        return true;
    }
    // Alpha is not inherited from the old value: a list of three numbers sets it to 1, just as the
    // short hex form does.
    float f[4] = {v.r, v.g, v.b, 1};
    if (!ReadVec(j, f, 3, 4))
        return false;
    v = {f[0], f[1], f[2], j.size() == 4 ? f[3] : 1.0f};
    return true;
}

// All or nothing: the elements are read into a new vector, and one bad element leaves the old list
// whole. An empty array is valid and empties the list.
template<typename T>
bool ReadList(const json& j, std::vector<T>& out)
{
    if (!j.is_array())
        return false;
    std::vector<T> values(j.size());
    for (size_t i = 0; i < j.size(); ++i)
        if (!Read(j[i], values[i]))
            return false;
    out = std::move(values);
    return true;
}

const char* TypeName(const json& j) { return j.type_name(); }

} // namespace

bool FieldBinder::ToDouble(const json& j, double& out)
{
    if (!j.is_number())
        return false;
    const double d = j.get<double>();
    // JSON text never holds NaN or infinity (the reader refuses 1e400), but a value built in code may.
    if (!std::isfinite(d))
        return false;
    out = d;
    return true;
}

// The range is tested on the double, before narrowing: 1e39 is refused. Only size counts, not
// precision, so 0.1 is rounded to the nearest float and 1e-60 becomes 0.
bool FieldBinder::ToFloat(const json& j, float& out)
{
    double d = 0;
    if (!ToDouble(j, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(d);
    return true;
}

bool FieldBinder::ToInt(const json& j, int& out)
{
    constexpr int64_t kLeast = std::numeric_limits<int>::min();
    constexpr int64_t kMost = std::numeric_limits<int>::max();
    // Unsigned values come first because the library's is_number_integer is also true for them,
    // and reading a huge one as int64_t would wrap: 18446744073709551615 would turn into -1 and
    // pass the range test below.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(kMost))
            return false;
        out = static_cast<int>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t i = j.get<int64_t>();
        if (i < kLeast || i > kMost)
            return false;
        out = static_cast<int>(i);
        return true;
    }
    // A whole number written with a fraction or an exponent ("3.0", "1e3").
    double d = 0;
    // 1e3 becomes 1000, while 2.5 differs from its truncated value and is refused. The range test
    // must precede the cast, since converting a double outside int's range is undefined behaviour.
    if (!ToDouble(j, d) || d != std::trunc(d) || d < static_cast<double>(kLeast) || d > static_cast<double>(kMost))
        return false;
    out = static_cast<int>(d);
    return true;
}

// The properties, node and component are held by reference and must outlive the binder. Only the
// source name is its own.
FieldBinder::FieldBinder(const json& properties, GameObject& node, Component& component, std::string source)
    : mProperties(properties), mNode(node), mComponent(component), mSource(std::move(source))
{
}

// The name counts as used as soon as the field is found, even if its value is null or of the wrong
// type; such a field gets its own error or none, but is not listed as unused too. The pointer
// leads into the template's JSON and is good only as long as that is.
const json* FieldBinder::Take(const char* name)
{
    if (!mProperties.is_object())
        return nullptr;
    auto it = mProperties.find(name);
    if (it == mProperties.end())
        return nullptr;
    mUsed.insert(name);
    return &*it;
}

// Unlike Raw, this does not mark the field as used: one that is only tested for still shows up in
// UnusedFields.
bool FieldBinder::Has(const char* name) const { return mProperties.is_object() && mProperties.contains(name); }

const json* FieldBinder::Raw(const char* name) { return Take(name); }

void FieldBinder::ReportError(const std::string& message)
{
    Log::Error("Template: {}: {} ({}): {}", mSource, mNode.GetPath(), mComponent.GetClassName(), message);
}

void FieldBinder::ReportMissingComponent(const char* name, GameObject* node, const char* className)
{
    ReportError(fmt::format("field '{}': node '{}' has no {}", name, node->GetPath(), className));
}

// "type" and "enabled" are left out because they belong to the entry itself and no Bind call needs
// to ask for them.
std::vector<std::string> FieldBinder::UnusedFields() const
{
    std::vector<std::string> out;
    if (!mProperties.is_object())
        return out;
    for (auto it = mProperties.begin(); it != mProperties.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && !mUsed.count(it.key()))
            out.push_back(it.key());
    return out;
}

// An absent field and an explicit null both keep the default without a message. A value that Read
// refuses is reported with its JSON type: 2.5 for an int field logs "expected an integer of the
// int range, found number".
#define BB_BIND_VALUE(Type, Expected)                                                                  \
    void FieldBinder::Bind(const char* name, Type& value)                                              \
    {                                                                                                  \
        const json* j = Take(name);                                                                    \
        if (!j || j->is_null())                                                                        \
            return;                                                                                    \
        if (!Read(*j, value))                                                                          \
            ReportError(fmt::format("field '{}': expected {}, found {}", name, Expected, TypeName(*j))); \
    }

BB_BIND_VALUE(int, "an integer of the int range")
BB_BIND_VALUE(float, "a number of the float range")
BB_BIND_VALUE(double, "a finite number")
BB_BIND_VALUE(bool, "true or false")
BB_BIND_VALUE(std::string, "a string")
BB_BIND_VALUE(Vector2, "[x, y]")
BB_BIND_VALUE(Vector3, "[x, y, z]")
BB_BIND_VALUE(Color, "[r, g, b, a] or \"#RRGGBB\"")
#undef BB_BIND_VALUE

#define BB_BIND_LIST(Type, Expected)                                                                   \
    void FieldBinder::Bind(const char* name, std::vector<Type>& value)                                 \
    {                                                                                                  \
        const json* j = Take(name);                                                                    \
        if (!j || j->is_null())                                                                        \
            return;                                                                                    \
        if (!ReadList(*j, value))                                                                      \
            ReportError(fmt::format("field '{}': expected a list of {}", name, Expected));             \
    }

BB_BIND_LIST(int, "integers")
BB_BIND_LIST(float, "numbers")
BB_BIND_LIST(std::string, "strings")
BB_BIND_LIST(Vector2, "[x, y]")
BB_BIND_LIST(Vector3, "[x, y, z]")
BB_BIND_LIST(Color, "colours")
#undef BB_BIND_LIST

void FieldBinder::Bind(const char* name, Ref<GameObject>& value)
{
    // A true result with a null entry, from a path that finds no node, sets an empty reference.
    // False means there is nothing to assign, and the value stays.
    std::vector<GameObject*> nodes;
    if (ResolveNodes(name, nodes, Shape::Single))
        value = nodes.empty() ? Ref<GameObject>() : Ref<GameObject>(nodes[0]);
}

void FieldBinder::Bind(const char* name, std::vector<Ref<GameObject>>& value)
{
    // Entries that found no node are dropped, so the result can be shorter than the template's
    // list: with "B" not found, ["A", "B", "C"] gives A and C, in that order. Code must not match
    // its indexes against another list.
    std::vector<GameObject*> nodes;
    if (!ResolveNodes(name, nodes, Shape::List))
        return;
    value.clear();
    for (GameObject* n : nodes)
        if (n)
            value.emplace_back(n);
}

// Returns false when the field is absent, null or of the wrong shape, and the caller then leaves
// its value alone. On true, out holds one pointer for each template entry, null where an entry is
// null, is not a string or leads nowhere.
bool FieldBinder::ResolveNodes(const char* name, std::vector<GameObject*>& out, Shape shape)
{
    const json* j = Take(name);
    if (!j || j->is_null())
        return false;
    auto resolve = [&](const json& entry) -> GameObject* {
        if (entry.is_null())
            return nullptr;
        if (!entry.is_string()) {
            ReportError(fmt::format("field '{}': expected a node path, found {}", name, TypeName(entry)));
            return nullptr;
        }
        const std::string path = entry.get<std::string>();
        GameObject* node = nullptr;
        // A leading slash starts the search at the scene: "/Canvas/Board" asks it for
        // "Canvas/Board". Other paths start at the component's node, and an empty one gives that
        // node itself.
        if (!path.empty() && path[0] == '/')
            node = mNode.GetScene().Find(std::string_view(path).substr(1));
        else
            node = mNode.Find(path);
        if (!node)
            ReportError(fmt::format("field '{}': no node at path '{}'", name, path));
        return node;
    };
    if (shape == Shape::Single) {
        if (j->is_array()) {
            ReportError(fmt::format("field '{}': expected one node path, found a list", name));
            return false;
        }
        out.push_back(resolve(*j));
        return true;
    }
    if (!j->is_array()) {
        ReportError(fmt::format("field '{}': expected a list of node paths", name));
        return false;
    }
    for (const json& entry : *j)
        out.push_back(resolve(entry));
    return true;
}

// Accepts a single action or a list of them, each a string or an object with "action" and optional
// "target" and "arg". A bad entry is logged and skipped while the others still become listeners,
// in template order.
std::vector<FieldBinder::ParsedAction> FieldBinder::ParseActions(const char* name)
{
    std::vector<ParsedAction> out;
    const json* j = Take(name);
    if (!j || j->is_null())
        return out;
    // A single entry is treated as a list of one. The pointers lead into the template's JSON and
    // are used only within this call.
    std::vector<const json*> entries;
    if (j->is_array())
        for (const json& e : *j)
            entries.push_back(&e);
    else
        entries.push_back(j);

    for (const json* e : entries) {
        std::string action, target;
        ActionArg fixedArg;
        bool hasArg = false;
        if (e->is_string()) {
            action = e->get<std::string>();
        } else if (e->is_object() && e->contains("action") && (*e)["action"].is_string()) {
            action = (*e)["action"].get<std::string>();
            if (e->contains("target") && (*e)["target"].is_string())
                target = (*e)["target"].get<std::string>();
            if (e->contains("arg")) {
                const json& a = (*e)["arg"];
                hasArg = true;
                // The JSON form picks the type: 3 is passed as an int, 3.0 as a float. With an arg
                // of another kind, such as a list, hasArg falls back to false and the listener
                // passes on the event's own value.
                if (a.is_boolean())
                    fixedArg = a.get<bool>();
                else if (int i = 0; a.is_number_integer() && ToInt(a, i))
                    fixedArg = i;
                else if (float f = 0; !a.is_number_integer() && ToFloat(a, f))
                    fixedArg = f;
                else if (a.is_string())
                    fixedArg = a.get<std::string>();
                else
                    hasArg = false;
            }
        } else {
            ReportError(fmt::format("field '{}': expected \"Class.Operation\" or {{\"action\": ...}}", name));
            continue;
        }
        // The first dot splits the name and needs text on both sides: "UIHome.OnPlay" has it at 6
        // and gives the class "UIHome", while ".OnPlay" and "UIHome." are refused.
        const size_t dot = action.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == action.size()) {
            ReportError(fmt::format("field '{}': action '{}' is not of the form Class.Operation", name, action));
            continue;
        }
        // The closure below keeps this raw pointer, so the registry's entry must stay in place for
        // as long as the listener can fire.
        const ComponentRegistry::Action* fn = ComponentRegistry::Get().FindAction(action);
        if (!fn) {
            ReportError(fmt::format("field '{}': unknown action '{}'", name, action));
            continue;
        }
        const std::string className = action.substr(0, dot);
        // The target is looked up when the action fires: the component may live in a part of the
        // scene that is built later, or be replaced in between.
        Ref<GameObject> from(&mNode);
        // Shared rather than held by value, because Event::Invoke copies its listeners before
        // running them. A component found by such a copy would otherwise be forgotten with it and
        // searched for again at each click.
        auto cached = std::make_shared<Ref<Component>>();
        std::string source = mSource;
        // The closure captures copies and no pointer to the binder, which may be gone when the
        // event fires.
        out.push_back({action, [fn, className, target, from, cached, fixedArg, hasArg, action, source](const ActionArg& arg) {
                           Component* c = cached->Get();
                           if (!c) {
                               GameObject* start = from.Get();
                               // A target that leads nowhere makes start null, so the climb below
                               // is skipped and only the search of the whole scene is left.
                               if (start && !target.empty())
                                   start = start->Find(target);
                               // The nearest holder wins: the start node first, then its parents
                               // up to the root. The scene is asked only if none of them has the
                               // class, so a button inside a panel finds its own panel before
                               // another of the same class.
                               for (GameObject* o = start; o && !c; o = o->GetParent())
                                   c = o->GetComponentByClassName(className);
                               if (!c && Engine::Exists())
                                   c = Engine::Current().GetScene().FindComponentByClassName(className);
                               *cached = Ref<Component>(c);
                           }
                           if (!c) {
                               Log::Warn("Template: {}: action '{}' found no {} to run on", source, action, className);
                               return;
                           }
                           (*fn)(*c, hasArg ? fixedArg : arg);
                       }});
    }
    return out;
}

} // namespace bb
