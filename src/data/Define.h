#pragma once

namespace bb {

// Constants shared across the game. The string constants are analytics values, each equal to
// its own name; the enumerations are declared for the records and screens that name them.
struct Define {
    static constexpr const char* UMENG_EVENT_UIHOME_PLAY = "UMENG_EVENT_UIHOME_PLAY";
    static constexpr const char* UMENG_EVENT_UICHALLENGE_PLAY = "UMENG_EVENT_UICHALLENGE_PLAY";
    static constexpr const char* UMENG_EVENT_GAME_EVENT = "UMENG_EVENT_GAME_EVENT";
    static constexpr const char* UMENG_EVENT_GAME_FINISH = "UMENG_EVENT_GAME_FINISH";
    static constexpr const char* UMENG_EVENT_GAME_OVER = "UMENG_EVENT_GAME_OVER";

    enum class GameMode { normal = 0, daily = 1, rotate = 2 };
    enum class LevelState { isLock = 0, unLock = 1, isFinish = 2 };
    enum class ScrollType { vertical = 0, horizontal = 1, both = 2 };
    enum class BlockType { board = 0, container = 1 };
    enum class BlockState { unFilled = 0, halfFilled = 1, isFilled = 2 };
};

} // namespace bb
