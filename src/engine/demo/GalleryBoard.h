#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace bb {

class ScrollRect;
class Text;

// The widget corner of the gallery scene: its controls' actions land here ("GalleryBoard.Click",
// "GalleryBoard.ToggleChanged", "GalleryBoard.ScrollChanged") and a status line shows what the
// last one did, so a click, a toggle or a drag can be seen on screen and checked by tests.
// `mScrollStart` places the scroll view's strip at a normalised position when the scene starts.
class GalleryBoard : public Component {
    BB_COMPONENT(GalleryBoard)
public:
    Ref<Text> mStatus;
    Ref<ScrollRect> mScroll;
    float mScrollStart = 0;

    int GetClicks() const { return mClicks; }
    int GetToggleChanges() const { return mToggleChanges; }
    bool GetLastToggle() const { return mLastToggle; }
    const std::string& GetStatusText() const;

    void Click();
    void ToggleChanged(bool isOn);
    void ScrollChanged();

    void BindFields(FieldBinder& b) override;
    void Start() override;

private:
    void ShowStatus();

    int mClicks = 0;
    int mToggleChanges = 0;
    bool mLastToggle = true;
    float mScrollPosition = 0;
};

} // namespace bb
