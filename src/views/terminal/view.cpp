// The terminal view's state, connection, stream, feed and pty size.
#include "views/terminal/view.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/switch_timing.h"
#include "views/terminal/throughput_bench.h"
#include "json/json.h"
#include "state/terminal/prefs.h"
#include "theme/palette.h"
#include "views/terminal/rows.h"
#include "views/ui/common.h"

namespace views {

using namespace std::chrono_literals;
namespace se = corvex::api::shell_event;

namespace {

// A synchronized update that is not ended within this time is applied anyway.
constexpr auto kSyncTimeout = 150ms;

// Callbacks arrive while the emulator is inside its own feed, so they are just queued here.
// TerminalView::feed acts on them once the emulator has returned. The queue is shared, so an
// emulator made later by new_emulator writes to the same one.
class Listener : public term::Listener {
 public:
  explicit Listener(EventQueue q) : q_(std::move(q)) {}
  void pty_write(std::string_view text) override { q_->push_back({EmulatorEvent::PtyWrite{std::string(text)}}); }
  void color_request(std::size_t index, std::function<std::string(term::Rgb)> formatter) override {
    q_->push_back({EmulatorEvent::ColorRequest{index, std::move(formatter)}});
  }
  void columns_change(std::size_t columns) override { q_->push_back({EmulatorEvent::ColumnsChange{columns}}); }

 private:
  EventQueue q_;
};

term::Settings emulator_settings() {
  term::Settings s;
  s.scrollback_lines = 10000;
  s.semantic_escape_chars = U",\u2502`|:\"' ()[]{}<>\t";
  s.cursor_style = {term::CursorShape::Block, false};
  s.kitty_keyboard = false;
  s.osc52 = term::ClipboardMode::Copy;
  return s;
}

bool timing_on() { return api::timing::since_switch_ms().has_value(); }

void timing_line(const std::string& text) { api::timing::switch_line(text); }

std::string size_text(const std::optional<terminal_attach::PtySize>& s) {
  if (!s) return "None";
  return std::to_string(s->cols) + "x" + std::to_string(s->rows);
}

}  // namespace

// The socket's output channel, drained on the main thread: one update per batch of waiting events.
struct OutputPump {
  corvex::remote::Receiver<corvex::api::ShellEvent> output;
  // True from the moment a drain is posted until drain_output starts. While it is set, further
  // notifications post nothing.
  std::atomic<bool> scheduled{false};
};

// Goes through the JSON writer because typed bytes can hold quotes, backslashes and control
// characters that need escaping. resize_message carries two numbers and can be built by hand.
std::string input_message(std::string_view bytes) {
  json::Value v = json::Value::object({{"type", "input"}, {"data", std::string(bytes)}});
  return json::to_text(v);
}

std::string resize_message(std::uint16_t cols, std::uint16_t rows) {
  return "{\"type\":\"resize\",\"cols\":" + std::to_string(cols) + ",\"rows\":" + std::to_string(rows) + "}";
}

namespace {
std::optional<int> refusal_status(std::string_view reason) {
  // The connection words a refused upgrade by its route: "HTTP error: 403 Forbidden" when direct,
  // "the host refused the terminal (403)" through the relay.
  auto number_at = [&](std::size_t at) -> std::optional<int> {
    // Exactly three digits must follow the lead: "403 Forbidden" gives 403, while "40" stops early
    // and gives nothing.
    int v = 0;
    std::size_t i = at;
    for (; i < reason.size() && i < at + 3 && std::isdigit(static_cast<unsigned char>(reason[i])); ++i) v = v * 10 + (reason[i] - '0');
    if (i != at + 3) return std::nullopt;
    return v;
  };
  for (std::string_view lead : {std::string_view("HTTP error: "), std::string_view("the host refused the terminal (")})
    if (reason.substr(0, lead.size()) == lead) return number_at(lead.size());
  return std::nullopt;
}

// Decides in apply_output between ending the view and trying again: 403 and 404 end it, 429 and
// 503 lead to a reconnect.
bool refusal_is_final(int status) {
  // A refusal for the request itself (forbidden, gone, not there) stays one; a time-out, too many
  // requests or a server's own failure may pass.
  return status >= 400 && status < 500 && status != 408 && status != 425 && status != 429;
}
}  // namespace

std::chrono::milliseconds reconnect_delay(std::uint32_t attempts) {
  // The delay doubles from 250 ms: attempts 0 to 4 give 250, 500, 1000, 2000 and 4000 ms, and from
  // 5 on 8000 is cut to 5000. Capping the shift at 5 also keeps a large attempt count from
  // overflowing the integer.
  return std::min(std::chrono::milliseconds(250 << std::min<std::uint32_t>(attempts, 5)), std::chrono::milliseconds(5000));
}

gui::Entity<TerminalView> TerminalView::create(gui::App& app, TargetFactory target_factory) {
  return app.new_entity<TerminalView>(
      [&](gui::Context<TerminalView>& cx) { return TerminalView(cx, std::move(target_factory)); });
}

TerminalView::TerminalView(gui::Context<TerminalView>& cx, TargetFactory target_factory)
    : events_(std::make_shared<std::deque<EmulatorEvent>>()),
      target_factory_(std::move(target_factory)),
      geometry_(std::make_shared<GridGeometry>()),
      hover_(std::make_shared<HoverRange>()),
      focus_(cx.focus_handle()),
      rows_(std::make_shared<RowCache>()) {
  // Gives emulator_ a value before any layout, so the other methods can use it without a null
  // check. grid_cols_ and grid_rows_ stay 0, so a first layout of exactly 80 by 24 still counts as
  // a change in resize and opens the connection.
  new_emulator(80, 24);
  font_points_ = terminal_prefs::load();
  const float zoom = ui::zoom();
  line_height_ = 18 * zoom;
  geometry_->cell_width = 8 * zoom;
  geometry_->line_height = 18 * zoom;
  bench_ = bench::claim();
  if (bench_) {
    bench_->wrap = [](std::string_view t) { return input_message(t); };
    // The timed keys take the path of the user's keys.
    bench_->type = [poster = cx.app().main_thread_poster(), self = cx.weak_entity()](std::string text) {
      poster.post([self, text](gui::App& app) {
        self.update(app, [&](TerminalView& v, gui::Context<TerminalView>& c) {
          if (v.bench_) bench::key_sent(*v.bench_, bench::Clock::now());
          v.send_input(text, c);
        });
      });
    };
  }
}

TerminalView::~TerminalView() {
  // pump_ is null in a view that has been moved from, so destroying that one leaves the live
  // channel alone.
  if (pump_) pump_->output.reset();
}
TerminalView::TerminalView(TerminalView&&) noexcept = default;
TerminalView& TerminalView::operator=(TerminalView&&) noexcept = default;

// Replaces the emulator together with what was derived from the old one: the shaped rows and the
// 80/132 column hold. The event queue and grid size are kept; a caller that wants old events gone
// clears them itself.
void TerminalView::new_emulator(std::size_t cols, std::size_t rows) {
  emulator_ = std::make_shared<term::Terminal>(cols, rows, emulator_settings(), std::make_shared<Listener>(events_));
  rows_ = std::make_shared<RowCache>();
  column_override_.reset();
  override_bounds_.reset();
}

float TerminalView::font_px() const {
  if (fixed_font_px_) return *fixed_font_px_;
  // Points become pixels at 96 per 72, so 11 points at zoom 1 is about 14.7 px. A fixed font,
  // returned above, is already in pixels and ignores the interface zoom.
  return font_points_ * 96.f / 72.f * ui::zoom();
}

// Whether this view may answer the program's queries. With size_on_focus it must have claimed
// focus first; size_always does not lift that here, though it does in size_gate.
bool TerminalView::answer_gate() const { return visible_ && input_ && !(size_on_focus && !focus_claimed_); }
// Whether this view may set the pty's size. It does not look at input_, so callers test the
// connection themselves.
bool TerminalView::size_gate() const { return visible_ && (!size_on_focus || focus_claimed_ || size_always); }

void TerminalView::send_resize(std::uint16_t cols, std::uint16_t rows) {
  // Returning before last_sent_size_ is written keeps that field to sizes that were handed to a
  // connection.
  if (!input_) return;
  input_.send(resize_message(cols, rows));
  last_sent_size_ = {cols, rows};
}

// ---------------------------------------------------------------- connection

void TerminalView::connect(api::ShellTarget target, gui::Context<TerminalView>& cx) {
  std::string path = target.path;
  // The log gets the path up to the '?', leaving the query out.
  timing_line("attach " + path.substr(0, path.find('?')));
  // Appended with '&', so the target's path must already hold a query. attach_ outlives a drop,
  // which is what lets a reconnect ask for the rest of the same stream.
  path += "&resume=" + terminal_attach::resume_value(attach_);
  // The first data chunk of each connection is checked for a header in apply_output, so this must
  // be set before any output is drained.
  expect_header_ = true;
  header_size_.reset();
  // The socket task blocks for the life of the connection, so it has a thread of its own rather
  // than a seat of the shared background pool.
  auto socket = corvex::api::ShellSocket::open(corvex::api::ShellTarget{path, target.connection});
  // The new connection has not been told a size yet. Clearing these lets sync_pty_size run again
  // and drops a resize that was waiting for the old connection.
  size_synced_ = false;
  last_sent_size_.reset();
  resize_task_ = {};
  input_ = std::move(socket.input);
  // apply_output syncs the size after the first output; this timer covers a stream that stays
  // silent. Whichever comes second finds size_synced_ set and does nothing.
  sync_task_ = cx.spawn([](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(300ms);
    self.update(acx, [](TerminalView& v, gui::Context<TerminalView>& cx) { v.sync_pty_size(cx); });
  });
  if (bench_) bench_->sender = input_;
  if (pump_) pump_->output.reset();
  pump_ = std::make_shared<OutputPump>();
  pump_->output = std::move(socket.output);
  auto poster = cx.app().main_thread_poster();
  std::weak_ptr<OutputPump> weak_pump = pump_;
  auto self = cx.weak_entity();
  // The callback belongs to the pump's own channel, so it holds the pump weakly; a strong pointer
  // would form a cycle.
  pump_->output.set_notify([weak_pump, poster, self] {
    auto pump = weak_pump.lock();
    // exchange returns the old value, so of many notifications before a drain just the first posts
    // one.
    if (!pump || pump->scheduled.exchange(true)) return;
    poster.post([weak_pump, self](gui::App& app) {
      self.update(app, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
        auto p = weak_pump.lock();
        // A drain posted for an earlier connection can run after a reconnect has replaced the
        // pump; the comparison discards it.
        if (p && p == v.pump_) v.drain_output(cx);
      });
    });
  });
  // Anything that arrived before the notify was installed.
  if (!pump_->output.is_finished()) {
    // Set by hand because this drain is deferred directly, not through the notify. A notification
    // in between then posts no second one.
    pump_->scheduled = true;
    cx.defer([](TerminalView& v, gui::Context<TerminalView>& cx) {
      if (v.pump_) v.drain_output(cx);
    });
  }
}

void TerminalView::drain_output(gui::Context<TerminalView>& cx) {
  // Cleared before the channel is emptied. An event that arrives after the last try_recv then
  // posts a new drain; clearing afterwards could leave it waiting with nobody to fetch it.
  pump_->scheduled = false;
  std::vector<corvex::api::ShellEvent> batch;
  while (auto e = pump_->output.try_recv()) batch.push_back(std::move(*e));
  if (!batch.empty()) apply_output(std::move(batch), cx);
}

void TerminalView::reconnect(gui::Context<TerminalView>& cx) {
  // The target is built anew with the current grid size. The emulator is kept, so the old screen
  // stays up until the header tells whether the stream resumed.
  connect(target_factory_(grid_cols_, grid_rows_), cx);
  cx.notify();
}

void TerminalView::apply_output(std::vector<corvex::api::ShellEvent> batch, gui::Context<TerminalView>& cx) {
  bool fed = false;
  // What the view shows around its grid, before this output.
  const bool away_before = reconnecting() || typed_while_away_, ended_before = ended_;
  const bool reverse_before = emulator_->has_mode(term::kReverseVideo);
  // Kept for comparison alone: a different address at the end means the emulator was replaced and
  // the window needs a redraw.
  const term::Terminal* emulator_before = emulator_.get();
  for (auto& event : batch) {
    if (auto* data = std::get_if<se::Data>(&event)) {
      // Data proves the connection works, so the next drop starts again from the shortest delay.
      reconnect_attempts_ = 0;
      dropped_ = typed_while_away_ = false;
      std::string_view out = data->bytes;
      bool replay = false;
      if (expect_header_) {
        expect_header_ = false;
        auto split = terminal_attach::split_header(data->bytes);
        bool resumed = split && split->header.resumed;
        // A header without resumption means the stream starts from its past; with no header at
        // all, nothing is treated as replay.
        replay = split && !resumed;
        // The stream does not continue what is on screen, so the old screen, queued events and
        // mode state must go or the new output would be drawn over them. On the first attach the
        // emulator is still fresh and is kept.
        if (!resumed && attached_before_) {
          new_emulator(std::max<std::size_t>(grid_cols_, 1), std::max<std::size_t>(grid_rows_, 1));
          events_->clear();
          scheme_reporting_ = false;
          carry_.clear();
        }
        timing_line(std::string("attach header: resumed ") + (resumed ? "true" : "false") + ", pty size " +
                    size_text(split ? split->header.size : std::nullopt));
        if (split) {
          // This pair is what connect sends as the resume value; later chunks move the offset
          // forward.
          attach_ = std::pair{split->header.stream, split->header.offset};
          header_size_ = split->header.size;
          out = split->rest;
        } else {
          // Without a header there is no position to resume from, and later chunks are not
          // counted.
          attach_.reset();
          header_size_.reset();
        }
        attached_before_ = true;
      } else if (attach_) {
        // The offset counts UTF-16 units, not bytes: "é" is two bytes but adds 1, and an emoji
        // outside the basic plane is four bytes and adds 2.
        attach_->second += terminal_attach::utf16_length(data->bytes);
      }
      // A stream the hub starts again for this view sends its past first: its queries were
      // answered when they were asked, so the emulator's answers to them go nowhere.
      replaying_ = replay;
      if (out.size() > 4096 && timing_on()) {
        auto t0 = std::chrono::steady_clock::now();
        feed(out);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", ms);
        timing_line("output " + std::to_string(out.size()) + " bytes parsed (" + buf + " ms)");
      } else {
        feed(out);
      }
      replaying_ = false;
      if (bench_) bench::on_output(*bench_, out);
      fed = true;
    } else {
      auto& closed = std::get<se::Closed>(event);
      // A program that died inside a synchronized update must not leave the screen frozen.
      if (emulator_->sync_pending()) emulator_->end_sync();
      std::string reason = closed.reason;
      bool permanent = closed.permanent;
      if (auto status = refusal_status(reason)) {
        // Both routes' wordings end up as this one message for the user.
        reason = "the host refused the terminal (" + std::to_string(*status) + ")";
        permanent = permanent || refusal_is_final(*status);
      }
      if (permanent) {
        ended_ = true;
        dropped_ = false;
        input_.reset();
        // Fed to the emulator, so the notice appears dimmed in the grid after the last output; it
        // is not sent to the program.
        feed("\r\n\x1b[2m[" + reason + " \xc2\xb7 reopen the tab to start again]\x1b[0m\r\n");
      } else {
        input_.reset();
        dropped_ = true;
        // Taken before the counter goes up, so the first retry waits 250 ms.
        auto delay = reconnect_delay(reconnect_attempts_);
        ++reconnect_attempts_;
        cx.spawn([delay](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
            co_await acx.timer(delay);
            self.update(acx, [](TerminalView& v, gui::Context<TerminalView>& cx) { v.reconnect(cx); });
          }).detach();
      }
    }
  }
  // Runs after the whole batch, when the header's size is known and its output is on screen.
  if (fed) sync_pty_size(cx);
  if (columns_changed_) {
    columns_changed_ = false;
    // Before the first sync nothing needs scheduling: sync_pty_size reads the grid's new width
    // itself.
    if (size_synced_) schedule_resize(cx);
  }
  watch_sync(cx);
  // Output that changed only the grid repaints the grid alone; what is shown around it (the
  // reconnecting badge, the reverse-video background, an ended stream) redraws the window.
  if (away_before || reconnecting() || ended_ != ended_before || emulator_.get() != emulator_before ||
      emulator_->has_mode(term::kReverseVideo) != reverse_before)
    cx.notify();
  else
    cx.repaint();
}

void TerminalView::watch_sync(gui::Context<TerminalView>& cx) {
  if (!emulator_->sync_pending()) {
    sync_end_task_ = {};
    sync_timer_on_ = false;
    return;
  }
  if (sync_timer_on_) return;  // the time-out counts from the update's start
  sync_timer_on_ = true;
  sync_end_task_ = cx.spawn([](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(kSyncTimeout);
    self.update(acx, [](TerminalView& v, gui::Context<TerminalView>& cx) {
      if (v.emulator_->sync_pending()) v.emulator_->end_sync();
      // Cleared so that the next synchronized update gets a time-out of its own.
      v.sync_timer_on_ = false;
      cx.notify();
    });
  });
}

// ---------------------------------------------------------------- feed and answers

namespace {
// Colour-scheme reporting mode (2031) after the DECSET/DECRST sequences whose escape lies in
// text[from, to): the core does not track the mode, so the output is scanned. Only escapes are
// looked at, so text without any costs one memchr.
bool scan_scheme_mode(std::string_view text, std::size_t from, std::size_t to, bool mode) {
  // from and to limit where an escape may begin; its parameters may be read past to, up to the end
  // of text.
  for (std::size_t i = from; i < to;) {
    const void* at = std::memchr(text.data() + i, '\x1b', to - i);
    if (!at) break;
    i = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    if (i + 2 >= text.size() || text[i + 1] != '[' || text[i + 2] != '?') {
      ++i;
      continue;
    }
    std::size_t j = i + 3;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';')) ++j;
    // No parameters, a sequence cut by the end of text, or another final letter: step past this
    // escape and search on. A cut one is seen again through the carry.
    if (j == i + 3 || j >= text.size() || (text[j] != 'h' && text[j] != 'l')) {
      ++i;
      continue;
    }
    std::string_view params = text.substr(i + 3, j - i - 3);
    // "1049;2031" gives "1049" at s = 0, then "2031" at s = 5, and stops at s = 10. The <= lets
    // the last parameter through, as it has no ';' after it.
    for (std::size_t s = 0; s <= params.size();) {
      std::size_t e = params.find(';', s);
      if (e == std::string_view::npos) e = params.size();
      if (params.substr(s, e - s) == "2031") mode = text[j] == 'h';
      s = e + 1;
    }
    i = j;
  }
  return mode;
}
// The plain sequence ESC [ ? 2031 h is 8 bytes, so when a chunk boundary cuts it, its start fits
// in the carry.
constexpr std::size_t kSchemeCarry = 16;
}  // namespace

void TerminalView::feed(std::string_view bytes) {
  // A sequence cut by the chunk's start began in the carry (the last bytes of the output before):
  // those are scanned joined with the chunk's first bytes, the chunk itself in place.
  bool mode = scheme_reporting_;
  if (!carry_.empty()) {
    std::string head = carry_;
    head.append(bytes.substr(0, 4 * kSchemeCarry));
    // Just escapes inside the carry are looked at; those in the chunk belong to the scan below. A
    // sequence complete within the carry is read twice, which sets the same mode again.
    mode = scan_scheme_mode(head, 0, carry_.size(), mode);
  }
  mode = scan_scheme_mode(bytes, 0, bytes.size(), mode);
  if (bytes.size() >= kSchemeCarry) {
    carry_.assign(bytes.substr(bytes.size() - kSchemeCarry));
  } else {
    // Short chunks add up: a carry of 16 bytes plus 3 new ones makes 19, and the oldest 3 are
    // dropped.
    carry_.append(bytes);
    if (carry_.size() > kSchemeCarry) carry_.erase(0, carry_.size() - kSchemeCarry);
  }

  if (!bytes.empty()) emulator_->feed(bytes);

  // The events are moved out, but the deque object stays, because the listener holds the same one.
  // The clear leaves it empty for certain after the move.
  auto events = std::move(*events_);
  events_->clear();
  // A switch to 132 or 80 columns holds the grid at that width until the user resizes the pane.
  // The emulator already has the new width; the pty follows once the output is applied.
  for (const auto& e : events)
    if (const auto* c = std::get_if<EmulatorEvent::ColumnsChange>(&e.v)) {
      column_override_ = static_cast<std::uint16_t>(c->columns);
      override_bounds_.reset();
      // The emulator has already changed its width, so the view's own count follows it; otherwise
      // the next size sent to the pty would be the old one.
      grid_cols_ = static_cast<std::uint16_t>(emulator_->columns());
      rows_->invalidate();
      columns_changed_ = true;
    }
  // When the gate is closed or the past is replayed, the answers are dropped rather than kept for
  // later. Column changes above are applied regardless.
  if (answer_gate() && !replaying_) {
    for (auto& e : events) {
      if (auto* w = std::get_if<EmulatorEvent::PtyWrite>(&e.v)) {
        input_.send(input_message(w->text));
      } else if (auto* c = std::get_if<EmulatorEvent::ColorRequest>(&e.v)) {
        if (!window_active_) continue;
        // A colour set in the emulator wins; the theme and the standard 256-colour layout fill in
        // for the rest.
        std::optional<term::Rgb> rgb = emulator_->colors()[c->index];
        if (!rgb) {
          const auto& pal = theme::palette();
          auto to8 = [](gui::Rgba x) {
            auto ch = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
            return term::Rgb{ch(x.r), ch(x.g), ch(x.b)};
          };
          std::size_t i = c->index;
          if (i < 16) {
            rgb = to8(pal.terminal_ansi[i]);
          } else if (i < 232) {
            // Colours 16 to 231 are a 6 by 6 by 6 cube. For 208, n is 192, the levels are 5, 2 and
            // 0, and the colour is 255, 135, 0.
            std::size_t n = i - 16;
            auto level = [](std::size_t k) { return static_cast<std::uint8_t>(k ? 55 + 40 * k : 0); };
            rgb = term::Rgb{level(n / 36), level((n / 6) % 6), level(n % 6)};
          } else if (i < 256) {
            // The grey ramp runs from 8 at index 232 to 238 at index 255.
            auto g = static_cast<std::uint8_t>(8 + 10 * (i - 232));
            rgb = term::Rgb{g, g, g};
          } else if (i == 256) {
            rgb = to8(pal.terminal_foreground);
          } else if (i == 257) {
            rgb = to8(pal.terminal_background);
          } else if (i == 258) {
            rgb = to8(pal.terminal_cursor);
          }
        }
        // An index above 258 with no colour set gets no reply.
        if (rgb) input_.send(input_message(c->formatter(*rgb)));
      }
    }
  }

  if (mode != scheme_reporting_) {
    scheme_reporting_ = mode;
    if (mode) {
      // Worked out before the report, which sends nothing while dark_ is empty. During a replay
      // the mode is remembered but not reported.
      dark_ = scheme_is_dark();
      if (!replaying_) send_scheme_report();
    }
  }
}

bool TerminalView::scheme_is_dark() const {
  auto bg = theme::palette().terminal_background;
  // Weighted brightness of the background, green counting most; 0.5 or less is dark.
  return 0.2126f * bg.r + 0.7152f * bg.g + 0.0722f * bg.b <= 0.5f;
}

void TerminalView::send_scheme_report() {
  // The bare dark_ tests that a scheme is known; its value then picks 1 for dark or 2 for light.
  if (input_ && scheme_reporting_ && answer_gate() && window_active_ && dark_)
    input_.send(input_message(*dark_ ? "\x1b[?997;1n" : "\x1b[?997;2n"));
}

// ---------------------------------------------------------------- pty size

void TerminalView::resize(std::uint16_t cols, std::uint16_t rows, gui::Context<TerminalView>& cx) {
  if (cols == grid_cols_ && rows == grid_rows_) return;
  grid_cols_ = cols;
  grid_rows_ = rows;
  emulator_->resize(cols, rows);
  rows_->invalidate();
  // The first real size opens the connection, so the target factory gets the laid-out grid and not
  // the placeholder 80 by 24.
  if (!connected_once_) {
    connected_once_ = true;
    connect(target_factory_(cols, rows), cx);
  } else if (size_synced_) {
    schedule_resize(cx);
  }
  cx.notify();
}

void TerminalView::schedule_resize(gui::Context<TerminalView>& cx) {
  // Each call replaces the waiting task, so dragging a pane edge sends one size after the movement
  // pauses.
  resize_task_ = cx.spawn([](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(120ms);
    self.update(acx, [](TerminalView& v, gui::Context<TerminalView>&) {
      std::pair<std::uint16_t, std::uint16_t> grid{v.grid_cols_, v.grid_rows_};
      // The grid is read when the timer fires, so the latest size counts. An empty last_sent_size_
      // differs from every size, which is how other methods force a send.
      if (v.input_ && v.size_gate() && grid.first && grid.second && v.last_sent_size_ != grid)
        v.send_resize(grid.first, grid.second);
    });
  });
}

void TerminalView::sync_pty_size(gui::Context<TerminalView>& cx) {
  // Runs once per connection. When a condition fails, size_synced_ stays false, so later output or
  // becoming visible can try again.
  if (size_synced_ || !size_gate() || !grid_cols_ || !grid_rows_ || !input_) return;
  size_synced_ = true;
  resize_task_ = {};
  auto header = header_size_;
  header_size_.reset();
  // The pty already has this size, so it is recorded as sent and the program is not made to
  // repaint.
  if (header && header->cols == grid_cols_ && header->rows == grid_rows_) {
    timing_line("no repaint: the pty has this size");
    last_sent_size_ = {grid_cols_, grid_rows_};
    return;
  }
  if (clear_before_repaint) {
    timing_line("screen cleared for the repaint");
    // Clears the emulator's screen, not the program's; the resize below is what brings the content
    // back.
    feed("\x1b[H\x1b[2J");
  }
  // A size one row off, then the real one, gives the pty a change even if it already had the right
  // size: 80x24 is sent as 80x23 and then 80x24. A single row goes up to 2, as 0 would be no valid
  // size.
  std::uint16_t nudged = grid_rows_ < 2 ? grid_rows_ + 1 : grid_rows_ - 1;
  send_resize(grid_cols_, nudged);
  // The copy ties the second resize to the connection that got the first.
  auto sender = input_;
  std::pair<std::uint16_t, std::uint16_t> at_nudge{grid_cols_, grid_rows_};
  sync_task_ = cx.spawn([sender, at_nudge](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(60ms);
    self.update(acx, [&](TerminalView& v, gui::Context<TerminalView>&) {
      auto size = (v.grid_cols_ && v.grid_rows_) ? std::pair{v.grid_cols_, v.grid_rows_} : at_nudge;
      sender.send(resize_message(size.first, size.second));
      v.last_sent_size_ = size;
    });
  });
}

void TerminalView::set_visible(bool shown, gui::Context<TerminalView>& cx) {
  if (shown == visible_) return;
  visible_ = shown;
  if (shown) {
    if (size_synced_) {
      if ((!size_on_focus || focus_claimed_ || size_always) && input_) {
        // Makes the scheduled send go out even if the grid has not changed since the last one.
        last_sent_size_.reset();
        schedule_resize(cx);
      }
    } else {
      // A view hidden since it connected was held back by size_gate; this is its first chance to
      // sync.
      sync_pty_size(cx);
    }
    cx.notify();
  }
}

void TerminalView::refresh_pty_size(gui::Context<TerminalView>& cx) {
  if (size_gate() && input_) {
    last_sent_size_.reset();
    schedule_resize(cx);
  }
}

void TerminalView::force_resync(gui::Context<TerminalView>& cx) {
  size_synced_ = false;
  // Without the header's size, sync_pty_size cannot take its early exit and goes through the
  // two-step resize.
  header_size_.reset();
  sync_pty_size(cx);
}

void TerminalView::set_fixed_font(float scale, gui::Context<TerminalView>& cx) {
  // Rounds to half pixels from a base of 12: a scale of 0.3 gives 7.2, rounded to 7, so 3.5 px.
  // Tiny scales stop at 2 px.
  float px = std::max(2.f, std::round(scale * 24.f) * 0.5f);
  if (fixed_font_px_ == px) return;
  fixed_font_px_ = px;
  rows_->invalidate();
  cx.notify();
}

bool TerminalView::zoom(int step, gui::Context<TerminalView>& cx) {
  if (fixed_font_px_) return false;
  auto s = step > 0 ? terminal_prefs::Step::In : step < 0 ? terminal_prefs::Step::Out : terminal_prefs::Step::Reset;
  float next = terminal_prefs::stepped(font_points_, s);
  // At the end of the range the key still counts as handled, so it does not pass to the
  // surroundings.
  if (next == font_points_) return true;
  font_points_ = next;
  // The write is small; it goes to the background pool so a slow disk never holds a frame.
  cx.background_spawn([next] { terminal_prefs::save(next); }).detach();
  rows_->invalidate();
  cx.notify();
  return true;
}

void TerminalView::set_path_context(PathContext context) {
  // Cached path answers belong to one pane. A new context for the same pane keeps them and just
  // replaces the rest.
  if (!path_context_ || path_context_->pane_id != context.pane_id) path_cache_.clear();
  path_context_ = std::move(context);
}

// Puts a NoAction in the "Terminal" context over the application's single-keystroke shortcuts, so
// that those keys can reach the program, then adds the zoom keys. It reads the keymap as it
// stands, so bindings added later are not covered.
void TerminalView::register_keys(gui::App& app) {
  std::vector<std::string> texts;
  for (const auto& b : app.keymap().bindings()) {
    if (b.keystrokes().size() != 1 || b.is_no_action()) continue;
    const auto& k = b.keystrokes()[0];
    // Platform-key and ctrl-shift shortcuts keep working inside a terminal.
    if (k.modifiers.platform || (k.modifiers.control && k.modifiers.shift)) continue;
    std::string t;
    if (k.modifiers.control) t += "ctrl-";
    if (k.modifiers.alt) t += "alt-";
    if (k.modifiers.shift) t += "shift-";
    if (k.modifiers.function) t += "fn-";
    t += k.key;
    // Several bindings can share one keystroke; one NoAction for it is enough.
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
  }
  std::vector<gui::KeyBinding> bindings;
  for (const auto& t : texts)
    if (auto b = gui::KeyBinding::create(t, std::make_unique<gui::NoAction>(), "Terminal")) bindings.push_back(std::move(*b));
  auto add = [&](std::string_view keys, std::unique_ptr<gui::Action> a) {
    if (auto b = gui::KeyBinding::create(keys, std::move(a), "Terminal")) bindings.push_back(std::move(*b));
  };
  // These come after the NoAction entries, since the application may itself bind a key such as
  // ctrl-0.
  add("ctrl-=", std::make_unique<terminal::ZoomIn>());
  add("ctrl-+", std::make_unique<terminal::ZoomIn>());
  add("ctrl-shift-=", std::make_unique<terminal::ZoomIn>());
  add("ctrl--", std::make_unique<terminal::ZoomOut>());
  add("ctrl-0", std::make_unique<terminal::ZoomReset>());
  app.bind_keys(std::move(bindings));
}

}  // namespace views
