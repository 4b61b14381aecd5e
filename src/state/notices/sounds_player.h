#pragma once
// Plays cue sounds on a thread of its own: files are decoded with libsndfile, clips that overlap
// are mixed, and the output is the system's default ALSA device, opened on demand and released
// after 30 idle seconds. No audio output is not an error: the cue is skipped with a note.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sounds {

inline constexpr unsigned kOutputRate = 44100;

// A decoded clip as interleaved stereo samples at the output rate.
struct Clip {
  std::vector<float> stereo;
  std::size_t frames() const { return stereo.size() / 2; }
};

// Decodes any file libsndfile reads (WAVE, FLAC, Ogg, MP3 where supported); none when it cannot,
// with the reason in `why` when given.
std::optional<Clip> decode(const std::string& bytes, std::string* why = nullptr);
// The player's decode of a cue: a cue that does not decode is skipped with a line on standard
// error saying why.
std::optional<Clip> decode_cue(const std::string& bytes);

// A clip being played: its samples, where it has got to, and its volume.
struct Voice {
  Clip clip;
  std::size_t at = 0;  // frames played
  float volume = 1;
  bool done() const { return at >= clip.frames(); }
};
// Mixes the next `frames` frames of every voice into 16-bit stereo, clamped; advances the voices
// and drops the finished ones.
std::vector<short> mix(std::vector<Voice>& voices, std::size_t frames);

// Hands the cue to the player thread and returns at once.
void play(std::string bytes, float volume);

}  // namespace sounds
