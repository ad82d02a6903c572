#pragma once

#include "common/ProcessSingleton.h"
#include "data/SaveLoad.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bb {

// Decides when to ask the player for a rating, remembers whether they rated, and sends good
// ratings to the store page. The prompt is offered only while the own cross-promotion is
// active; its frequency is the online "rate_pop" (every p-th counted game end). The record
// "RateCtrlSaveDate" is loaded when the controller is created. Single instance, main thread.
class RateController : public ProcessSingleton<RateController> {
public:
    static constexpr const char* kSaveName = "RateCtrlSaveDate";

    // Stored as {"askedRateTime":0,"isRated":false}.
    struct RateCtrlSaveDate {
        int32_t askedRateTime = 0; // game ends counted while the prompt was allowed
        bool isRated = false;      // the player picked a star
        std::string ToJson() const;
        static SaveLoad<RateCtrlSaveDate> FromJson(std::string_view text);
    };

    bool rated() const { return saveData.isRated; }
    // Whether to show the prompt now; counts the ask while the prompt is allowed.
    bool IsShowRate();
    static bool IsRatePass(int star) { return star > 3; }
    void Rate(int star);
    // Opens the store page of the game.
    void ShowRate();
    void Save();
    const RateCtrlSaveDate& GetSaveData() const { return saveData; }

private:
    friend ProcessSingleton;
    RateController();
    // The own cross-promotion is active (its provider configured and its catalogue showable).
    static bool IsSelfAdActive();

    RateCtrlSaveDate saveData;
};

} // namespace bb
