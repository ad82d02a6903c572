/*
 * Ties the two switches to the stored sound and music settings and forwards the other buttons to
 * the UI controller and the share SDK. Start gives each switch its saved value and a callback, and
 * the callback writes the new value back through DataSetting. Singletons are looked up at the
 * moment of use, and a step whose singleton is absent is skipped.
 */
#include "screens/UIOption.h"

#include "monetisation/FBSdk.h"
#include "screens/DialogActions.h"
#include "screens/UIControl.h"

#include "data/DataSetting.h"
#include "engine/core/FieldBinder.h"
#include "engine/ui/Toggle.h"

namespace bb {

void UIOption::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("ToggleSound", ToggleSound);
    b.Bind("ToggleMusic", ToggleMusic);
}

void UIOption::Start()
{
    // Without a DataSetting both switches start as off, because the && yields false before the
    // getter is reached.
    const DataSetting* setting = DataSetting::Instance();
    const Ref<UIOption> self(this);
    DialogActions::SetUpSwitch(ToggleSound.Get(), "ToggleSound", setting && setting->GetGameSound(),
                               Callback<bool>::Method(self, &UIOption::ClickToggleSound));
    DialogActions::SetUpSwitch(ToggleMusic.Get(), "ToggleMusic", setting && setting->GetGameMusic(),
                               Callback<bool>::Method(self, &UIOption::ClickToggleMusic));
}

void UIOption::AfterShow() { DialogActions::MenuVideo(); }

void UIOption::ClickToggleSound(bool isOn)
{
    if (DataSetting* setting = DataSetting::Instance())
        setting->SetGameSound(isOn);
}

void UIOption::ClickToggleMusic(bool isOn)
{
    if (DataSetting* setting = DataSetting::Instance())
        setting->SetGameMusic(isOn);
    // The new value is stored before the controller is called, since ControlGameMusic takes no
    // argument that could carry it.
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ControlGameMusic();
}

void UIOption::HowToPlay()
{
    if (UIControl* control = UIControl::gUIControl.Get())
        control->ShowGuide();
}

void UIOption::FbShare()
{
    if (FBSdk* share = FBSdk::Instance())
        share->Share();
}

} // namespace bb
