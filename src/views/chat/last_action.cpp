/*
 * Draws the pieces of an agent's last action and fetches colours for shell commands. Code is drawn
 * at once with whatever colours are known, beside an invisible probe that requests the missing
 * ones during layout. The answer goes into a store keyed by text and light or dark scheme, and a
 * refresh of every window then draws it.
 */
#include "views/chat/last_action.h"

#include "state/chat/last_action_colors.h"
#include "theme/tool_colors.h"
#include "views/ui/common.h"

namespace last_action {

// The enum value is the array index, so the categories and the palette's tool colours must keep
// the same order.
gui::Hsla tool_color(ToolCategory category) { return theme::tool_colors(ui::pal())[static_cast<std::size_t>(category)]; }

// The inner box may shrink to zero width, which lets a long name truncate inside the capped tag.
gui::AnyElement tool_badge(std::string_view tool) {
  gui::Hsla color = tool_color(tool_category(tool));
  return gui::AnyElement(gui::div()
                             .flex()
                             .items_center()
                             .flex_none()
                             .h(ui::zpx(16))
                             .max_w(ui::zpx(128))
                             .px_(gui::rems(0.25f))
                             .rounded(ui::zpx(4))
                             .bg(ui::with_alpha(color, 0.14f))
                             .font_family("Inter")
                             .text_size(ui::zpx(10.5f))
                             .line_height(ui::zpx(16))
                             .font_weight(gui::FontWeight::Medium)
                             .text_color(color)
                             .child(gui::div().min_w(gui::px(0)).truncate().child(std::string(tool_display_name(tool)))));
}

// Two shapes of equal size are stacked at the same corner, the face in the panel colour over the
// accent shape. `size` is in plain pixels and not zoomed here, so callers pass a scaled value; at
// 16 the gap is 4.
gui::AnyElement brand_label(std::string text, float size) {
  const auto& p = ui::pal();
  auto mark = gui::div().relative_().w(gui::px(size)).h(gui::px(size)).flex_none()
                  .child(gui::svg("brand/mark-shape.svg").absolute().top(gui::px(0)).left(gui::px(0)).w(gui::px(size))
                             .h(gui::px(size)).text_color(p.accent))
                  .child(gui::svg("brand/mark-face.svg").absolute().top(gui::px(0)).left(gui::px(0)).w(gui::px(size))
                             .h(gui::px(size)).text_color(p.panel));
  return gui::AnyElement(gui::div().flex().items_center().gap(gui::px(size / 4)).text_color(p.accent).child(std::move(mark))
                             .child(std::move(text)));
}

void request_highlight(const std::string& text, const std::string& hint, gui::App& cx) {
  bool dark = ui::pal().is_dark;
  HighlightKey key{dark, text};
  // Probes call this on repeated layouts; an empty result means there is nothing to send now. The
  // scheme is part of the key, so switching between dark and light asks separately.
  auto source = take_request(key);
  if (!source) return;
  std::string scheme = dark ? "dark" : "light";
  cx.spawn([client = *source, key, hint, scheme](gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, text = key.text, hint, scheme] { return client.post_highlight(text, hint, scheme); });
      auto answer = co_await work;
      if (!answer) co_return;  // stays pending: not asked again in this scheme
      acx.update([&](gui::App& app) {
        // Stored before the refresh, so the redraw already finds the colours.
        store_highlight(key, std::move(answer.value()));
        for (auto id : app.windows()) app.update_window(id, [](gui::Window& w, gui::App&) { w.refresh(); });
      });
    }).detach();
}

gui::AnyElement highlight_probe(std::string text, std::optional<std::string> hint) {
  if (!hint) return gui::AnyElement(gui::div());
  return gui::AnyElement(gui::probe([text = std::move(text), hint = std::move(*hint)](gui::Bounds<gui::Pixels>, gui::Window&,
                                                                                      gui::App& cx) { request_highlight(text, hint, cx); }));
}

namespace {
// No colour is set, so the run takes the surrounding text's colour.
gui::TextRun plain_run(std::size_t len) {
  gui::TextRun r;
  r.len = len;
  return r;
}
}  // namespace

// Text runs carry lengths, not positions, so every gap between coloured ranges needs a plain run.
// For 10 bytes with ranges 0-3 and 6-8 the lengths are 3, 3, 2 and 2, which add up to the whole
// text.
gui::AnyElement code_text(std::string_view code, ToolKind kind) {
  const auto& p = ui::pal();
  std::optional<std::string> hint;
  if (kind == ToolKind::Shell) hint = "command.sh";
  CodeRuns runs = code_runs(code, kind, hint ? std::optional<std::string_view>(*hint) : std::nullopt, p.is_dark, p.fg);
  auto marked = mark_product_runs(std::move(runs.runs), runs.product, p.accent);
  std::vector<gui::TextRun> text_runs;
  std::size_t at = 0;
  for (const auto& r : marked) {
    // A range that overlaps the previous one or passes the end is dropped, since it would shift
    // the runs after it. After 0-3, a range 2-5 is skipped and its bytes stay plain.
    if (r.start < at || r.end > runs.text.size()) continue;
    if (r.start > at) text_runs.push_back(plain_run(r.start - at));
    gui::TextRun tr;
    tr.len = r.end - r.start;
    tr.color = r.color;
    text_runs.push_back(tr);
    at = r.end;
  }
  if (at < runs.text.size()) text_runs.push_back(plain_run(runs.text.size() - at));
  auto row = gui::div().relative_().min_w(gui::px(0)).child(gui::styled_text(gui::SharedString(runs.text), std::move(text_runs)));
  // Only shell commands have a hint, so other kinds send no request.
  if (hint) row.child(highlight_probe(std::string(code), hint));
  return gui::AnyElement(std::move(row));
}

}  // namespace last_action
