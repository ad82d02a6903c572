#pragma once

#include "engine/core/Ref.h"

namespace bb {

class Component;
class UIDialog;

// Who keeps "the current top dialog". The dialogs write it on every show and when a pop-up
// starts closing; the UI controller of the main scene owns the value (it lives above this layer,
// so the dialogs reach it through this interface). The controller installs itself when it is
// created and uninstalls when it goes; without a holder the dialogs still work, but nothing
// records the top dialog (logged once) and new pop-ups get no float parent.
//
// The holder is kept as a handle to its component, so a destroyed controller reads as "none".
class TopDialogHolder {
public:
    virtual ~TopDialogHolder() = default;

    virtual UIDialog* GetCurrentTopDialog() const = 0;
    virtual void SetCurrentTopDialog(UIDialog* dialog) = 0;

    // `owner` must be a component that implements this interface (else refused, logged).
    static void Install(Component* owner);
    // Uninstalls `owner` if it is the installed holder.
    static void Uninstall(const Component* owner);
    // The installed holder, or null.
    static TopDialogHolder* Current();

    // Shortcuts that do nothing (or answer null) without a holder.
    static UIDialog* GetTop();
    static void SetTop(UIDialog* dialog);
};

} // namespace bb
