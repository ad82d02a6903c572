// The power-up tools take turns: a new one is shown in the frame after the previous one left.
#include "gameplay/UIGame.h"

#include "gameplay/BallTool.h"
#include "engine/core/GameObject.h"

namespace bb {

namespace {
const Vector3 kToolLocalPosition{20, -20, 0};
} // namespace

void UIGame::AutoShowTool() { StartGameRoutine(DoAutoShowTool()); }

Routine UIGame::DoAutoShowTool()
{
    while (!gameGiveUp) {
        if (!ToolIsShow() && !mTools.empty()) {
            if (mToolIndex >= mTools.size())
                mToolIndex = 0;
            if (BallTool* tool = mTools[mToolIndex].Get())
                tool->Show(kToolLocalPosition);
            mToolIndex += 1;
            if (mToolIndex >= mTools.size())
                mToolIndex = 0;
        }
        co_await WaitFrame{};
    }
}

bool UIGame::ToolIsShow() const
{
    for (const Ref<BallTool>& tool : mTools)
        if (tool && tool->GetGameObject()->ActiveSelf())
            return true;
    return false;
}

} // namespace bb
