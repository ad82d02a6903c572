/*
 * Binds a pop-up's two text labels to its layout and writes the caller's strings into them.
 */
#include "screens/UITipShareResult.h"

#include "engine/core/FieldBinder.h"
#include "engine/render/Text.h"

namespace bb {

void UITipShareResult::BindFields(FieldBinder& b)
{
    UIFloatDialog::BindFields(b);
    b.Bind("mTitle", mTitle);
    b.Bind("mMessage", mMessage);
}

void UITipShareResult::SetResult(const std::string& title, const std::string& message)
{
    // Each label is checked separately, so an empty reference skips only its own text.
    if (Text* label = mTitle.Get())
        label->SetText(title);
    if (Text* label = mMessage.Get())
        label->SetText(message);
}

} // namespace bb
