/*
 * Adds a click sound to the base button: each override also runs Button's own version, and without
 * an audio pool the click still goes through, silently.
 */
#include "gameplay/UIButton.h"

#include "engine/core/FieldBinder.h"
#include "gameplay/AudioSourcePool.h"

namespace bb {

void UIButton::BindFields(FieldBinder& b)
{
    Button::BindFields(b);
    b.Bind("mAudioName", mAudioName);
}

void UIButton::Awake()
{
    Button::Awake();
    if (mAudioName.empty())
        mAudioName = "btn_click.mp3";
}

void UIButton::OnPointerClick(PointerEventData& e)
{
    if (AudioSourcePool* pool = AudioSourcePool::Instance())
        pool->PlaySound(mAudioName);
    Button::OnPointerClick(e);
}

} // namespace bb
