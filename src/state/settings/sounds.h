#pragma once
// The logic of the sounds and notifications settings page: the words it shows for an alert's
// sound, and the checks and the copy of a sound file the user picks for an alert.
//
//   auto checked = sound_settings::check_sound_file(path);             // background executor
//   if (auto* ok = std::get_if<sound_settings::CheckedFile>(&checked))
//     auto kept = sound_settings::store_custom(folder, sounds::SoundCue::Finished, *ok);
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"
#include "state/notices/sounds.h"

namespace sound_settings {

// A custom sound is read whole into memory whenever it plays; one megabyte is 1,000,000 bytes.
inline constexpr std::uint64_t kMaxFileBytes = 1'000'000;
inline constexpr std::chrono::seconds kMaxLength{5};

// The element-id prefix and the stored copy's name of an alert: "finished", "needs-you".
std::string_view alert_prefix(sounds::SoundCue cue);

// The name test first, then the size: none when the file may be used, else the sentence to show.
// Pure: `size` is what the caller read from the file's metadata.
std::optional<std::string> check_custom_file(const std::filesystem::path& path, std::uint64_t size);

// The length of encoded sound bytes (WAV, MP3, Ogg Vorbis), or the decoder's error. Without a
// length in the header the samples are counted, never past one second beyond `limit`.
corvex::Result<std::chrono::nanoseconds> sound_length(std::shared_ptr<const std::string> bytes, std::chrono::nanoseconds limit);

// A file that passed every check, with the bytes that were checked: those are what is kept.
struct CheckedFile {
  std::filesystem::path path;
  std::shared_ptr<const std::string> bytes;
};
// Metadata, name and size, then the bytes as sound no longer than five seconds; the first
// failure gives the sentence to show. Reads the disk: off the main thread.
std::variant<CheckedFile, std::string> check_sound_file(const std::filesystem::path& path);

// Writes the checked bytes into `folder` as "{alert}.{extension in lower case}" (replacing
// atomically), then removes that alert's other copies; the record names the user's file. The
// error is the system's text. Writes the disk: off the main thread.
corvex::Result<sounds::CustomSound> store_custom(const std::filesystem::path& folder, sounds::SoundCue cue,
                                                 const CheckedFile& file);

// The sound menu button's label: "Chime" … "Knock"; "Custom…" without a file, else "Custom ({name})".
std::string sound_label(const sounds::AlertSetting& setting);
// The label of a built-in sound.
std::string_view builtin_label(sounds::AlertSound sound);
// The Sound row's description.
std::string sound_description(const sounds::AlertSetting& setting);
// The Play row's description for each choice of when sounds play.
std::string_view play_when_description(sounds::AlertWhen when);
// A fraction 0..1 as a whole percentage, "60%".
std::string volume_text(float fraction);

}  // namespace sound_settings
