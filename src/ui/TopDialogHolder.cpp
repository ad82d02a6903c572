/*
 * Stores one program-wide handle to the component that records the top dialog, and forwards reads
 * and writes to it. The handle is typed as Component, so each use gets back to the interface
 * through dynamic_cast, which yields null for an empty handle.
 */
#include "ui/TopDialogHolder.h"

#include "ui/UIDialog.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace bb {

namespace {

Ref<Component>& HolderRef()
{
    static Ref<Component> holder;
    return holder;
}

} // namespace

void TopDialogHolder::Install(Component* owner)
{
    if (owner == nullptr || dynamic_cast<TopDialogHolder*>(owner) == nullptr) {
        Log::Error("TopDialogHolder: {} cannot hold the top dialog", owner ? owner->GetClassName() : "null");
        return;
    }
    HolderRef() = Ref<Component>(owner);
}

void TopDialogHolder::Uninstall(const Component* owner)
{
    // Comparing the owner keeps a controller that goes late from removing the one installed after
    // it.
    if (HolderRef().Get() == owner)
        HolderRef().Reset();
}

TopDialogHolder* TopDialogHolder::Current() { return dynamic_cast<TopDialogHolder*>(HolderRef().Get()); }

UIDialog* TopDialogHolder::GetTop()
{
    TopDialogHolder* holder = Current();
    return holder ? holder->GetCurrentTopDialog() : nullptr;
}

void TopDialogHolder::SetTop(UIDialog* dialog)
{
    if (TopDialogHolder* holder = Current()) {
        holder->SetCurrentTopDialog(dialog);
        return;
    }
    static bool warned = false;
    if (!warned) {
        warned = true;
        Log::Warn("UIDialog: no UI controller holds the top dialog; '{}' is not recorded",
                  dialog && dialog->GetGameObject() ? dialog->GetGameObject()->GetName() : std::string("none"));
    }
}

} // namespace bb
