/*
 * Drives one benchmark as a state machine with two inputs: on_output moves it from idle through
 * running to output done, and run, called after presented frames, reports the throughput, times
 * the keys and ends it. A detached thread waits and types the command; its start stamp comes back
 * through a mutex.
 */
#include "views/terminal/throughput_bench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace bench {
namespace {
std::atomic<bool> g_claimed{false};
bool env_is_one(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == "1";
}
double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::max(0.0, std::chrono::duration<double, std::milli>(to - from).count());
}
void send(Bench& b, std::string_view text) {
  if (b.sender && b.wrap) b.sender.send(b.wrap(text));
}
// The next timed key, after the typist's pause; without a view to type through, at once.
void type_key(Bench& b, Clock::time_point now) {
  b.echo_seen = false;
  b.key_typed = false;
  if (!b.type) {
    key_sent(b, now);
    send(b, "a");
    return;
  }
  std::thread([type = b.type] {
    std::this_thread::sleep_for(kKeyGap);
    type("a");
  }).detach();
}
}  // namespace

std::shared_ptr<Bench> claim() {
  if (!env_is_one("CX_BENCH")) return nullptr;
  // The environment is checked first, so a process without the bench leaves the claim untouched;
  // the exchange lets one caller through even when several race.
  if (g_claimed.exchange(true)) return nullptr;
  return std::make_shared<Bench>();
}

std::string command_text(const char* env_cmd) {
  std::string cmd = env_cmd ? env_cmd : "seq 1 200000";
  // printf joins the marker's parts only when it runs, so the shell's echo of the typed line does
  // not contain kMarker and cannot end the count early.
  return cmd + "; printf '__%s__\\n' DONE\r";
}

void on_output(Bench& b, std::string_view chunk) {
  switch (b.phase) {
    case Phase::Idle:
      // The first chunk only starts the command thread and is not counted; without a sender, a
      // later chunk starts it.
      if (!b.sender) return;
      b.phase = Phase::Running;
      std::thread(send_command, command_text(std::getenv("CX_BENCH_CMD")), b.start, b.sender, b.wrap,
                  std::chrono::milliseconds(1500))
          .detach();
      return;
    case Phase::Running:
      b.bytes += chunk.size();
      b.tail.append(chunk);
      // The search runs before the trim, so a marker split across chunks is found: "__DO" is kept
      // and "NE__" completes it. Trimming to eight characters keeps the tail small.
      if (b.tail.find(kMarker) != std::string::npos) b.phase = Phase::OutputDone;
      if (b.tail.size() > kMarker.size()) b.tail.erase(0, b.tail.size() - kMarker.size());
      return;
    case Phase::Echo:
      if (b.key_typed) b.echo_seen = true;
      return;
    default:
      return;
  }
}

void key_sent(Bench& b, Clock::time_point now) {
  b.echo_at = now;
  b.echo_seen = false;
  b.key_typed = true;
}

std::string echo_report(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  char line[160];
  // Needs at least one sample. With twenty, index 10 picks the upper of the two middle values.
  std::snprintf(line, sizeof line, "BENCH echo_ms median=%.2f min=%.2f max=%.2f", samples[samples.size() / 2],
                samples.front(), samples.back());
  return line;
}

std::vector<std::string> run(Bench& b, std::uint64_t frames, double layout_ms, Clock::time_point now) {
  std::vector<std::string> lines;
  if (b.phase == Phase::OutputDone) {
    Clock::time_point start = now;
    {
      std::lock_guard lock(b.start->mutex);
      if (b.start->at) start = *b.start->at;
    }
    char line[200];
    std::snprintf(line, sizeof line, "BENCH throughput_ms=%.1f bytes=%llu frames=%llu avg_layout_ms=%.3f",
                  ms_between(start, now), static_cast<unsigned long long>(b.bytes),
                  static_cast<unsigned long long>(frames), layout_ms / static_cast<double>(frames ? frames : 1));
    lines.emplace_back(line);
    std::fprintf(stderr, "%s\n", line);
    b.phase = Phase::Echo;
    type_key(b, now);
  } else if (b.phase == Phase::Echo && b.echo_seen) {
    b.samples.push_back(ms_between(b.echo_at, now));
    if (b.samples.size() == 20) {
      send(b, "\x15");
      lines.push_back(echo_report(b.samples));
      std::fprintf(stderr, "%s\n", lines.back().c_str());
      b.phase = Phase::Done;
      if (env_is_one("CX_BENCH_EXIT")) {
        // _Exit does not flush stdio buffers, hence the explicit flush.
        std::fflush(stderr);
        std::_Exit(0);
      }
    } else {
      type_key(b, now);
    }
  }
  return lines;
}

void send_command(std::string command, std::shared_ptr<SharedStart> start, corvex::remote::Sender<std::string> sender,
                  std::string (*wrap)(std::string_view), std::chrono::milliseconds wait) {
  std::this_thread::sleep_for(wait);
  {
    // Stamped before the send, so the measured time includes the command's delivery.
    std::lock_guard lock(start->mutex);
    start->at = Clock::now();
  }
  if (wrap) sender.send(wrap(command));
}

FrameStats& frame_stats() {
  thread_local FrameStats stats;
  return stats;
}

}  // namespace bench
