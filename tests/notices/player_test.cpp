#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "state/notices/sounds.h"
#include "state/notices/sounds_player.h"

using namespace sounds;

TEST(SoundPlayer, DecodesTheBuiltInClips) {
  auto clip = decode(builtin_clip(AlertSound::Chime));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->frames(), 33075u);  // 0.75 s at 44,100 a second
  EXPECT_FALSE(decode("not a sound file"));
  EXPECT_FALSE(decode(""));

  // The player's own decode says on the console why it skips a cue, and nothing for a good one.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(decode_cue(builtin_clip(AlertSound::Chime)));
  EXPECT_FALSE(decode_cue("not a sound file"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("alert sound skipped: ", 0), 0u) << said;
  EXPECT_GT(said.size(), std::string("alert sound skipped: \n").size()) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(SoundPlayer, OverlappingClipsMixWithTheirVolumesAndClamp) {
  Clip a, b;
  a.stereo = std::vector<float>(8, 0.5f);   // 4 frames
  b.stereo = std::vector<float>(4, 0.75f);  // 2 frames
  std::vector<Voice> voices = {{a, 0, 1.f}, {b, 0, 0.5f}};
  auto out = mix(voices, 2);
  EXPECT_EQ(out[0], static_cast<short>(std::lround((0.5f + 0.375f) * 32767)));
  ASSERT_EQ(voices.size(), 1u);  // the short clip finished and is dropped
  voices.push_back({a, 0, 1.f});
  voices.push_back({a, 0, 1.f});
  out = mix(voices, 4);
  EXPECT_EQ(out[0], 32767);  // 1.5 clamps
  EXPECT_EQ(out[6], 32767);
  EXPECT_EQ(out.size(), 8u);
}

TEST(SoundPlayer, PlayReturnsAtOnceWithOrWithoutADevice) {
  // On a machine without sound the player notes it and skips the cue; nothing fails here.
  play(builtin_clip(AlertSound::Knock), 0.f);
  play("garbage", 1.f);
  SUCCEED();
}
