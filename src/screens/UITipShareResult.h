#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

#include <string>

namespace bb {

class Text;

// Tells the player how a share went when there is no gift to show for it: a share that failed
// (with the error the phone gave) or one that went out after today's share gift was already paid.
// Opened by UIControl::ShowShareResult; closes through the dialog framework.
class UITipShareResult : public UIFloatDialog {
    BB_COMPONENT(UITipShareResult)
public:
    static constexpr const char* kTemplate = "UITipShareResult";
    static constexpr const char* kCloseAction = "UITipShareResult.Close";

    Ref<Text> mTitle;
    Ref<Text> mMessage;

    void SetResult(const std::string& title, const std::string& message);

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
