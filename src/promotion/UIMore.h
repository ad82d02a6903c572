#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <vector>

namespace bb {

class UIMoreListItem;
class UIScrollRectController;

// The more-games list: the reward board's open entries (apps to install, coins to collect) as
// rows of a vertical scroll list. It lives in the main scene for the whole run and is only
// shown and hidden, never destroyed. Made with 30 rows; each showing resizes the rows to the
// entries, refreshes them three a frame and goes back to the top. While it is shown every other
// dialog of the canvas but the game screen is hidden, and closing brings those back. Coming
// back to the game (the store sheet closing, the app returning from the background) re-checks
// the installed apps, so a row whose app was installed meanwhile shows its collect button.
//
// Layout fields: mScrollController (the list; rows go under its page 0), plus the dialog's
// anims. The close control binds UIMore.CloseWindow; the back key closes it too.
class UIMore : public UIFloatDialog {
    BB_COMPONENT(UIMore)
public:
    static constexpr int kInitialRows = 30;

    Ref<UIScrollRectController> mScrollController;
    int rewardRate = 0;
    std::vector<Ref<UIMoreListItem>> moreItemList;
    std::vector<Ref<UIDialog>> uiDialogs;

    void BeforeShow() override;
    void DoClose() override;
    void DoAfterClose() override;

    void CreateMoreItem();
    void UpdateItemNum();
    void UpdateItemState();
    void RemoveItem(UIMoreListItem* item);
    void CloseWindow();

    void BindFields(FieldBinder& b) override;
    void Awake() override;
    void OnApplicationPause(bool paused) override;

protected:
    Routine AsyncUpdateItemState();

private:
    GameObject* RowParent() const;
    UIMoreListItem* AddRow();
    void HideOtherDialogs();
};

} // namespace bb
