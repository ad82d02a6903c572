#pragma once

#include "common/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace bb {

class Image;
class Text;

// One page of the opening-set chooser: the picture of one opening set in one of three looks.
// Locked until the target before it is finished; opened (the player may choose it); used (the
// set the next game starts with). A click is taken only in the opened look and then calls
// mClickCallback with the set's index.
//
// Template fields: mOpenedBallImg, mUsedBallImg, mOpened, mUsed, mLock, mImgs (one picture per
// opening set, eleven); optional mLockTip (the label that names the target to finish). The
// card's button binds UIStartWithItem.OnClick.
class UIStartWithItem : public Component {
    BB_COMPONENT(UIStartWithItem)
public:
    static constexpr const char* kTemplate = "Prefabs/UIStartWithItem";
    // Every picture but the first set's is shown this wide, keeping its aspect ratio.
    static constexpr float kPictureWidth = 100.0f;

    Ref<Image> mOpenedBallImg;
    Ref<Image> mUsedBallImg;
    Ref<GameObject> mOpened;
    Ref<GameObject> mUsed;
    Ref<GameObject> mLock;
    std::vector<std::string> mImgs;
    Ref<Text> mLockTip;
    std::string mLockTipFormat = "Finish challenge {}";
    // Opening-set index.
    int mId = -1;
    Callback<int> mClickCallback;
    bool canOnClick = true;

    // A new card from its template under `parent` (position zero, scale one); null (logged)
    // when the template is missing.
    static UIStartWithItem* Create(GameObject* parent, int id, Callback<int> cb);

    void UpdateState(bool opened, bool used);
    void OnClick();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
