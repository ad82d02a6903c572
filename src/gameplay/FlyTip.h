#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>
#include <vector>

namespace bb {

class Text;
class TweenAnimation;

// A floating text ("+ 7", "x 5", "Extra Ball", "Double Size") that rises and fades by the
// animations of its template and is destroyed exactly two seconds after Init, whatever the
// animations do.
//
// Texts under one parent keep out of each other's way: one that starts while others there are
// still in their first kStackSeconds starts a row (kRowHeight) below the lowest of them. All
// rise along the same curve, so an earlier text stays at least that far above a later one for
// as long as both are seen (a volley through a tool showed its "x 2"s on top of each other).
class FlyTip : public Component {
    BB_COMPONENT(FlyTip)
public:
    static constexpr const char* kTemplate = "Prefabs/FlyTip";
    static constexpr double kLifeSeconds = 2.0;
    static constexpr double kStackSeconds = 0.8;
    static constexpr float kRowHeight = 44.0f; // UI units: one line of the template's text

    Ref<Text> mTipTxt;
    std::vector<Ref<TweenAnimation>> mTiptxtAnim;

    // A new floating text from the template (at the scene root until Init places it).
    static FlyTip* Creat();
    void Init(GameObject* parent, const std::string& text, Color txtColor);
    // Shows `text` in `txtColor` from the start again, where the text stands (two more seconds).
    void Restart(const std::string& text, Color txtColor);
    Routine AutoDestroy();
    // Seconds since Init or the last Restart.
    double GetAge() const;
    // Where the text starts, above its parent's origin (UI units; 0 or a negative row).
    float GetRowOffset() const { return mRowOffset; }

    void BindFields(FieldBinder& b) override;

private:
    void Play();

    double mStartedAt = 0;
    float mRowOffset = 0;
};

} // namespace bb
