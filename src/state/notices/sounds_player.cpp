/*
 * Decodes cue files to stereo floats at one output rate and plays them, mixed, on a background
 * thread. play queues the bytes and returns; the thread takes the whole queue, decodes each cue
 * into a Voice and writes one mixed period after another to ALSA until no voice is left. The queue
 * and the started flag are shared under the mutex, while the voices and the device belong to the
 * thread alone.
 */
#include "state/notices/sounds_player.h"
#include "state/notices/sndfile_memory.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace sounds {
namespace {

struct Cue {
  std::string bytes;
  float volume;
};

class Player {
 public:
  void push(Cue cue) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(cue));
    // The thread starts with the first cue, and the flag is checked under the lock, so two callers
    // cannot start two.
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::vector<Voice> voices;
    snd_pcm_t* pcm = nullptr;
    for (;;) {
      std::deque<Cue> got;
      {
        std::unique_lock lock(mutex_);
        // Waits only when nothing is playing; with voices active the loop must go straight on to
        // feed the device. The 30 second limit is what lets the idle branch below close it.
        if (voices.empty()) wake_.wait_for(lock, std::chrono::seconds(30), [&] { return !queue_.empty(); });
        // Taking the queue whole frees the lock before decoding and device calls, so push does not
        // wait for them.
        got.swap(queue_);
      }
      for (auto& cue : got) {
        auto clip = decode_cue(cue.bytes);
        if (!clip) continue;
        if (!pcm) {
          int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
          if (err >= 0) err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kOutputRate, 1, 100000);
          if (err < 0) {
            std::fprintf(stderr, "alert sound skipped: no audio output (%s)\n", snd_strerror(err));
            if (pcm) snd_pcm_close(pcm);
            pcm = nullptr;
            continue;
          }
        }
        // A voice is added only once the device is open, and the device is closed only when no
        // voices remain, so the write below has a valid handle.
        voices.push_back(Voice{std::move(*clip), 0, std::clamp(cue.volume, 0.f, 1.f)});
      }
      if (voices.empty()) {
        // Idle: let the device go until the next cue.
        if (pcm) {
          snd_pcm_drain(pcm);
          snd_pcm_close(pcm);
          pcm = nullptr;
        }
        continue;
      }
      // 1024 frames last about 23 ms. The queue is checked between periods, so a cue that arrives
      // during another soon joins the mix.
      std::vector<short> period = mix(voices, 1024);
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, period.data(), period.size() / 2);
      // After an error that ALSA can recover from, playback goes on; otherwise every voice is
      // dropped, which leads to the idle branch and a fresh open for a later cue.
      if (n < 0 && snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) voices.clear();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Cue> queue_;
  bool started_ = false;
};

}  // namespace

std::optional<Clip> decode(const std::string& bytes, std::string* why) {
  auto fail = [why](std::string text) -> std::optional<Clip> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  sndfile_memory::Source memory{&bytes};
  SF_VIRTUAL_IO io = sndfile_memory::io();
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return fail(sf_strerror(nullptr));
  // Cues are short; a file of more than a minute is cut there.
  const sf_count_t max_frames = static_cast<sf_count_t>(info.samplerate) * 60;
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    sf_close(file);
    return fail("no channels or no sample rate");
  }
  sf_count_t frames = std::min(info.frames, max_frames);
  std::vector<float> raw(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels));
  sf_count_t read = sf_readf_float(file, raw.data(), frames);
  sf_close(file);
  // `read` may be smaller than `frames`, so everything below counts with what was really read.
  if (read <= 0) return fail("no samples");

  // To stereo at the output rate, by linear interpolation.
  const std::size_t ch = static_cast<std::size_t>(info.channels);
  // Source frames per output frame: at 22050 Hz the step is 0.5, so output frame 3 sits at 1.5,
  // halfway between source frames 1 and 2.
  const double step = static_cast<double>(info.samplerate) / kOutputRate;
  const std::size_t out_frames = static_cast<std::size_t>(static_cast<double>(read) / step);
  Clip clip;
  clip.stereo.resize(out_frames * 2);
  for (std::size_t i = 0; i < out_frames; ++i) {
    double pos = static_cast<double>(i) * step;
    std::size_t a = static_cast<std::size_t>(pos);
    // The last source frame has no successor and is blended with itself, which keeps the index
    // inside `raw`.
    std::size_t b = std::min(a + 1, static_cast<std::size_t>(read) - 1);
    float f = static_cast<float>(pos - static_cast<double>(a));
    for (std::size_t c = 0; c < 2; ++c) {
      // Mono feeds both sides; with more than two channels only the first two are used.
      std::size_t src = std::min(c, ch - 1);
      clip.stereo[i * 2 + c] = raw[a * ch + src] * (1 - f) + raw[b * ch + src] * f;
    }
  }
  return clip;
}

std::optional<Clip> decode_cue(const std::string& bytes) {
  std::string why;
  auto clip = decode(bytes, &why);
  if (!clip) std::fprintf(stderr, "alert sound skipped: %s\n", why.c_str());
  return clip;
}

std::vector<short> mix(std::vector<Voice>& voices, std::size_t frames) {
  std::vector<float> sum(frames * 2, 0.f);
  for (auto& v : voices) {
    // A clip of 33075 frames has 307 left after 32 periods of 1024; the rest of that period stays
    // silent unless another voice fills it.
    std::size_t n = std::min(frames, v.clip.frames() - std::min(v.at, v.clip.frames()));
    for (std::size_t i = 0; i < n * 2; ++i) sum[i] += v.clip.stereo[v.at * 2 + i] * v.volume;
    v.at += n;
  }
  std::erase_if(voices, [](const Voice& v) { return v.done(); });
  std::vector<short> out(frames * 2);
  // Overlapping voices can add up to more than 1, say 1.3, and without the clamp the conversion to
  // short would not hold the value.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<short>(std::lround(std::clamp(sum[i], -1.f, 1.f) * 32767));
  return out;
}

void play(std::string bytes, float volume) {
  // Never deleted on purpose: the detached thread uses its mutex and queue until the process ends,
  // and a static object would be destroyed under it at exit.
  static Player* player = new Player();
  player->push(Cue{std::move(bytes), volume});
}

}  // namespace sounds
