#pragma once

#include "monetisation/AdRewardSave.h"

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>

namespace bb {

class Button;
class RawImage;
class Text;
class Texture;

// One row of the more-games list (template "Prefabs/UIMoreListItem"): a promoted app's icon,
// title and description, and one action button that shows the download art while the app is
// not installed and the collect art once it is, both with "+N" (the download reward). The row
// shows a reward board entry; the entry is shared with the board, so RefreshState shows the
// state the board holds now. A click acts on the state at that moment: not installed opens the
// app's store page; installed pays the reward (through the UI controller's gift pop-up), marks
// the entry collected and takes the row out of the list.
//
// The button's click is named "UIMoreListItem.Download:<app>" or "UIMoreListItem.Collect:<app>"
// (scripted input presses them). An entry without an icon file shows the template's picture.
//
// Layout fields: mBtn, mImg, mTitle, mDesc, mRewardDownload, mRewardColect, mBtnDownload,
// mBtnCollect.
class UIMoreListItem : public Component {
    BB_COMPONENT(UIMoreListItem)
public:
    static constexpr const char* kTemplate = "Prefabs/UIMoreListItem";
    static constexpr int APP_STATE_NOT_INTALL = AdRewardSave::APP_STATE_NOT_INTALL;
    static constexpr int APP_STATE_INSTALLED = AdRewardSave::APP_STATE_INSTALLED;
    static constexpr int APP_STATE_REWARED = AdRewardSave::APP_STATE_REWARED;

    Ref<Button> mBtn;
    Ref<RawImage> mImg;
    Ref<Text> mTitle;
    Ref<Text> mDesc;
    Ref<Text> mRewardDownload;
    Ref<Text> mRewardColect;
    Ref<GameObject> mBtnDownload;
    Ref<GameObject> mBtnCollect;
    int mRate = 1;
    std::shared_ptr<AdRewardSave> mRewardsave;

    // A new row under `parent` (position 0, scale 1), or null (logged) without its template.
    static UIMoreListItem* Create(GameObject* parent);

    void ShowState(std::shared_ptr<AdRewardSave> rewardsave);
    void RefreshState();
    int GetPriority() const;
    void SetRate(int rate) { mRate = rate; }
    // What the button does (see above).
    void OnClick();

    static std::string DownloadAction(const std::string& appId) { return "UIMoreListItem.Download:" + appId; }
    static std::string CollectAction(const std::string& appId) { return "UIMoreListItem.Collect:" + appId; }

    // How often ShowState has run (tests count the refreshes a frame).
    int ShowStateCount() const { return mShowStates; }

    void BindFields(FieldBinder& b) override;
    void Awake() override;

private:
    std::shared_ptr<Texture> mTemplateIcon;
    std::string mShownIcon;
    int mShowStates = 0;
};

} // namespace bb
