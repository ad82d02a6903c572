#pragma once

#include "ui/UIFloatDialog.h"

#include "engine/core/Ref.h"

#include <vector>

namespace bb {

class Toggle;

// The rating prompt: five star switches. Switching a star on rates the game with that many
// stars (four and five open the store page), gives the player 5 coins and closes the prompt;
// the first star picked counts, later clicks while it closes do nothing. Every showing starts
// with all stars off. Whether to show it at all is RateController's decision.
//
// Layout field: mStars, the five star switches in star order.
class UITipRate : public UIFloatDialog {
    BB_COMPONENT(UITipRate)
public:
    static constexpr int kStars = 5;
    static constexpr int kRateReward = 5;
    // The star switches' action names, in star order ("400 press UITipRate.StarFour").
    static constexpr const char* kStarActions[kStars] = {"UITipRate.StarOne", "UITipRate.StarTow",
                                                         "UITipRate.StarThree", "UITipRate.StarFour",
                                                         "UITipRate.StarFive"};

    std::vector<Ref<Toggle>> mStars;
    // The switches have been wired.
    bool init = false;

    void BeforeShow() override;
    // Wires the five switches to StarOne .. StarFive; with any other number nothing is wired.
    void Init();
    // Wires the switches again (replacing the earlier wiring).
    void Star();
    void StarOne(bool ison);
    void StarTow(bool ison);
    void StarThree(bool ison);
    void StarFour(bool ison);
    void StarFive(bool ison);
    void StarMark(int num);

    void BindFields(FieldBinder& b) override;

private:
    struct Wiring {
        Ref<Toggle> toggle;
        int token;
    };
    void Unwire();

    std::vector<Wiring> mWiring;
    bool mRated = false;
};

} // namespace bb
