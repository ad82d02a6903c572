/*
 * Creates a dialog from a template name, on request or after a timer, and keeps a handle to it so
 * that a repeated request can be recognised.
 */
#include "ui/DialogOpener.h"

#include "ui/UIDialog.h"
#include "ui/UIFloatDialog.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/render/Canvas.h"

namespace bb {

void DialogOpener::BindFields(FieldBinder& b)
{
    b.Bind("templateName", templateName);
    b.Bind("parent", parent);
    b.Bind("once", once);
    b.Bind("autoOpenAfter", autoOpenAfter);
}

void DialogOpener::Start()
{
    // The default of -1 leaves the timer off, while 0 still opens through the routine.
    if (autoOpenAfter >= 0)
        StartRoutine(AutoOpen());
}

Routine DialogOpener::AutoOpen()
{
    co_await WaitSeconds{autoOpenAfter};
    Open();
}

void DialogOpener::Open()
{
    // mOpened is a handle, so once the pop-up is destroyed it reads empty and Open works again.
    if (once && mOpened)
        return;
    if (templateName.empty()) {
        Log::Warn("DialogOpener: '{}' names no template", GetGameObject()->GetPath());
        return;
    }
    GameObject* under = parent.Get();
    if (under == nullptr)
        if (Canvas* canvas = GetGameObject()->GetComponentInParent<Canvas>())
            under = canvas->GetGameObject();
    UIDialog* dialog = UIDialog::Create<UIDialog>(under, templateName);
    if (dialog == nullptr)
        return;
    mOpened = Ref<UIDialog>(dialog);
    dialog->Show(true);
}

} // namespace bb
