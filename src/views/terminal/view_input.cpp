// The terminal view's keys, mouse, wheel, paste and copy, its links and paths, and the reactions
// that run at each frame (focus claim, window activation, theme).
#include <cmath>

#include "gui/image/image_decoder.h"
#include "gui/window.h"
#include "state/image_format.h"
#include "state/relative_time.h"
#include "theme/palette.h"
#include "views/terminal/rows.h"
#include "views/terminal/view.h"
#include "views/ui/common.h"

namespace views {

using namespace std::chrono_literals;

namespace {
// Answers about paths, misses included, are trusted for this long. request_paths asks again at the
// same age at which update_hover stops using an entry, so an entry too old to show is also one
// that gets renewed.
constexpr auto kPathFresh = 10s;
}  // namespace

// ---------------------------------------------------------------- sending

void TerminalView::send_input(std::string bytes, gui::Context<TerminalView>& cx) {
  // The core reports the whole viewport changed; the grid takes the rows that only moved.
  const bool moved = emulator_->scroll_to_bottom();
  // Keys typed while a dropped stream is being opened again (no socket, or one not attached yet)
  // are discarded: replayed later they would land in a shell the user no longer sees. A terminal's
  // first socket is the shell the user is looking at, so its keys wait for the stream.
  if (input_ && !(expect_header_ && attached_before_)) {
    input_.send(input_message(bytes));
  } else if (reconnecting() && !typed_while_away_) {
    typed_while_away_ = true;  // the badge tells the user their keys went nowhere
    cx.notify();
  }
  // Nothing else changed on screen: a frame drawn now would only hold back the echo's frame by
  // the frame interval.
  if (moved) cx.notify();
}

// Writes to the stream directly instead of through send_input, so a report leaves the scroll
// position alone. When the encoder returns no bytes for a report, nothing is sent.
void TerminalView::send_mouse_report(terminal_input::MouseReport r) {
  auto bytes = terminal_input::mouse_report(r, emulator_->has_mode(term::kSgrMouse));
  if (bytes && input_) input_.send(input_message(*bytes));
}

// Text with control characters is not sent here: it waits in pending_paste_ until the prompt's
// buttons call answer_paste or drop it. A second such paste replaces the one still waiting.
void TerminalView::paste_text(const std::string& text, gui::Context<TerminalView>& cx) {
  if (terminal_input::paste_has_controls(text)) {
    pending_paste_ = text;
    cx.notify();
    return;
  }
  send_input(terminal_input::paste_bytes(text, emulator_->has_mode(term::kBracketedPaste)), cx);
}

void TerminalView::answer_paste(bool send_raw, gui::Context<TerminalView>& cx) {
  // Without a waiting paste there is nothing to answer, so a repeated call sends nothing twice.
  if (!pending_paste_) return;
  // The text is copied out before the reset below destroys it. The bracketed-paste mode is read
  // when the answer is given, not when the paste was made, since the program may have switched it
  // in between.
  std::string text = send_raw ? *pending_paste_ : terminal_input::strip_paste_controls(*pending_paste_);
  pending_paste_.reset();
  send_input(terminal_input::paste_bytes(text, emulator_->has_mode(term::kBracketedPaste)), cx);
  cx.notify();  // the prompt goes now, not with the echo
}

void TerminalView::copy_selection(gui::App& app) {
  if (!emulator_->has_selection()) return;
  auto text = emulator_->selection_text();
  // An empty selection text leaves the clipboard's present content in place.
  if (!text.empty()) app.platform().write_to_clipboard(text);
}

void TerminalView::paste_clipboard(gui::Context<TerminalView>& cx) {
  if (auto text = cx.app().platform().read_from_clipboard(); text && !text->empty()) paste_text(*text, cx);
}

void TerminalView::commit_text(const std::string& text, gui::Context<TerminalView>& cx) {
  // Only a composition on screen needs a frame now; the text itself shows with its echo.
  const bool composing = preedit.has_value();
  preedit.reset();
  if (!text.empty()) {
    // Text can arrive here without a key press having called claim_focus, so the claim is made
    // here too. It comes before send_input, so the new grid is requested ahead of the text.
    if (size_on_focus && !focus_claimed_) {
      focus_claimed_ = true;
      std::pair<std::uint16_t, std::uint16_t> grid{grid_cols_, grid_rows_};
      if (input_ && visible_ && grid.first && grid.second && last_sent_size_ != grid) send_resize(grid.first, grid.second);
    }
    send_input(text, cx);
  }
  if (composing) cx.notify();
}

// Matters only for views with size_on_focus: the first key, press or focused frame makes this
// view's grid the one that is sent. The flag stays set, even when the send was skipped, until
// frame_reactions sees the focus gone.
void TerminalView::claim_focus(gui::Window&) {
  if (!size_on_focus || focus_claimed_) return;
  focus_claimed_ = true;
  std::pair<std::uint16_t, std::uint16_t> grid{grid_cols_, grid_rows_};
  // A grid with a zero side is never sent. last_sent_size_ may be empty, and an empty optional
  // differs from every grid, so resetting it elsewhere forces the same size out again.
  if (input_ && visible_ && grid.first && grid.second && last_sent_size_ != grid) send_resize(grid.first, grid.second);
}

// Offset 0 is the bottom and history_size() the oldest line. The callers keep the offset within
// that range before they come here.
void TerminalView::scroll_to(std::size_t offset, gui::Context<TerminalView>& cx) {
  emulator_->set_display_offset(offset);
  cx.notify();
}

// ---------------------------------------------------------------- keys

void TerminalView::on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) {
  // Claimed before anything is encoded, so a resize is requested ahead of the key's own bytes.
  claim_focus(w);
  const auto& k = e.keystroke;
  const auto& m = k.modifiers;
  // Both letter cases are accepted because shift is held. This chord and the copy chord below are
  // taken before encode_key, so the program does not receive them.
  if (m.control && m.shift && (k.key == "v" || k.key == "V")) {
    paste_clipboard(cx);
    w.stop_propagation();
    return;
  }
  if (m.control && m.shift && (k.key == "c" || k.key == "C")) {
    copy_selection(cx);
    w.stop_propagation();
    return;
  }
  // A modifier pressed by itself produces no input, and its event is left to propagate.
  if (k.key == "alt" || k.key == "shift" || k.key == "control" || k.key == "platform" || k.key == "function") return;
  const bool alt_screen = emulator_->has_mode(term::kAltScreen);
  // These keys scroll the history only on the main screen. On the alternate screen they fall
  // through to encode_key and belong to the program.
  if (m.shift && !m.control && !m.alt && !alt_screen &&
      (k.key == "pageup" || k.key == "pagedown" || k.key == "home" || k.key == "end")) {
    std::size_t offset = emulator_->display_offset(), history = emulator_->history_size(), lines = emulator_->screen_lines();
    // With 24 lines and a history of 100, page up from 90 gives min(100, 114) = 100. Page down
    // from 10 gives 0: the offset is unsigned, so the comparison must come before the subtraction
    // or it would wrap.
    if (k.key == "pageup") offset = std::min(history, offset + lines);
    else if (k.key == "pagedown") offset = offset > lines ? offset - lines : 0;
    else if (k.key == "home") offset = history;
    else offset = 0;
    scroll_to(offset, cx);
    w.stop_propagation();
    return;
  }
  terminal_input::KeyInput in;
  in.text = k.key_char;
  in.key = k.key;
  in.ctrl = m.control;
  in.alt = m.alt;
  in.shift = m.shift;
  in.app_cursor = emulator_->has_mode(term::kAppCursor);
  in.keyboard_protocol = emulator_->kitty_flags() != 0;
  in.character_input = e.character_input;
  // A key without an encoding returns before the composition is touched and before propagation is
  // stopped, so other handlers can still use it.
  auto bytes = terminal_input::encode_key(in);
  if (!bytes) return;
  // A key that does send bytes ends the composition. The frame is requested here because
  // send_input asks for one only in some cases, and the old preedit would stay on screen.
  if (preedit) {
    preedit.reset();
    cx.notify();
  }
  send_input(std::move(*bytes), cx);
  w.stop_propagation();
}

// ---------------------------------------------------------------- mouse

TerminalView::CellAt TerminalView::cell_at(gui::Point<gui::Pixels> p) const {
  // geometry_ must already be set when a position is turned into a cell, because it is
  // dereferenced here. Positions left of or above the grid are raised to 0 before the casts, as a
  // negative float has no valid unsigned value.
  const auto& g = *geometry_;
  float fx = std::max(0.f, (p.x - g.origin.x).value / g.cell_width);
  float fy = std::max(0.f, (p.y - g.origin.y).value / g.line_height);
  // At least one column and one line are assumed, so that the subtractions of 1 below cannot wrap.
  std::size_t cols = std::max<std::size_t>(emulator_->columns(), 1), lines = std::max<std::size_t>(emulator_->screen_lines(), 1);
  // The row has to be found first, since its line size decides how the horizontal position maps to
  // a column.
  std::size_t row = std::min(lines - 1, static_cast<std::size_t>(fy));
  // A double-size line's cells are drawn twice as wide.
  if (emulator_->viewport_row(row).line_size() != term::LineSize::Normal) fx /= 2;
  // With 8-pixel cells, a point 100 pixels in gives 12.5: column 12, right half. On a double-size
  // line the halved value is 6.25: column 6, left half.
  std::size_t col = std::min(cols - 1, static_cast<std::size_t>(fx));
  return {col, row, fx - std::floor(fx) >= 0.5f ? term::Side::Right : term::Side::Left};
}

void TerminalView::on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) {
  // A control press on a link is used up here, before it can take focus, start a selection or be
  // reported. Away from any link it goes on as an ordinary press.
  if (e.button == gui::MouseButton::Left && e.modifiers.control && activate_link(e.position, e.modifiers.shift, w, cx)) return;
  if (!focus_.is_focused(w)) w.focus(focus_);
  claim_focus(w);
  const bool reporting = emulator_->has_mode(term::kMouseMode);
  auto cell = cell_at(e.position);
  // Remembers the button so that on_mouse_move and on_mouse_up can report the drag and the release
  // of the same press. Shift is passed as false because every caller has already ruled it out:
  // shift keeps the press for the terminal.
  auto report_press = [&](std::uint8_t code) {
    reported_button_ = code;
    send_mouse_report({cell.column, cell.row, code, true, false, false, e.modifiers.alt, e.modifiers.control});
  };
  switch (e.button) {
    case gui::MouseButton::Right:
      // A reported press is the program's; otherwise the surroundings' (a pane's menu).
      if (reporting && !e.modifiers.shift) {
        report_press(2);
        w.stop_propagation();
      }
      break;
    case gui::MouseButton::Middle:
      // The middle button is the terminal's (paste or report), never the surroundings'.
      w.stop_propagation();
      if (reporting && !e.modifiers.shift) {
        report_press(1);
      } else if (auto text = cx.app().platform().read_from_primary(); text && !text->empty()) {
        paste_text(*text, cx);
      }
      break;
    case gui::MouseButton::Left:
      if (reporting && !e.modifiers.shift) {
        report_press(0);
      } else {
        // Two clicks select by Semantic, three or more by Lines, and anything else starts a Simple
        // selection.
        auto type = e.click_count == 2 ? term::SelectionType::Semantic
                    : e.click_count >= 3 ? term::SelectionType::Lines
                                         : term::SelectionType::Simple;
        // Grid lines count from the top of the live screen, and history is negative: row 3 at
        // display offset 10 is line -7. Hence the signed casts.
        term::Point at{static_cast<int>(cell.row) - static_cast<int>(emulator_->display_offset()), cell.column};
        emulator_->start_selection(type, at, cell.side);
        selecting_ = true;
        cx.notify();
      }
      break;
    default:
      break;
  }
}

void TerminalView::on_mouse_move(const gui::MouseMoveEvent& e, gui::Window&, gui::Context<TerminalView>& cx) {
  // Hovering needs control and no pressed button. Any other move passes false, which clears a
  // highlight left from before.
  update_hover(e.modifiers.control && !e.pressed_button, e.position, cx);
  if (selecting_) {
    // A move without the left button while selecting_ is still set means that the release did not
    // reach on_mouse_up, so the selection is finished here.
    if (e.pressed_button != gui::MouseButton::Left) {
      end_selection(cx.app(), cx);
    } else if (emulator_->has_selection()) {
      auto cell = cell_at(e.position);
      emulator_->update_selection({static_cast<int>(cell.row) - static_cast<int>(emulator_->display_offset()), cell.column},
                                  cell.side);
      cx.notify();
    }
    return;
  }
  // Motion is reported only while a button whose press was reported is held. A drag whose press
  // went elsewhere, such as to a link, sends nothing.
  if (reported_button_ && e.pressed_button && emulator_->has_mode(term::kMouseDrag | term::kMouseMotion)) {
    auto cell = cell_at(e.position);
    send_mouse_report({cell.column, cell.row, *reported_button_, true, true, e.modifiers.shift, e.modifiers.alt,
                       e.modifiers.control});
  }
}

void TerminalView::on_mouse_up(const gui::MouseUpEvent& e, gui::Window&, gui::Context<TerminalView>& cx) {
  if (selecting_ && e.button == gui::MouseButton::Left) {
    end_selection(cx.app(), cx);
    return;
  }
  // Taken before the reset, because the release must carry the code saved at the press. With no
  // reported press the release is not sent either.
  auto code = reported_button_;
  reported_button_.reset();
  if (code) {
    auto cell = cell_at(e.position);
    send_mouse_report({cell.column, cell.row, *code, false, false, e.modifiers.shift, e.modifiers.alt, e.modifiers.control});
  }
}

// A click without a drag selects no text. The selection is then cleared so that it does not
// linger, and the primary selection keeps its earlier content.
void TerminalView::end_selection(gui::App& app, gui::Context<TerminalView>& cx) {
  selecting_ = false;
  std::string text = emulator_->has_selection() ? emulator_->selection_text() : std::string();
  if (!text.empty()) app.platform().write_to_primary(text);
  else emulator_->clear_selection();
  cx.notify();
}

void TerminalView::on_scroll(const gui::ScrollWheelEvent& e, gui::Window& w, gui::Context<TerminalView>& cx) {
  if (size_on_focus && e.modifiers.control) return;  // a canvas preview leaves ctrl-wheel to the canvas
  w.stop_propagation();
  // One wheel line counts as three steps, while pixels are divided by the line height, held to at
  // least 1 against division by zero. At a height of 20, 30 pixels give 1.5 and round to 2; 8
  // pixels give 0.4, round to 0 and end below.
  double raw = e.delta.kind == gui::ScrollDelta::Kind::Lines ? e.delta.lines.y * 3.0
                                                              : e.delta.pixels.y.value / std::max(line_height_, 1.f);
  long steps = std::lround(raw);
  if (steps == 0) return;
  const bool reporting = emulator_->has_mode(term::kMouseMode), alt = emulator_->has_mode(term::kAltScreen);
  // From here on a wheel event may turn into input for the program. A hidden view sends none,
  // though it may still scroll its own history.
  if (!visible_ && (reporting || alt)) return;
  // The same holds for a view that takes its size on focus and has not claimed it, unless
  // size_always is set.
  if (size_on_focus && !focus_claimed_ && !size_always && (reporting || alt)) return;
  if (reporting && !e.modifiers.shift) {
    auto cell = cell_at(e.position);
    // One report goes out per step, at most ten for one event, so a fast wheel does not flood the
    // program.
    long n = std::min(std::labs(steps), 10L);
    for (long i = 0; i < n; ++i)
      send_mouse_report({cell.column, cell.row, static_cast<std::uint8_t>(steps > 0 ? 64 : 65), true, false, false,
                         e.modifiers.alt, e.modifiers.control});
  } else if (!(alt && emulator_->has_mode(term::kAlternateScroll))) {
    // Computed as signed so that passing the bottom can be clamped: offset 2 with -3 steps gives
    // -1, then 0.
    long offset = static_cast<long>(emulator_->display_offset()) + steps;
    offset = std::clamp(offset, 0L, static_cast<long>(emulator_->history_size()));
    scroll_to(static_cast<std::size_t>(offset), cx);
  } else if (input_) {
    // With no history on the alternate screen, each step becomes one arrow key, and all of them go
    // in a single message. Three steps up send ESC [ A three times, or ESC O A in application
    // cursor mode.
    bool app_cursor = emulator_->has_mode(term::kAppCursor);
    std::string one = steps > 0 ? (app_cursor ? "\x1bOA" : "\x1b[A") : (app_cursor ? "\x1bOB" : "\x1b[B");
    std::string bytes;
    for (long i = 0; i < std::labs(steps); ++i) bytes += one;
    input_.send(input_message(bytes));
  }
}

// ---------------------------------------------------------------- frame reactions

void TerminalView::frame_reactions(gui::Window& w, gui::Context<TerminalView>& cx) {
  // Subscribing waits for the first frame because it needs the window, and the flag keeps later
  // frames from adding more observers. The callbacks hold a weak handle, so they do not keep the
  // view alive.
  if (!subscribed_) {
    subscribed_ = true;
    auto self = cx.weak_entity();
    // Only asks for a frame; the comparison with window_active_ below then does the work in that
    // frame.
    subscriptions_.push_back(w.observe_activation([self](gui::Window&, gui::App& app) {
      self.update(app, [](TerminalView&, gui::Context<TerminalView>& cx) { cx.notify(); });
    }));
    subscriptions_.push_back(w.observe_focus([self](const gui::Window::FocusChange& change, gui::Window&, gui::App& app) {
      self.update(app, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
        auto id = v.focus_.id();
        // The last id in a focus path is the focused element itself. Only a change that newly
        // lands on this view goes on, not one that stays on it or goes to an element inside it.
        if (!change.previous.empty() && change.previous.back() == id) return;
        if (change.current.empty() || change.current.back() != id) return;
        if (v.visible_ && (!v.size_on_focus || v.focus_claimed_ || v.size_always) && v.input_) {
          // Forgetting the last size makes an unchanged grid count as unsent, so it is sent again.
          v.last_sent_size_.reset();
          v.schedule_resize(cx);
        }
      });
    }));
  }
  // This runs at each frame, so the stored state limits the reaction to the frame where activation
  // changes.
  if (w.is_active() != window_active_) {
    window_active_ = w.is_active();
    if (window_active_) {
      // dark_ is brought up to date first so that the theme check further down does not report the
      // same scheme twice in this frame.
      dark_ = scheme_is_dark();
      send_scheme_report();
      if (size_gate() && input_) {
        last_sent_size_.reset();
        schedule_resize(cx);
      }
    }
  }
  // Catches a theme change while the window stays active. It needs an earlier value in dark_ to
  // compare with, and reports only when the value flips.
  if (scheme_reporting_ && dark_) {
    bool now = scheme_is_dark();
    if (now != *dark_) {
      dark_ = now;
      send_scheme_report();
    }
  }
  // Losing focus drops the claim, so that the next focus or key can claim the size anew.
  if (size_on_focus) {
    bool focused = focus_.is_focused(w);
    if (focused && !focus_claimed_) claim_focus(w);
    else if (!focused && focus_claimed_) focus_claimed_ = false;
  }
}

// ---------------------------------------------------------------- links and paths

std::u32string TerminalView::line_chars(int grid_line, std::size_t first, std::size_t end) const {
  const term::Row& row = emulator_->line(grid_line);
  std::u32string out;
  // Empty cells become spaces to keep one character per column. The callers use positions in this
  // string as grid columns, and a skipped cell would shift every later link.
  for (std::size_t c = first; c < end && c < row.size(); ++c) out += row[c].ch ? row[c].ch : U' ';
  return out;
}

// Works out the highlight afresh in local variables and swaps it in at the end. Outside link mode
// they stay empty, which clears what was shown.
void TerminalView::update_hover(bool link_mode, gui::Point<gui::Pixels> position, gui::Context<TerminalView>& cx) {
  HoverRange range;
  std::optional<std::string> url;
  std::optional<api::TerminalPathHit> path;
  if (!link_mode) {
    hover_pointer_.reset();
  } else {
    // Kept so that apply_path_hits can repeat this lookup once an answer arrives.
    hover_pointer_ = position;
    auto cell = cell_at(position);
    int grid_line = static_cast<int>(cell.row) - static_cast<int>(emulator_->display_offset());
    const term::Row& row = emulator_->line(grid_line);
    std::vector<terminal_input::PathCandidate> candidates;
    // A hyperlink set on the cell wins over whatever its text looks like; the text is searched
    // only where there is none.
    if (const term::Hyperlink* link = cell.column < row.size() ? row.hyperlink(cell.column) : nullptr) {
      // Widens to both sides while the neighbours carry an equal link, within this row only. The
      // end is exclusive: a link on columns 4 to 9 becomes 4 and 10.
      std::size_t first = cell.column, end = cell.column + 1;
      while (first > 0 && row.hyperlink(first - 1) && *row.hyperlink(first - 1) == *link) --first;
      while (end < row.size() && row.hyperlink(end) && *row.hyperlink(end) == *link) ++end;
      // A file link becomes a path candidate and is checked like a path in the text. Links that
      // are neither that nor a web address get no highlight.
      auto file = path_context_ ? terminal_input::file_url_path(link->uri) : std::nullopt;
      if (file) {
        candidates.push_back({*file, std::nullopt, std::nullopt, first, end});
      } else if (terminal_input::is_web_url(link->uri)) {
        url = link->uri;
        range = {true, cell.row, first, end};
      }
    } else {
      auto line = line_chars(grid_line, 0, emulator_->columns());
      if (auto m = terminal_input::url_at(line, cell.column)) {
        url = m->text;
        range = {true, cell.row, m->start, m->end};
      } else if (path_context_) {
        // Candidates come from the whole line, not just from under the pointer, so moving along
        // the line finds answers already fetched.
        candidates = terminal_input::path_candidates(line);
      }
    }
    if (!candidates.empty()) {
      std::vector<std::string> paths;
      for (const auto& c : candidates) paths.push_back(c.path);
      request_paths(paths, cx);
      auto now = std::chrono::steady_clock::now();
      for (const auto& c : candidates) {
        if (!(c.start <= cell.column && cell.column < c.end)) continue;
        auto it = path_cache_.find(c.path);
        // A path lights up only with a fresh answer that found it. Until then there is no
        // highlight, and the arrival of the answer runs this again.
        if (it == path_cache_.end() || now - it->second.first >= kPathFresh || !it->second.second) continue;
        path = it->second.second;
        range = {true, cell.row, c.start, c.end};
        break;
      }
    }
  }
  // Pointer moves come often, so a frame is requested only when the highlight or its target
  // differs.
  if (range == *hover_ && url == hovered_url_ && path == hovered_path_) return;
  *hover_ = range;
  hovered_url_ = std::move(url);
  hovered_path_ = std::move(path);
  cx.notify();
}

// Asks only for paths that are neither on their way nor freshly answered, so it can be called at
// every pointer move.
void TerminalView::request_paths(const std::vector<std::string>& candidates, gui::Context<TerminalView>& cx) {
  if (!path_context_ || !path_context_->api) return;
  auto now = std::chrono::steady_clock::now();
  std::vector<std::string> paths;
  for (const auto& p : candidates) {
    if (pending_paths_.count(p)) continue;
    auto it = path_cache_.find(p);
    if (it != path_cache_.end() && now - it->second.first < kPathFresh) continue;
    paths.push_back(p);
  }
  // unique removes only neighbouring duplicates, so the sort must come first: b, a, b becomes a,
  // b.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  if (paths.empty()) return;
  // Marked before the request starts, so the next pointer move does not ask for the same paths
  // again.
  pending_paths_.insert(paths.begin(), paths.end());
  // The task works on copies, because the view or its path context may be gone before the answer
  // arrives.
  auto api = *path_context_->api;
  auto pane = path_context_->pane_id;
  cx.spawn([api, pane, paths](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([api, pane, paths] { return api.post_pane_paths(pane, paths); });
      auto answer = co_await task;
      self.update(acx, [&](TerminalView& v, gui::Context<TerminalView>& cx) { v.apply_path_hits(paths, std::move(answer), cx); });
    }).detach();
}

void TerminalView::apply_path_hits(std::vector<std::string> paths, api::Result<std::vector<api::TerminalPathHit>> answer,
                                   gui::Context<TerminalView>& cx) {
  // Cleared before the failure check. Otherwise a failed request would leave its paths pending,
  // and they would never be asked for again.
  for (const auto& p : paths) pending_paths_.erase(p);
  if (!answer) return;
  auto now = std::chrono::steady_clock::now();
  for (const auto& p : paths) {
    const api::TerminalPathHit* hit = api::find_path_hit(*answer, p);
    // A path that was not found is stored as an empty value, which stops it from being asked about
    // at each move.
    path_cache_[p] = {now, hit ? std::optional(*hit) : std::nullopt};
  }
  // Only stale entries go, so the cache can stay above 500 while everything in it is fresh. The
  // entries just added have age zero and survive.
  if (path_cache_.size() > 500)
    std::erase_if(path_cache_, [&](const auto& e) { return now - e.second.first >= kPathFresh; });
  // Letting go of control clears hover_pointer_, so a late answer does not bring a highlight back.
  if (hover_pointer_) update_hover(true, *hover_pointer_, cx);
}

// Looks the position up again, since the last move may have been elsewhere or without control.
// Returns true for any link found, even if nothing could be opened, so that the press is not also
// taken as a selection.
bool TerminalView::activate_link(gui::Point<gui::Pixels> position, bool shift, gui::Window& w, gui::Context<TerminalView>& cx) {
  update_hover(true, position, cx);
  if (hovered_path_) {
    auto hit = *hovered_path_;
    // Images open in the preview card even when they are openable; the card offers its own button
    // for that.
    if (path_context_ && hit.is_image()) {
      open_image(hit, cx);
    } else if (path_context_ && hit.openable && path_context_->open_path) {
      auto open = path_context_->open_path;
      // Shift has an effect only for a path marked editable.
      open(hit.path, hit.conversation_id, shift && hit.editable, w, cx.app());
    }
    return true;
  }
  if (hovered_url_) {
    cx.app().platform().open_url(*hovered_url_);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- image preview

void TerminalView::open_image(const api::TerminalPathHit& hit, gui::Context<TerminalView>& cx) {
  if (!path_context_ || !path_context_->api) return;
  ImagePreview preview;
  // The title is the part after the last slash, so a/b.png shows as b.png; a path without a slash
  // is shown whole.
  auto slash = hit.path.rfind('/');
  preview.title = slash == std::string::npos ? hit.path : hit.path.substr(slash + 1);
  auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  preview.age = relative_time::short_age(hit.mtime_ms_int(), now_ms);
  preview.path = hit.path;
  preview.conversation_id = hit.conversation_id;
  preview.openable = hit.openable;
  auto api = *path_context_->api;
  auto pane = path_context_->pane_id;
  auto path = hit.path;
  // Held in image_task_ rather than detached, so opening another image replaces this task.
  image_task_ = cx.spawn([api, pane, path, preview](gui::WeakEntity<TerminalView> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto fetch = acx.background_spawn([api, pane, path]() -> std::shared_ptr<const gui::RenderImage> {
      auto answer = api.get_pane_path_image(pane, path);
      if (!answer) return nullptr;
      // The span only points into the answer's bytes, so the answer has to outlive the decoding
      // below. The format is checked before any decoding starts.
      std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(answer->bytes.data()), answer->bytes.size());
      if (!ui::image_format(answer->content_type, bytes)) return nullptr;
      auto image = gui::decode_image(bytes);
      return image ? *image : nullptr;
    });
    auto image = co_await fetch;
    if (!image) co_return;  // not fetched or not an image: no preview
    self.update(acx, [&](TerminalView& v, gui::Context<TerminalView>& cx) {
      // The preview and its image are set in one update, and only with an image in hand.
      // image_card relies on this, as it dereferences both.
      v.image_preview_ = preview;
      v.image_preview_->image = image;
      cx.notify();
    });
  });
}

void TerminalView::close_image_preview(gui::Context<TerminalView>& cx) {
  image_preview_.reset();
  cx.notify();
}

gui::AnyElement TerminalView::image_card(gui::Context<TerminalView>& cx) {
  const auto& pal = theme::palette();
  const auto& p = *image_preview_;
  auto self = cx.weak_entity();
  // Scales down to 320 wide and never up: 1600 by 900 becomes 320 by 180, while 200 by 100 keeps
  // its size. A width of zero skips the division.
  float w = std::min(320.f, static_cast<float>(p.image->size.width));
  float h = p.image->size.width > 0 ? w * static_cast<float>(p.image->size.height) / static_cast<float>(p.image->size.width) : w;
  auto head = gui::div()
                  .flex()
                  .items_center()
                  .gap(ui::zpx(8))
                  .child(gui::div().flex_1().min_w_0().truncate().text_color(pal.fg).child(gui::SharedString(p.title)))
                  .child(gui::div().flex_none().text_color(pal.fg_muted).child(gui::SharedString(p.age)));
  if (p.openable) {
    head.child(gui::div()
                   .id("terminal-image-open")
                   .flex_none()
                   .px_(ui::zpx(6))
                   .rounded(ui::zpx(4))
                   .bg(pal.control)
                   .cursor_pointer()
                   .on_click(gui::listener(self, [](TerminalView& v, const gui::ClickEvent&, gui::Window& w, gui::Context<TerminalView>& cx) {
                     // Checked again at the click, because the preview may have been closed or the
                     // context changed since the card was drawn.
                     if (!v.image_preview_ || !v.path_context_ || !v.path_context_->open_path) return;
                     auto preview = *v.image_preview_;
                     v.path_context_->open_path(preview.path, preview.conversation_id, false, w, cx.app());
                   }))
                   .child(gui::SharedString("Open beside")));
  }
  head.child(gui::div()
                 .id("terminal-image-close")
                 .flex_none()
                 .px_(ui::zpx(4))
                 .cursor_pointer()
                 .on_click(gui::listener(self, [](TerminalView& v, const gui::ClickEvent&, gui::Window&, gui::Context<TerminalView>& cx) {
                   v.close_image_preview(cx);
                 }))
                 .child(gui::SharedString("\xc3\x97")));
  return gui::div()
      .id("terminal-image-preview")
      .absolute()
      .top(ui::zpx(8))
      .right(ui::zpx(8))
      .flex()
      .flex_col()
      .gap(ui::zpx(6))
      .p(ui::zpx(8))
      .rounded(ui::zpx(6))
      .bg(pal.menu)
      .border_1()
      .border_color(pal.menu_line)
      .text_size(ui::zpx(12))
      .occlude()
      .child(std::move(head))
      .child(gui::img(p.image).w(ui::zpx(w)).h(ui::zpx(h)));
}

// ---------------------------------------------------------------- paste prompt

gui::AnyElement TerminalView::paste_prompt(gui::Context<TerminalView>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  // The click handler outlives this call, so it captures raw by value; the references in the outer
  // lambda are used only while the prompt is built.
  auto button = [&](gui::SharedString id, gui::SharedString label, bool raw) {
    return gui::div()
        .id(id)
        .px_(ui::zpx(8))
        .py(ui::zpx(3))
        .rounded(ui::zpx(4))
        .bg(pal.control)
        .cursor_pointer()
        .hover([c = pal.hover](gui::StyleRefinement& s) { s.bg(c); })
        .on_click(gui::listener(self, [raw](TerminalView& v, const gui::ClickEvent&, gui::Window&, gui::Context<TerminalView>& cx) {
          v.answer_paste(raw, cx);
        }))
        .child(label);
  };
  return gui::div()
      .id("terminal-paste-prompt")
      .absolute()
      .top(ui::zpx(8))
      .left(ui::zpx(8))
      .right(ui::zpx(8))
      .flex()
      .items_center()
      .gap(ui::zpx(8))
      .p(ui::zpx(8))
      .rounded(ui::zpx(6))
      .bg(pal.menu)
      .border_1()
      .border_color(pal.menu_line)
      .text_color(pal.fg)
      .text_size(ui::zpx(12))
      // Presses on the prompt are its own: the grid beneath would report them to the program or
      // start a selection.
      .occlude()
      .child(gui::div().flex_1().child(gui::SharedString("The pasted text holds control characters that the program would run as keys.")))
      .child(button("terminal-paste-clean", "Paste without them", false))
      .child(button("terminal-paste-raw", "Paste as it is", true))
      .child(gui::div()
                 .id("terminal-paste-cancel")
                 .px_(ui::zpx(8))
                 .py(ui::zpx(3))
                 .cursor_pointer()
                 .on_click(gui::listener(self, [](TerminalView& v, const gui::ClickEvent&, gui::Window&, gui::Context<TerminalView>& cx) {
                   // Drops the waiting text without sending anything.
                   v.pending_paste_.reset();
                   cx.notify();
                 }))
                 .child(gui::SharedString("Cancel")));
}

}  // namespace views
