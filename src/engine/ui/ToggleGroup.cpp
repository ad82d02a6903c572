/*
 * Holds references to the toggles that have joined and keeps them exclusive by calling
 * SetIsOn(false) on the others. Toggle drives it through Add, Remove and NotifyToggleOn.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/core/FieldBinder.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace bb {

void ToggleGroup::BindFields(FieldBinder& b) { b.Bind("allowSwitchOff", allowSwitchOff); }

std::vector<Toggle*> ToggleGroup::GetToggles() const
{
    // Callers loop over this separate list, so listeners that make toggles join or leave do not
    // disturb the loop.
    std::vector<Toggle*> out;
    for (const auto& t : mToggles)
        if (Toggle* toggle = t.Get())
            out.push_back(toggle);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const
{
    for (Toggle* t : GetToggles())
        if (t->IsOn())
            return true;
    return false;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool previous = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : GetToggles())
        t->SetIsOn(false);
    allowSwitchOff = previous;
}

void ToggleGroup::Add(Toggle* toggle)
{
    // Dropping empty references here keeps the list from growing with destroyed toggles.
    std::erase_if(mToggles, [](const Ref<Toggle>& t) { return t.IsEmpty(); });
    if (std::find(mToggles.begin(), mToggles.end(), Ref<Toggle>(toggle)) == mToggles.end())
        mToggles.emplace_back(toggle);
}

void ToggleGroup::Remove(Toggle* toggle)
{
    std::erase_if(mToggles, [toggle](const Ref<Toggle>& t) { return t.IsEmpty() || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    // Switching off never calls back into the group, so this does not recurse.
    for (Toggle* t : GetToggles())
        if (t != toggle && t->IsOn())
            t->SetIsOn(false);
}

} // namespace bb
