// The checks of a sound file the user picks for an alert, and how its copy is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../support/test_files.h"
#include "state/settings/sounds.h"

namespace {

using sound_settings::check_custom_file;
using sound_settings::check_sound_file;
using sound_settings::CheckedFile;
using sounds::SoundCue;

// Writes the low byte first, as WAVE expects, whatever the byte order of the machine: 8000 is
// 0x1f40 and goes out as 0x40, 0x1f.
void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM WAVE file of `frames` samples at `rate`, a quiet sawtooth.
std::string wav(std::uint32_t frames, std::uint32_t rate = 8000) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus 2 for each sample.
  // The whole string is therefore 44 + 2 × frames bytes long.
  put32(s, 36 + frames * 2);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, 1);
  put32(s, rate);
  put32(s, rate * 2);
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, frames * 2);
  // The remainder keeps samples between 0 and 1999, far below the 16-bit peak: sample 20 is 1940
  // and sample 21 drops back to 37.
  for (std::uint32_t i = 0; i < frames; ++i) put16(s, static_cast<std::uint16_t>((i * 97) % 2000));
  return s;
}

// Turns either outcome into text, so a file that passes where a refusal was expected fails the
// comparison with "passed" instead of throwing from std::get.
std::string message(const std::variant<CheckedFile, std::string>& r) {
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string("passed");
}

// The size limit is inclusive, so 1,000,000 bytes pass and one more is refused. Only the last
// extension counts, in either letter case, and a bare ".ogg" is a name without an extension.
TEST(CustomFileName, NameThenSize) {
  const std::string kind = "Choose a .wav, .mp3 or .ogg file.";
  const std::string big = "The file must be 1 MB or smaller.";
  struct Case {
    const char* path;
    std::uint64_t size;
    std::optional<std::string> want;
  } cases[] = {
      {"/home/me/bell.WAV", 1'000'000, std::nullopt},
      {"/home/me/bell.WAV", 1'000'001, big},
      {"bell.mp3", 10, std::nullopt},
      {"song.tar.ogg", 10, std::nullopt},
      {"bell.txt", 5'000'000, kind},  // the name is judged first
      {"song.ogg.zip", 10, kind},
      {"sound.flac", 10, kind},
      {".ogg", 10, kind},
      {"bell", 10, kind},
      {"bell.", 10, kind},
      {"/home/me/..", 10, kind},
      {"/home/me/.", 10, kind},
      {"/", 10, kind},
  };
  for (const Case& c : cases) EXPECT_EQ(check_custom_file(c.path, c.size), c.want) << c.path << " " << c.size;
}

TEST(SoundFileCheck, PassesAShortSoundAndRefusesEachFault) {
  TempFolder dir("sound-check");
  write_text(dir / "five.wav", wav(40000));    // 5.000 s at 8 kHz
  write_text(dir / "longer.wav", wav(40008));  // 5.001 s
  write_text(dir / "notes.mp3", "just some text, no sound in here\n");
  // One byte over the limit and not a sound either: the expected message is the one about size, so
  // size has to be judged before decoding.
  write_text(dir / "huge.ogg", std::string(1'000'001, 'x'));

  auto ok = check_sound_file(dir / "five.wav");
  ASSERT_TRUE(std::holds_alternative<CheckedFile>(ok)) << message(ok);
  // 44 header bytes plus 40,000 samples of 2 bytes.
  EXPECT_EQ(std::get<CheckedFile>(ok).bytes->size(), 80044u);

  // Eight samples last 1 ms at 8 kHz, so a single millisecond over the limit is enough for a
  // refusal, while exactly 5 seconds passes above.
  EXPECT_EQ(message(check_sound_file(dir / "longer.wav")), "The sound must be 5 seconds or shorter.");
  EXPECT_EQ(message(check_sound_file(dir / "notes.mp3")), "This file could not be decoded as a sound.");
  EXPECT_EQ(message(check_sound_file(dir / "huge.ogg")), "The file must be 1 MB or smaller.");
  // For a file that cannot be read the system's own error text is passed on.
  EXPECT_EQ(message(check_sound_file(dir / "gone.wav")), "No such file or directory");
}

TEST(SoundLength, ReadsTheLengthAndRefusesWhatIsNotSound) {
  auto len = sound_settings::sound_length(std::make_shared<const std::string>(wav(12000)), std::chrono::seconds(5));
  ASSERT_TRUE(len) << len.error().message;
  // 12,000 samples at 8,000 a second are 1.5 s.
  EXPECT_EQ(*len, std::chrono::milliseconds(1500));
  EXPECT_FALSE(sound_settings::sound_length(std::make_shared<const std::string>("RIFF...."), std::chrono::seconds(5)));
}

TEST(StoreCustom, KeepsTheCheckedBytesAndReplacesEveryCopyOfThatAlert) {
  TempFolder dir("sound-store");
  auto folder = dir / "corvex-desktop.sounds";
  std::filesystem::create_directories(folder);
  // The three files differ in what must happen to them: the same alert under another extension
  // goes, another alert's copy stays, and a name that merely starts with the alert's name goes
  // too.
  write_text(folder / "finished.mp3", "old copy");
  write_text(folder / "needs-you.wav", "other alert");
  write_text(folder / "finished-old.wav", "an earlier copy under another name");

  write_text(dir / "Bell.WAV", "changed on disk after the check");
  CheckedFile file{dir / "Bell.WAV", std::make_shared<const std::string>(wav(800))};
  auto kept = sound_settings::store_custom(folder, SoundCue::Finished, file);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(kept->name, "Bell.WAV");
  // The user's name is kept for display, while the copy is named after the alert with the
  // extension in lower case, so "Bell.WAV" becomes "finished.wav".
  EXPECT_EQ(kept->file, "finished.wav");
  EXPECT_EQ(read_text(folder / "finished.wav"), *file.bytes);  // what was checked, not what is there now
  EXPECT_FALSE(std::filesystem::exists(folder / "finished.mp3"));
  EXPECT_TRUE(std::filesystem::exists(folder / "needs-you.wav"));
  EXPECT_FALSE(std::filesystem::exists(folder / "finished-old.wav"));

  // A folder that cannot be made: the error is the system's, and nothing else changes.
  write_text(dir / "blocker", "a file where the folder should be");
  // A regular file stands where the parent folder should be, so the directory cannot be created
  // beneath it.
  auto failed = sound_settings::store_custom(dir / "blocker" / "sounds", SoundCue::NeedsYou, file);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Not a directory");
}

}  // namespace
