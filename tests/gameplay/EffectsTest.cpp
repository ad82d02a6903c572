// The feedback of a game on the real game screen: hit effects, floating texts and stars, and
// the sound setting.
#include "gameplay/GameFixture.h"

#include "gameplay/FlyStar.h"
#include "gameplay/FlyTip.h"
#include "gameplay/Speaker.h"
#include "gameplay/WidgetPool.h"
#include "data/DataSetting.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Text.h"

namespace bb::test {
namespace {

using Effects = GameFixture;

TEST_F(Effects, ABounceShowsAWhiteHitEffectWhereTheBallIsAndTheEffectsArePooled)
{
    ASSERT_NE(Boot(), nullptr);
    WidgetPool* pool = WidgetPool::Existing();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->hitEffects.size(), 10u);
    const Vector3 board = game->mJumpBoard->GetWorldPosition();
    Ball* ball = Spawn({board.x - 0.4f, board.y + 0.5f, 0}, {0, -1.5f}, 6); // an orange trail
    FramesUntil([&] { return ball->GetBodyVelocity().y > 0; }, 60);
    ASSERT_EQ(pool->hitEffects.size(), 9u);
    GameObject* effect = nullptr;
    for (GameObject* child : pool->GetGameObject()->GetChildren())
        if (child->ActiveSelf())
            effect = child;
    ASSERT_NE(effect, nullptr);
    const Vector3 at = effect->GetWorldPosition();
    const Vector3 ballAt = ball->GetGameObject()->GetWorldPosition();
    EXPECT_NEAR(at.x, ballAt.x, 0.05f);
    EXPECT_NEAR(at.y, ballAt.y, 0.1f);
    const auto particles = effect->GetComponentsInChildren<ParticleSystem>(GameObject::Inactive::Include);
    ASSERT_FALSE(particles.empty());
    for (const ParticleSystem* p : particles)
        EXPECT_EQ(p->startColor, (Color{1, 1, 1, 1}));
    // Eleven balls meeting the board together take the ten pooled effects and one more.
    for (int i = 0; i < 11; ++i)
        Spawn({board.x - 0.85f + 0.17f * static_cast<float>(i), board.y + 0.5f, 0}, {0, -1.5f});
    Frames(30);
    EXPECT_EQ(pool->GetCreatedCount(), 12);
    Frames(4 * 60);
    EXPECT_GE(pool->hitEffects.size(), 11u) << "every effect is pooled again 4 s after its bounce";
}

TEST_F(Effects, AFloatingTextLivesExactlyTwoSeconds)
{
    ASSERT_NE(Boot(), nullptr);
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 7);
    FramesUntil([&] { return game->mScore > 0; }, 60);
    const std::vector<FlyTip*> tips = game->mTipParent->GetComponentsInChildren<FlyTip>(GameObject::Inactive::Include);
    ASSERT_EQ(tips.size(), 1u);
    const Ref<FlyTip> tip(tips[0]);
    EXPECT_EQ(tip->mTipTxt->GetText(), "+ 7");
    EXPECT_EQ(tip->GetGameObject()->GetParent(), game->mTipParent.Get());
    Frames(119);
    EXPECT_TRUE(tip) << "still there just before two seconds";
    Frames(1);
    EXPECT_TRUE(tip.IsEmpty()) << "gone at two seconds";
}

// Texts that start under one parent close together (a volley through a tool) stand in rows: each
// a row below the one before, and never nearer to it than a row while both are still seen.
TEST_F(Effects, TextsStartedTogetherStandInRowsForAsLongAsTheyAreSeen)
{
    ASSERT_NE(Boot(), nullptr);
    GameObject* parent = game->mTools.front()->mTipParent.Get();
    ASSERT_NE(parent, nullptr);
    std::vector<Ref<FlyTip>> tips;
    auto show = [&](const char* text) {
        FlyTip* tip = FlyTip::Creat();
        ASSERT_NE(tip, nullptr);
        tip->Init(parent, text, Color{1, 1, 1, 1});
        tips.emplace_back(tip);
    };
    auto height = [](const Ref<FlyTip>& tip) {
        return tip->GetGameObject()->GetAnchoredPosition().y + tip->mTipTxt->GetGameObject()->GetAnchoredPosition().y;
    };
    show("x 2");
    Frames(9); // 0.15 s: the next ball of the volley
    show("x 2");
    Frames(9);
    show("x 3");
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_FLOAT_EQ(tips[0]->GetRowOffset(), 0.0f);
    EXPECT_FLOAT_EQ(tips[1]->GetRowOffset(), -FlyTip::kRowHeight);
    EXPECT_FLOAT_EQ(tips[2]->GetRowOffset(), -2 * FlyTip::kRowHeight);
    float closest = 1e9f;
    for (int f = 0; f < 100; ++f) { // until the first one has faded out
        for (size_t i = 0; i + 1 < tips.size(); ++i)
            closest = std::min(closest, height(tips[i]) - height(tips[i + 1]));
        Frames(1);
    }
    EXPECT_GE(closest, FlyTip::kRowHeight - 0.01f);

    // Once they have risen away a new one starts at the bottom again.
    Frames(60);
    show("x 4");
    EXPECT_FLOAT_EQ(tips.back()->GetRowOffset(), 0.0f);
}

// Balls collected close together show one text with their sum, shown afresh with each ball;
// a ball collected later starts a text of its own.
TEST_F(Effects, PointsCollectedCloseTogetherAddUpInOneText)
{
    ASSERT_NE(Boot(), nullptr);
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    auto texts = [&] {
        std::vector<std::string> out;
        for (FlyTip* tip : game->mTipParent->GetComponentsInChildren<FlyTip>(GameObject::Inactive::Include))
            if (tip->GetGameObject()->IsAlive())
                out.push_back(tip->mTipTxt->GetText());
        return out;
    };
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 1);
    FramesUntil([&] { return game->mScore == 1; }, 60);
    Frames(9);
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 2, true);
    FramesUntil([&] { return game->mScore == 5; }, 60);
    EXPECT_EQ(texts(), (std::vector<std::string>{"+ 5"}));
    Frames(60); // a second later
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1}, 3);
    FramesUntil([&] { return game->mScore == 8; }, 60);
    EXPECT_EQ(texts(), (std::vector<std::string>{"+ 5", "+ 3"}));
}

TEST_F(Effects, AFlyingStarLivesExactlyTwoSeconds)
{
    ASSERT_NE(Boot(), nullptr);
    FlyStar* made = FlyStar::Creat();
    ASSERT_NE(made, nullptr);
    made->Init(game->mTipParent.Get());
    const Ref<FlyStar> star(made);
    EXPECT_EQ(star->GetGameObject()->GetParent(), game->mTipParent.Get());
    EXPECT_EQ(star->GetGameObject()->GetLocalScale(), (Vector3{1, 1, 1}));
    Frames(119);
    EXPECT_TRUE(star);
    Frames(1);
    EXPECT_TRUE(star.IsEmpty());
}

// The clips of the game's sound effects.
const char* const kEffectClips[] = {"Sound/shoot.wav", "Sound/jump.wav", "Sound/collect.wav", "Sound/gameover.ogg"};

class GameSound : public GameFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(GameSound, EffectsFollowTheSoundSettingAndTheMusicItsOwn)
{
    const bool soundOn = GetParam();
    DataSetting::Instance()->SetGameSound(soundOn);
    Online(kShortPause, kDrain);
    ASSERT_NE(Boot(), nullptr);
    EXPECT_TRUE(Speaker::Get()->mMusic->IsPlaying()) << "the music setting is on";
    const Vector3 board = game->mJumpBoard->GetWorldPosition();
    const Vector3 collector = Node("Field/Collector")->GetWorldPosition();
    Spawn({board.x + 0.3f, board.y + 0.5f, 0}, {0, -1.5f});
    Spawn({collector.x, collector.y + 0.6f, 0}, {0, -1});
    TapGuide();
    PlayUntilGameOver();
    AudioSystem& audio = AudioSystem::Ensure();
    if (soundOn) {
        EXPECT_EQ(audio.CountPlays("Sound/shoot.wav"), game->mShootTimes);
        EXPECT_GE(audio.CountPlays("Sound/jump.wav"), 1);
        EXPECT_GE(audio.CountPlays("Sound/collect.wav"), 1);
        EXPECT_EQ(audio.CountPlays("Sound/gameover.ogg"), 1);
    } else {
        for (const char* clip : kEffectClips)
            EXPECT_EQ(audio.CountPlays(clip), 0) << clip;
    }
    EXPECT_TRUE(Speaker::Get()->mMusic->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Setting, GameSound, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "SoundOn" : "SoundOff"; });

} // namespace
} // namespace bb::test
