/*
 * Checks a sound file picked for an alert, stores a copy of it, and words the sound settings.
 * check_sound_file runs the cheap tests first, extension and size, then reads the bytes and has
 * sound_length work out the duration. Its CheckedFile carries those bytes, and store_custom writes
 * them instead of reading the path again, so the stored copy is what was checked. The remaining
 * functions turn settings into text.
 */
#include "state/settings/sounds.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/state_files.h"
#include "state/notices/sndfile_memory.h"

namespace sound_settings {
namespace {

using sounds::AlertSound;

// The extension after the last dot of a plain file name, lower-cased; none for ".wav", "bell",
// "bell." and for paths that end in "..", "." or a root.
std::optional<std::string> extension(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}


std::string system_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// At most `limit` + 1 bytes, so that a file that grew since its size was read is still caught.
corvex::Result<std::string> read_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return corvex::Error(system_text(errno));
  std::string out;
  char buf[64 * 1024];
  // Reading ends once more than limit bytes are held, so a result longer than limit tells the
  // caller that the file is too big, without reading the rest of it.
  while (out.size() <= limit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, so it is saved first.
      int err = errno;
      ::close(fd);
      return corvex::Error(system_text(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

// Neither word begins with the other, so the clean-up by prefix in store_custom cannot remove the
// other alert's copy.
std::string_view alert_prefix(sounds::SoundCue cue) { return cue == sounds::SoundCue::NeedsYou ? "needs-you" : "finished"; }

// The result is the message to show, and none means the file passes. A file of exactly
// kMaxFileBytes is accepted.
std::optional<std::string> check_custom_file(const std::filesystem::path& path, std::uint64_t size) {
  auto ext = extension(path);
  if (!ext || (*ext != "wav" && *ext != "mp3" && *ext != "ogg")) return std::string("Choose a .wav, .mp3 or .ogg file.");
  if (size > kMaxFileBytes) return std::string("The file must be 1 MB or smaller.");
  return std::nullopt;
}

corvex::Result<std::chrono::nanoseconds> sound_length(std::shared_ptr<const std::string> bytes, std::chrono::nanoseconds limit) {
  SF_VIRTUAL_IO io = sndfile_memory::io();
  // The source holds a plain pointer; the shared_ptr parameter keeps the bytes alive until the
  // file is closed.
  sndfile_memory::Source memory{bytes.get()};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  // With no handle to ask, the null argument makes libsndfile describe the failed open.
  if (!file) return corvex::Error(sf_strerror(nullptr));
  if (info.samplerate <= 0) {
    sf_close(file);
    return corvex::Error("no sample rate");
  }
  const auto rate = static_cast<std::int64_t>(info.samplerate);
  auto from_frames = [rate](std::int64_t frames) {
    // Whole seconds are split off before scaling, because frames times 1,000,000,000 could
    // overflow. At 44,100 Hz, 66,150 frames give 1 s with 22,050 left over, which is 500,000,000
    // ns.
    return std::chrono::seconds(frames / rate) + std::chrono::nanoseconds((frames % rate) * 1'000'000'000 / rate);
  };
  if (info.frames > 0 && info.frames != SF_COUNT_MAX) {
    sf_close(file);
    return from_frames(info.frames);
  }
  // No length in the header: count samples up to one second past the limit.
  const std::int64_t per_second = rate * std::max(1, info.channels);
  // sf_read_float counts samples of all channels, not frames, hence the channel factor. For a 5 s
  // limit at 44,100 Hz in stereo, per_second is 88,200 and cap is 6 times that, 529,200; a longer
  // sound stops there and still measures over the limit.
  const std::int64_t cap = (std::chrono::duration_cast<std::chrono::seconds>(limit).count() + 1) * per_second;
  std::vector<float> buf(4096);
  std::int64_t read = 0;
  while (read < cap) {
    sf_count_t want = std::min<sf_count_t>(static_cast<sf_count_t>(buf.size()), cap - read);
    sf_count_t got = sf_read_float(file, buf.data(), want);
    if (got <= 0) break;
    read += got;
  }
  sf_close(file);
  return std::chrono::seconds(read / per_second) + std::chrono::nanoseconds((read % per_second) * 1'000'000'000 / per_second);
}

std::variant<CheckedFile, std::string> check_sound_file(const std::filesystem::path& path) {
  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return ec.message();
  // Testing the size on disk keeps a huge file from being read at all; the second test, after
  // reading, catches growth in between.
  if (auto message = check_custom_file(path, size)) return *message;
  auto bytes = read_bounded(path, kMaxFileBytes);
  if (!bytes) return bytes.error().message;
  if (bytes->size() > kMaxFileBytes) return std::string("The file must be 1 MB or smaller.");
  auto shared = std::make_shared<const std::string>(std::move(*bytes));
  auto length = sound_length(shared, kMaxLength);
  // The reason from sound_length is replaced by a general message. A sound of exactly kMaxLength
  // is accepted below.
  if (!length) return std::string("This file could not be decoded as a sound.");
  if (*length > kMaxLength) return std::string("The sound must be 5 seconds or shorter.");
  return CheckedFile{path, std::move(shared)};
}

corvex::Result<sounds::CustomSound> store_custom(const std::filesystem::path& folder, sounds::SoundCue cue,
                                                 const CheckedFile& file) {
  const std::string prefix(alert_prefix(cue));
  // For the NeedsYou cue, "Bell.OGG" is stored as "needs-you.ogg".
  const std::string name = prefix + "." + extension(file.path).value_or("wav");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return corvex::Error(ec.message());
  // The new copy first: a failed write leaves the alert's earlier copy in place.
  if (auto written = state::write_file_atomic(folder / name, *file.bytes); !written) return written.take_error();
  // A copy with another extension has another name and would otherwise remain, such as
  // needs-you.wav once needs-you.ogg is stored. An error while listing ends the clean-up and one
  // while removing is skipped; neither fails the store.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::string other = it->path().filename().string();
    // Every earlier copy of this alert, whatever came after the alert's word ("needs-you-old.ogg").
    if (other != name && other.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
  // The picked file's own name is kept beside the stored one; a path without a file name falls
  // back to the stored name.
  std::string own = file.path.filename().string();
  return sounds::CustomSound{own.empty() ? name : own, name};
}

std::string_view builtin_label(AlertSound sound) {
  switch (sound) {
    case AlertSound::Pluck:
      return "Pluck";
    case AlertSound::Drop:
      return "Drop";
    case AlertSound::Knock:
      return "Knock";
    case AlertSound::Custom:
      return "Custom";
    default:
      return "Chime";
  }
}

std::string sound_label(const sounds::AlertSetting& setting) {
  if (setting.sound != AlertSound::Custom) return std::string(builtin_label(setting.sound));
  return setting.custom ? "Custom (" + setting.custom->name + ")" : std::string("Custom…");
}

std::string sound_description(const sounds::AlertSetting& setting) {
  if (setting.sound != AlertSound::Custom)
    return "A short built-in sound, or your own .wav, .mp3 or .ogg (1 MB, 5 seconds at most)";
  if (!setting.custom) return "No file chosen yet: the default plays";
  return "Your file, " + setting.custom->name;
}

std::string_view play_when_description(sounds::AlertWhen when) {
  switch (when) {
    case sounds::AlertWhen::Always:
      return "Every alert sounds";
    case sounds::AlertWhen::Unfocused:
      return "Only while this window is not focused";
    default:
      return "Not for the agent in front of you (the shown tab) while this window is focused";
  }
}

std::string volume_text(float fraction) {
  // clamp passes NaN through and lround has no useful result for it, so non-finite values become
  // 0. A fraction of 0.125 gives 12.5, which rounds away from zero to "13%".
  float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  return std::to_string(static_cast<int>(std::lround(f * 100))) + "%";
}

}  // namespace sound_settings
