// Keystroke benchmarks: a key's own handling timed apart from the frame drawn after it.
//
//   keystroke::Split split(state, t, w);   // times a frame with nothing changed first
//   for (auto _ : state) { split.key("x"); split.frame(); }
//   split.done();                           // counters key_ms, frame_ms, idle_frame_ms
//
// "key_ms" is what the keystroke costs before its frame; "frame_ms" minus "idle_frame_ms" is what
// it adds to the next frame. Under callgrind only the measured loop is collected (growth.h), so
// Ir / N is a keystroke with its frame; the frame's share is gui::Window::draw's inclusive count.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "bench/growth.h"
#include "gui/input.h"
#include "gui/test_platform.h"

namespace keystroke {

class Split {
 public:
  Split(benchmark::State& state, gui::TestApp& t, gui::TestWindow& w, std::string key = "keystroke", int scale = 1)
      : state_(state), t_(t), w_(w) {
    t_.run_until_parked();
    w_.draw();
    constexpr int kIdle = 20;
    const double start = growth::thread_cpu_seconds();
    for (int i = 0; i < kIdle; ++i) {
      w_.window().refresh();
      w_.draw();
    }
    idle_ = (growth::thread_cpu_seconds() - start) / kIdle;
    measure_.emplace(state, std::move(key), scale);
  }

  // A text of one character goes to the input handler as typed; any other names a key ("backspace").
  void key(std::string_view k) {
    const double start = growth::thread_cpu_seconds();
    w_.draw();
    if (k.size() == 1) {
      if (auto* h = w_.window().input_handler()) {
        std::string text(k);
        t_.app().update([&](gui::App&) { h->replace_text_in_range(std::nullopt, text); });
      }
    } else if (auto stroke = gui::Keystroke::parse(k)) {
      w_.window().dispatch_input(gui::KeyDownEvent{*stroke, false});
    }
    keys_ += growth::thread_cpu_seconds() - start;
  }

  // What ran because of the key (its tasks) and the frame after it.
  void frame() {
    const double start = growth::thread_cpu_seconds();
    t_.run_until_parked();
    w_.draw();
    frames_ += growth::thread_cpu_seconds() - start;
  }

  void done() {
    measure_->done();
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    state_.counters["key_ms"] = keys_ * 1e3 / n;
    state_.counters["frame_ms"] = frames_ * 1e3 / n;
    state_.counters["idle_frame_ms"] = idle_ * 1e3;
  }

 private:
  benchmark::State& state_;
  gui::TestApp& t_;
  gui::TestWindow& w_;
  std::optional<growth::Measure> measure_;
  double idle_ = 0, keys_ = 0, frames_ = 0;
};

}  // namespace keystroke
