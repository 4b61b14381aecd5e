#pragma once
// The terminal throughput bench (CX_BENCH=1): the first terminal view of the process types a
// command, counts its output up to an end marker, reports the time to the first frame presented
// after it, then times twenty key echoes: each key is typed through the view's own input path after
// a pause, as a typist would, and timed from the moment it is sent to the presentation of the frame
// that paints its echo (the window's after-frame callback: the platform's draw, and with it the
// swap, has returned). Reports go to standard error; CX_BENCH_EXIT=1 exits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "remote/channel.h"

namespace bench {

using Clock = std::chrono::steady_clock;

enum class Phase { Idle, Running, OutputDone, Echo, Done };

struct SharedStart {
  std::mutex mutex;
  std::optional<Clock::time_point> at;
};

struct Bench {
  Phase phase = Phase::Idle;
  Clock::time_point echo_at{};
  std::vector<double> samples;
  bool echo_seen = false;
  bool key_typed = false;  // the timed key went out; output before that is no echo of it
  std::shared_ptr<SharedStart> start = std::make_shared<SharedStart>();
  corvex::remote::Sender<std::string> sender;  // the view's current input channel (raw texts)
  std::uint64_t bytes = 0;
  std::string tail;
  // How texts become terminal input messages on the sender.
  std::string (*wrap)(std::string_view) = nullptr;
  // Types a text as the user would, through the view (set by the view; may be called from any
  // thread, it hands the text to the main thread). Unset: the text goes straight to `sender`.
  std::function<void(std::string)> type;
};

// The pause before each timed key: longer than a frame, as between a typist's keys.
inline constexpr std::chrono::milliseconds kKeyGap{50};

inline constexpr std::string_view kMarker = "__DONE__";

// A Bench when CX_BENCH is "1" and no view of this process got one before.
std::shared_ptr<Bench> claim();
// The command typed: CX_BENCH_CMD or "seq 1 200000", the marker's printf and a carriage return.
std::string command_text(const char* env_cmd);
// One chunk of output arrived (after it was fed).
void on_output(Bench& b, std::string_view chunk);
// After each presented frame that painted the view; `frames` and `layout_ms` are the view's layout totals.
// Returns the report lines written (for tests); exits when CX_BENCH_EXIT is "1" at the end.
std::vector<std::string> run(Bench& b, std::uint64_t frames, double layout_ms, Clock::time_point now);
// The bench thread: waits for the shell, stamps the start and types the command.
void send_command(std::string command, std::shared_ptr<SharedStart> start, corvex::remote::Sender<std::string> sender,
                  std::string (*wrap)(std::string_view), std::chrono::milliseconds wait);
// The timed key is on its way (called on the main thread as it is sent): the echo is timed from now.
void key_sent(Bench& b, Clock::time_point now);
// "BENCH echo_ms median=… min=… max=…" of the samples.
std::string echo_report(std::vector<double> samples);

// Layout statistics of terminal frames, per thread (the main thread's are the ones read).
struct FrameStats {
  std::uint64_t frames = 0;
  double layout_ms = 0;
};
FrameStats& frame_stats();

}  // namespace bench
