#include "views/chat/last_action_views.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/controls.h"
#include "kit/root.h"
#include "state/chat/corvex_command.h"
#include "state/chat/last_action_colors.h"
#include "views/chat/last_action.h"
#include "views/ui/common.h"
#include "views/ui/placeholders.h"
#include "views/ui/rows.h"

namespace last_action {

namespace {

constexpr const char* kCodeFont = "JetBrainsMono Nerd Font";

std::unordered_map<std::string, bool>& overflow_flags() {
  thread_local std::unordered_map<std::string, bool> flags;
  return flags;
}

// One text can be shown at several widths at once (two windows, two panes). Its flag at each width,
// and per window the width it was measured at, let each panel show its own answer; a text's single
// flag would flip at every layout and redraw without end.
struct WindowMeasure {
  int width = 0;
  uint64_t frame = 0;
  std::vector<int> this_frame, last_frame;  // the widths laid out in this window
};
struct Measures {
  std::map<std::pair<std::string, int>, bool> at_width;
  std::map<std::pair<gui::WindowId, std::string>, WindowMeasure> in_window;
  std::unordered_map<std::string, bool> drawn;  // what the text's latest panel showed, for "View more"
};
Measures& measures() {
  thread_local Measures m;
  return m;
}

bool overflows_in(const std::string& code, gui::WindowId window) {
  auto& m = measures();
  auto w = m.in_window.find({window, code});
  if (w == m.in_window.end()) return overflows(code);
  auto it = m.at_width.find({code, w->second.width});
  return it != m.at_width.end() ? it->second : overflows(code);
}

// Records one panel's measurement; answers whether the window must draw again.
bool measured(const std::string& code, gui::Window& window, int width, bool taller, bool drawn) {
  record_overflow(code, taller);
  auto& m = measures();
  auto [flag, fresh] = m.at_width.try_emplace({code, width}, taller);
  const bool changed = fresh || std::exchange(flag->second, taller) != taller;
  auto& in = m.in_window[{window.id(), code}];
  if (in.frame != window.frame_count()) {
    in.last_frame = std::exchange(in.this_frame, {});
    in.frame = window.frame_count();
  }
  in.this_frame.push_back(width);
  // A width this window laid out in its last frame too is another panel of it, not a resize.
  const bool resized = width != in.width && std::find(in.last_frame.begin(), in.last_frame.end(), width) == in.last_frame.end();
  in.width = width;
  return changed || (resized && drawn != taller);
}

std::optional<std::string> hint_for(ToolKind kind) {
  if (kind == ToolKind::Shell) return std::string("command.sh");
  return std::nullopt;
}

struct Styled {
  std::string text;
  std::vector<gui::TextRun> runs;
};

gui::TextRun plain_run(std::size_t len) {
  gui::TextRun r;
  r.len = len;
  return r;
}

// The code in the hub's colours (as far as they arrived), the product's command word in the accent.
Styled styled_code(const std::string& code, ToolKind kind) {
  const auto& p = ui::pal();
  const std::optional<std::string> hint = hint_for(kind);
  CodeRuns runs = code_runs(code, kind, hint ? std::optional<std::string_view>(*hint) : std::nullopt, p.is_dark, p.fg);
  auto marked = mark_product_runs(std::move(runs.runs), runs.product, p.accent);
  Styled out;
  std::size_t at = 0;
  for (const auto& r : marked) {
    if (r.start < at || r.end > runs.text.size()) continue;
    if (r.start > at) out.runs.push_back(plain_run(r.start - at));
    gui::TextRun tr;
    tr.len = r.end - r.start;
    tr.color = r.color;
    out.runs.push_back(tr);
    at = r.end;
  }
  if (at < runs.text.size()) out.runs.push_back(plain_run(runs.text.size() - at));
  out.text = std::move(runs.text);
  return out;
}

// The styled code as one text per line: a text element lays out one line and draws a line break
// as a blank, so each line of a command is a text of its own (wrapping within itself). An empty
// line keeps its height with a blank.
gui::Div code_lines(Styled s) {
  auto column = gui::div().flex().flex_col().min_w(gui::px(0));
  std::size_t run = 0, run_left = s.runs.empty() ? 0 : s.runs[0].len;
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = s.text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? s.text.size() : nl;
    std::vector<gui::TextRun> line_runs;
    // Takes `len` bytes of the runs; `keep` puts them on this line.
    auto take = [&](std::size_t len, bool keep) {
      while (len > 0 && run < s.runs.size()) {
        if (run_left == 0) {
          if (++run < s.runs.size()) run_left = s.runs[run].len;
          continue;
        }
        const std::size_t n = std::min(len, run_left);
        if (keep) {
          gui::TextRun piece = s.runs[run];
          piece.len = n;
          line_runs.push_back(std::move(piece));
        }
        run_left -= n;
        len -= n;
      }
    };
    take(end - at, true);
    const bool blank = end == at;
    std::string line = blank ? std::string(1, ' ') : s.text.substr(at, end - at);
    if (blank) line_runs = {plain_run(1)};
    column.child(ui::stateful_text(std::move(line), std::move(line_runs)));
    if (nl == std::string::npos) break;
    take(1, false);
    at = nl + 1;
  }
  return column;
}

float line_width(gui::TextSystem& ts, const std::string& text, const char* family, gui::FontWeight weight, float size) {
  gui::FontRun run{text.size(), ts.resolve_font(gui::Font{gui::SharedString(std::string(family)), weight, gui::FontStyle::Normal})};
  auto line = ts.shape_line(gui::SharedString(text), gui::px(size), std::span(&run, 1));
  return line ? line->width.value : 0.0f;
}

// The blanks the chip covers at the start of the first code line.
std::size_t chip_blanks(std::string_view tool, gui::TextSystem& ts) {
  const float z = ui::zoom();
  const float label = line_width(ts, std::string(tool_display_name(tool)), "Inter", gui::FontWeight::Medium, 10.5f * z);
  // The blank's own advance: where the code font is missing the fallback need not be monospaced,
  // and a blank there is far narrower than a letter.
  float advance = line_width(ts, std::string(8, ' '), kCodeFont, gui::FontWeight::Normal, 12.0f * z) / 8.0f;
  if (!(advance > 0)) advance = line_width(ts, "m", kCodeFont, gui::FontWeight::Normal, 12.0f * z);
  if (!(advance > 0)) advance = 7.2f * z;
  advance = std::max(advance, 1.0f);
  // The chip's padding, its widest and the gap after it are sizes at the zoom like the label.
  return static_cast<std::size_t>(std::ceil((std::min(label + 8.0f * z, 128.0f * z) + 8.0f * z) / advance));
}

// The code font's look shared by the panel, the dialog and the command block.
gui::Div code_font(gui::Div d) {
  return std::move(d).font_family(gui::SharedString(std::string(kCodeFont))).text_size(ui::zpx(12)).line_height(ui::zpx(18)).text_color(ui::pal().fg_muted);
}

}  // namespace

std::string code_text_for(const LastActionParts& parts, const std::optional<std::string>& command) {
  if (command && !command->empty() && parts.kind == ToolKind::Shell) return *command;
  return parts.detail;
}

std::optional<bool> record_overflow(const std::string& code, bool taller) {
  auto& flags = overflow_flags();
  auto [it, fresh] = flags.try_emplace(code, taller);
  if (fresh) return std::nullopt;
  return std::exchange(it->second, taller);
}

bool overflows(const std::string& code) {
  const auto& flags = overflow_flags();
  auto it = flags.find(code);
  return it != flags.end() && it->second;
}

gui::AnyElement tool_chip(std::string_view tool) { return tool_badge(tool); }

gui::Div code_box(gui::Div element) {
  return std::move(element).rounded(ui::zpx(6)).bg(ui::inset_fill()).py(gui::rems(0.5f)).px_(gui::rems(0.75f));
}

gui::AnyElement code_with_chip(const LastActionParts& parts, const std::string& code, gui::Window& window) {
  Styled s = styled_code(code, parts.kind);
  if (!parts.tool) return gui::AnyElement(gui::div().min_w(gui::px(0)).child(code_lines(std::move(s))));
  const std::size_t n = chip_blanks(*parts.tool, window.app().text_system());
  Styled prefixed{std::string(n, ' ') + s.text, {}};
  prefixed.runs.reserve(s.runs.size() + 1);
  prefixed.runs.push_back(plain_run(n));
  for (auto& r : s.runs) prefixed.runs.push_back(std::move(r));
  return gui::AnyElement(gui::div()
                             .relative_()
                             .min_w(gui::px(0))
                             .child(code_lines(std::move(prefixed)))
                             .child(gui::div().id("last-action-tool").absolute().top(gui::px(0)).left(gui::px(0)).h(ui::zpx(18))
                                        .flex().items_center().child(tool_chip(*parts.tool))));
}

gui::AnyElement summary_line(std::string_view text, gui::Hsla color, float size) {
  const LastActionParts parts = split_tool_prefix(text);
  auto row = gui::div().flex().flex_row().items_center().gap(ui::zpx(6)).min_w(gui::px(0)).text_size(gui::px(size)).text_color(color);
  if (parts.tool) row.child(tool_chip(*parts.tool));
  auto cut = [](std::string t) {
    return gui::div().flex_1().min_w(gui::px(0)).flex_col().truncate().child(gui::SharedString(std::move(t)));
  };
  if (parts.kind != ToolKind::Shell) return gui::AnyElement(std::move(row).child(cut(parts.detail)));
  std::string line = parts.detail;
  std::replace(line.begin(), line.end(), '\n', ' ');
  const auto ranges = corvex_command::command_word_ranges(line);
  if (ranges.empty()) return gui::AnyElement(std::move(row).child(cut(std::move(line))));
  // The product's own word keeps its mark; the rest is cut at the row's end.
  auto pieces = gui::div().flex().flex_row().items_center().min_w(gui::px(0)).overflow_hidden();
  // Callers lay the line in a box that cuts with "…"; this form is cut at the row's end instead.
  pieces.style().text.ellipsis = false;
  auto plain = [&](std::size_t from, std::size_t to) {
    if (to > from) pieces.child(gui::div().flex_none().whitespace_nowrap().child(gui::SharedString(line.substr(from, to - from))));
  };
  std::size_t at = 0;
  for (auto [start, end] : ranges) {
    if (start < at || end > line.size()) continue;
    plain(at, start);
    pieces.child(brand_label(line.substr(start, end - start), size));
    at = end;
  }
  plain(at, line.size());
  return gui::AnyElement(std::move(row).child(std::move(pieces)));
}

gui::AnyElement panel(std::string_view text, const std::optional<std::string>& command, gui::Window& window) {
  const LastActionParts parts = split_tool_prefix(text);
  const std::string code = code_text_for(parts, command);
  const bool clipped = overflows_in(code, window.id());
  measures().drawn[code] = clipped;
  // Measured on each layout: taller than two lines shows the fade and "View more".
  auto probe = gui::probe([code, clipped](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                 const float height = b.size.height.value / ui::zoom();
                 if (measured(code, w, static_cast<int>(std::lround(b.size.width.value)), height > 36.5f, clipped)) w.refresh();
               })
                   .absolute()
                   .top(gui::px(0))
                   .left(gui::px(0))
                   .size_full();
  // Its own height (the clip box cuts it, it does not squeeze it).
  auto content = gui::div().relative_().flex_none().flex().flex_col().min_w(gui::px(0)).child(code_with_chip(parts, code, window)).child(std::move(probe));
  // Not squeezed by a column that overflows (it hides its overflow, so nothing else holds it open).
  auto clip = gui::div().relative_().flex_none().flex().flex_col().min_w(gui::px(0)).max_h(ui::zpx(36)).overflow_hidden().child(std::move(content));
  if (clipped) {
    const gui::Hsla control = ui::inset_fill();
    clip.child(gui::div().absolute().left(gui::px(0)).right(gui::px(0)).bottom(gui::px(0)).h(ui::zpx(18))
                   .bg(gui::linear_gradient(180, ui::with_alpha(control, 0.0f), control)));
  }
  auto box = code_box(code_font(gui::div().flex_none().flex().flex_col().min_w(gui::px(0)).w_full()))
                 .child(std::move(clip))
                 .child(highlight_probe(code, hint_for(parts.kind)));
  return gui::AnyElement(gui::div().flex_none().flex().flex_col().items_start().min_w(gui::px(0)).w_full().child(std::move(box)));
}

std::optional<gui::AnyElement> view_more(std::string_view text, const std::optional<std::string>& command) {
  const LastActionParts parts = split_tool_prefix(text);
  const std::string code = code_text_for(parts, command);
  const auto& drawn = measures().drawn;
  if (auto it = drawn.find(code); it != drawn.end() ? !it->second : !overflows(code)) return std::nullopt;
  const auto& p = ui::pal();
  const gui::Hsla hover = p.fg_muted;
  return gui::AnyElement(gui::div()
                             .id("last-action-more")
                             .flex_none()
                             .cursor_pointer()
                             .text_size(ui::zpx(12))
                             .font_weight(gui::FontWeight::Normal)
                             .text_color(p.fg_faint)
                             .hover([hover](gui::StyleRefinement& s) { s.text_color(hover); })
                             .on_click([text = std::string(text), command](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                               dialog(text, command, w, cx);
                             })
                             .child("View more"));
}

void dialog(std::string text, std::optional<std::string> command, gui::Window& window, gui::App& cx) {
  const LastActionParts parts = split_tool_prefix(text);
  auto code = std::make_shared<const std::string>(code_text_for(parts, command));
  auto split = std::make_shared<const LastActionParts>(parts);
  auto scroll = gui::ScrollHandle();
  kit::DialogOptions o;
  o.width = ui::zpx(760);
  kit::open_dialog(window, cx, o, [code, split, scroll](gui::Window& w, gui::App& app) {
    const auto& p = ui::pal();
    auto button = [&app](std::string id, std::string label, kit::ButtonVariant v, std::function<void(gui::Window&, gui::App&)> f) {
      return gui::div().cursor_pointer().child(kit::Button(gui::SharedString(std::move(id)), gui::SharedString(std::move(label)))
                                                   .variant(v)
                                                   .on_click([f = std::move(f)](const gui::ClickEvent&, gui::Window& win, gui::App& a) { f(win, a); })
                                                   .build(app));
    };
    auto body = gui::div()
                    .id("last-action-full")
                    .max_h(ui::zpx(440))
                    .overflow_y_scroll()
                    .track_scroll(scroll)
                    .child(code_box(code_font(gui::div().min_w(gui::px(0)))).bg(ui::inset_fill(p.menu))
                               .child(code_with_chip(*split, *code, w)));
    auto footer = gui::div()
                      .flex()
                      .flex_row()
                      .justify_end()
                      .gap(gui::rems(0.5f))
                      .child(button("last-action-copy", "Copy", kit::ButtonVariant::Ghost,
                                    [code](gui::Window&, gui::App& a) { a.platform().write_to_clipboard(*code); }))
                      .child(button("last-action-close", "Close", kit::ButtonVariant::Primary,
                                    [](gui::Window& win, gui::App& a) { kit::close_dialog(win, a); }));
    return kit::DialogContent{
        gui::div().text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child("Last action"),
        std::move(body), std::move(footer), {}, ui::zpx(760)};
  });
}

gui::AnyElement command_block(std::string_view text, const std::optional<std::string>& command, bool compact,
                              gui::Window&) {
  const LastActionParts parts = split_tool_prefix(text);
  const std::string code = compact ? parts.detail : code_text_for(parts, command);
  Styled s = styled_code(code, parts.kind);
  auto row = code_font(gui::div().flex().flex_row().items_start().gap(gui::rems(0.5f)).min_w(gui::px(0)));
  row = compact ? std::move(row).rounded(ui::zpx(6)).bg(ui::inset_fill()).py(ui::zpx(6)).px_(gui::rems(0.5f)) : code_box(std::move(row));
  if (parts.tool) row.child(gui::div().h(ui::zpx(18)).flex().items_center().flex_none().child(tool_chip(*parts.tool)));
  row.child(gui::div().flex_1().min_w(gui::px(0)).child(code_lines(std::move(s))));
  row.child(highlight_probe(code, hint_for(parts.kind)));
  return gui::AnyElement(std::move(row));
}

}  // namespace last_action
