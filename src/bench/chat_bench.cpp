// Main-thread cost of the chat view on the test platform: opening a conversation of 5,000
// messages (merging the history answer and drawing the first screen, under 50 ms), one scroll
// frame (under 4 ms) and one frame of live streaming at 200 events a second, about four deltas
// a frame at 60 frames a second (under 8 ms). The hub is unreachable, so only this view's own
// work is measured: decoding and hub traffic run off the main thread anyway. The scroll and live
// frames run at 5,000 and 20,000 messages (see growth.h). Typing into the composer with the long
// conversation loaded: the key's handling and the frame after it (see keystroke.h).
//   CX_BENCH_ITERATIONS=300 valgrind --tool=callgrind --collect-atstart=no corvex_chat_bench --benchmark_filter='ComposerKeystroke/scale:1/'
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/growth.h"
#include "bench/hub_client.h"
#include "bench/keystroke.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "views/chat/view.h"

namespace {

api::ChatHistory history(std::size_t n) {
  api::ChatHistory h;
  for (std::size_t i = 0; i < n; ++i) {
    api::ChatMessage m;
    char id[16];
    std::snprintf(id, sizeof id, "m%06zu", i);
    m.id = id;
    m.seq = i + 1;
    m.role = i % 2 ? api::ChatRole::Assistant : api::ChatRole::User;
    m.done = true;
    m.parts.emplace_back(api::ChatTextPart{"Message " + std::to_string(i) + ": the totals are summed in cents now."});
    if (i % 5 == 1) m.parts.emplace_back(api::ChatToolPart{"t" + std::to_string(i), "Bash", {}, "npm test", "done", {}});
    h.messages.push_back(std::move(m));
  }
  return h;
}

// The conversation's length at each size: 5,000 messages, and 20,000 at scale 10.
std::size_t messages(int scale) { return scale == 1 ? 5000 : 20000; }

// A delta of a streamed reply: words, and a paragraph break every twentieth one.
std::string delta(int i) { return i % 20 == 19 ? "the totals add up.\n\n" : "more words "; }

struct Bench {
  gui::TestApp t;
  std::optional<gui::Entity<chat::ChatView>> view;
  std::unique_ptr<gui::TestWindow> window;

  Bench() {
    kit::init(t.app());
    view = chat::ChatView::make(t.app(), bench::nowhere_client(), "c-bench", std::string("coder"));
    auto v = *view;
    window = std::make_unique<gui::TestWindow>(t.open_window([v](gui::Window&, gui::App&) { return gui::AnyView(v); }));
    t.run_until_parked();
  }
  void open(api::ChatHistory h) {
    view->update(t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
      v.loading = false;
      v.take_history(std::move(h), v.events_applied);
      cx.notify();
    });
    window->draw();
  }
};

void BM_Open5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Bench>();
    auto h = history(5000);
    state.ResumeTiming();
    b->open(std::move(h));
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open5000)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
  Bench b;
  b.open(history(messages(growth::scale(state))));
  bool down = true;
  int steps = 0;
  growth::Measure m(state, "scroll", growth::scale(state));
  for (auto _ : state) {
    b.view->update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
      v.rows->scroll_by(gui::px(down ? 120.f : -120.f));
      cx.notify();
    });
    b.window->draw();
    if (++steps == 200) {
      steps = 0;
      down = !down;
    }
  }
  m.done();
}
BENCHMARK(BM_ScrollFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

void BM_LiveFrame(benchmark::State& state) {
  Bench b;
  b.open(history(messages(growth::scale(state))));
  api::ChatMessage streaming;
  streaming.id = "m999999";
  streaming.seq = 6000;
  streaming.role = api::ChatRole::Assistant;
  b.view->update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>&) {
    v.apply_live(api::ChatMessageEvent{streaming});
    v.rows->scroll_to_item(v.row_refs.size() - 1);
  });
  b.window->draw();
  // A reply grows to about 4,400 characters over 100 frames, then the next one starts.
  int frames = 0;
  std::uint64_t next = 1'000'000;
  growth::Measure m(state, "live", growth::scale(state));
  for (auto _ : state) {
    b.view->update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
      if (++frames == 100) {
        frames = 0;
        streaming.id = "m" + std::to_string(next++);
        streaming.seq += 1;
        v.apply_live(api::ChatMessageEvent{streaming});
        v.rows->scroll_to_item(v.row_refs.size() - 1);
      }
      for (int i = 0; i < 4; ++i) v.apply_live(api::ChatDeltaEvent{streaming.id, 0, delta(frames * 4 + i)});
      cx.notify();
    });
    b.window->draw();
  }
  m.done();
}
BENCHMARK(BM_LiveFrame)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

// The same stream into one reply that has already grown to 57,000 characters: only its newest
// piece is laid out again, so the frame costs what a short reply costs.
void BM_LiveLongMessage(benchmark::State& state) {
  Bench b;
  b.open(history(5000));
  api::ChatMessage streaming;
  streaming.id = "m999999";
  streaming.seq = 6000;
  streaming.role = api::ChatRole::Assistant;
  std::string text;
  for (int i = 0; text.size() < 57'000; ++i) text += delta(i);
  streaming.parts.emplace_back(api::ChatTextPart{text});
  b.view->update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>&) {
    v.apply_live(api::ChatMessageEvent{streaming});
  });
  b.window->draw();
  int n = 0;
  for (auto _ : state) {
    b.view->update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
      for (int i = 0; i < 4; ++i) v.apply_live(api::ChatDeltaEvent{streaming.id, 0, delta(n++)});
      cx.notify();
    });
    b.window->draw();
  }
  state.counters["chars"] = static_cast<double>(
      std::get<api::ChatTextPart>(b.view->read(b.t.app()).messages.at("m999999").parts[0]).text.size());
}
BENCHMARK(BM_LiveLongMessage)->Unit(benchmark::kMicrosecond);

void BM_ComposerKeystroke(benchmark::State& state) {
  Bench b;
  b.open(history(messages(growth::scale(state))));
  gui::FocusHandle field = b.view->read(b.t.app()).composer->read(b.t.app()).focus_handle();
  b.window->window().focus(field);
  const char* keys[] = {"f", "i", "x", "backspace", "backspace", "backspace"};
  std::size_t k = 0;
  keystroke::Split split(state, b.t, *b.window, "composer", growth::scale(state));
  for (auto _ : state) {
    split.key(keys[k++ % 6]);
    split.frame();
  }
  split.done();
  state.counters["text"] = static_cast<double>(b.view->read(b.t.app()).composer->read(b.t.app()).text().size());
  state.counters["rows"] = static_cast<double>(b.view->read(b.t.app()).row_refs.size());
}
BENCHMARK(BM_ComposerKeystroke)->Apply(growth::scaled)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
