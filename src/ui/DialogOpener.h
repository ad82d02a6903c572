#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>

namespace bb {

class UIDialog;

// A button's way to open a pop-up by template name without a controller operation of its own:
// Open() creates "Prefabs/" + templateName under the nearest canvas above it (or `parent`) and
// shows it with its animations. With `once` set, a second Open while that pop-up is still up
// is ignored, as the controller does for its pop-ups. With `autoOpenAfter` >= 0 it also opens
// by itself that many seconds after it starts (demo scenes, scripted screenshots).
//
// Template fields: templateName, parent (node path), once, autoOpenAfter.
class DialogOpener : public Component {
    BB_COMPONENT(DialogOpener)
public:
    std::string templateName;
    Ref<GameObject> parent;
    bool once = true;
    float autoOpenAfter = -1;

    void Open();
    UIDialog* GetOpened() const { return mOpened.Get(); }

    void BindFields(FieldBinder& b) override;
    void Start() override;

private:
    Routine AutoOpen();

    Ref<UIDialog> mOpened;
};

} // namespace bb
