#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace bb {

class Image;
class Text;
struct DataGameTargetSave;

// One row of the challenge list: a ladder target in one of three looks. The current target
// shows its title, its count and a bar that fills over 290 units; a finished one shows the
// complete look with the full count; any other is locked. The row reads its target from the
// ladder each time (the ladder's entries stay the same for the whole run), so UpdateState always
// shows current counts. The row's first child holds everything visible (the list switches it off
// outside the window).
//
// Template fields: mTitleCommon, mTitleComplete, mProgressCommon, mProgressComplete,
// mProgressImg, mCommon, mComplete, mLock; optional mTargetImgs (pictures that show the
// target's own picture) with mTargetSprites (one picture per target, in ladder order).
class UIChallengeItem : public Component {
    BB_COMPONENT(UIChallengeItem)
public:
    static constexpr const char* kTemplate = "Prefabs/UIChallengeItem";
    static constexpr float kProgressWidth = 290.0f;

    Ref<Text> mTitleCommon;
    Ref<Text> mTitleComplete;
    Ref<Text> mProgressCommon;
    Ref<Text> mProgressComplete;
    Ref<GameObject> mProgressImg;
    Ref<GameObject> mCommon;
    Ref<GameObject> mComplete;
    Ref<GameObject> mLock;
    std::vector<Ref<Image>> mTargetImgs;
    std::vector<std::string> mTargetSprites;
    // Ladder index of the target this row shows.
    int mId = -1;

    // A new row from its template under `parent` (position zero, scale one) for ladder entry
    // `id`; null (logged) when the template is missing.
    static UIChallengeItem* Create(GameObject* parent, int id);

    // The ladder entry this row shows; null when the ladder has no entry `mId`.
    const DataGameTargetSave* mGameTarget() const;

    void UpdateState();
    void OnClick() {}

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
