#include "views/sidebar/tree_agent_card.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "gui/lists.h"
#include "state/agent_status.h"
#include "state/lookups.h"
#include "base/paths.h"
#include "state/relative_time.h"
#include "state/workbench/titles.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/tabs.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_hover.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

namespace {

// Byte offsets of the UTF-8 characters of `text`.
std::vector<std::size_t> char_starts(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  return out;
}

}  // namespace

std::string cut_middle(std::string_view text, std::size_t n) {
  if (n == 0) return {};
  auto starts = char_starts(text);
  if (starts.size() <= n) return std::string(text);
  std::size_t tail = (n - 1) / 2;
  std::size_t head = n - 1 - tail;
  std::string out(text.substr(0, starts[head]));
  out += "…";
  out += text.substr(starts[starts.size() - tail]);
  return out;
}

std::string file_label(std::string_view path, const std::optional<std::string>& label, const std::optional<std::string>& home) {
  std::optional<std::string_view> h;
  if (home) h = *home;
  std::string shown = paths::abbreviate_home(paths::normalize(path), h);
  if (!label) return cut_middle(shown, 46);
  std::string l = cut_middle(*label, 22);
  std::size_t n = char_starts(l).size();
  std::size_t room = n + 3 < 46 ? std::max<std::size_t>(20, 46 - (n + 3)) : 20;
  return l + " · " + cut_middle(shown, room);
}

// The card's title: the conversation's own without a tab, "Tab 3" (or "Tab 3 › 2") for a tab named
// by its number, else the tab's label.
std::string card_title(const api::ConversationSummary& c) {
  if (!c.tab) return c.title;
  if (c.tab->label_source == api::LabelSource::Number) return conversation_title(c);
  return c.tab->label;
}

// Under the "both" tab naming a labelled tab's number leads its label, faint.
gui::Div card_title_row(const api::ConversationSummary& c, const std::string& key) {
  auto row = gui::div().id("agent-card." + key + ".title").h(zpx(16)).flex().items_center().min_w_0().truncate();
  if (c.tab && c.tab->label_source != api::LabelSource::Number && tab_rows::naming_mode() == api::TabNaming::Both)
    row.child(gui::div().id("agent-card." + key + ".number").flex_none().text_color(ui::pal().fg_faint)
                  .child(std::to_string(c.tab->number) + "\u00a0\u00a0"));
  return row.child(card_title(c));
}

// A fixed colour of the palette: the mark of done work.
constexpr gui::Hsla kDoneMark{234.5f / 360.0f, 0.5636f, 0.5961f, 1.0f};  // #5e6ad2

std::vector<TimelineEntry> timeline_entries(const api::ConversationSummary& c, const std::vector<api::InboxMessage>& messages) {
  std::vector<TimelineEntry> out;
  TimelineEntry done;
  done.kind = TimelineEntry::Kind::DoneGroup;
  bool marked = false;
  std::size_t after_current = 0;  // where the messages go: after the current step, else first
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const auto& step = c.steps[i];
    if (step.done) {
      done.done_steps.push_back(i);
      continue;
    }
    bool current = !marked && step.current && c.activity != api::AgentActivity::Idle;
    TimelineEntry e;
    e.step = i;
    e.current = current;
    out.push_back(std::move(e));
    if (current) after_current = out.size();
    marked |= current;
  }
  if (!messages.empty()) {
    std::vector<const api::InboxMessage*> sorted;
    for (const auto& m : messages) sorted.push_back(&m);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->created_at < b->created_at; });
    // A party's tool, from any of its messages.
    std::unordered_map<std::string, std::string> tools;
    for (const auto* m : sorted) {
      std::string key = m->from.conversation_id.value_or(m->from.pane_id.value_or(""));
      if (m->from.tool && !m->from.tool->empty()) tools.emplace(key, *m->from.tool);
    }
    std::vector<TimelineEntry> notes;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const api::InboxMessage& m = *sorted[i];
      TimelineEntry e;
      e.kind = TimelineEntry::Kind::Message;
      e.party_key = m.from.conversation_id.value_or(m.from.pane_id.value_or(""));
      e.party_name = m.from.name && !m.from.name->empty() ? *m.from.name : "An agent";
      e.excerpt = text::line_excerpt(m.text, 80);
      e.time = m.created_at;
      e.position = i + 1;
      e.last = i + 1 == sorted.size();
      if (auto t = tools.find(e.party_key); t != tools.end()) e.tool = t->second;
      notes.push_back(std::move(e));
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(after_current), std::make_move_iterator(notes.begin()),
               std::make_move_iterator(notes.end()));
  }
  if (!done.done_steps.empty()) out.push_back(std::move(done));
  return out;
}

namespace {

// Whole milliseconds of a message time: NaN reads as 0, anything past the largest integer as it.
std::int64_t whole_ms(double t) {
  if (std::isnan(t)) return 0;
  if (t >= 9.2233720368547758e18) return INT64_MAX;
  if (t <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(t);
}

// The joined thread line beside consecutive messages: rounded where the thread starts and ends.
gui::AnyElement thread_mark(std::size_t position, bool first, bool last) {
  const auto& p = ui::pal();
  auto mark = gui::div().w(zpx(3)).flex_none().self_stretch().my(zpx(-3)).mx(zpx(-2)).bg(p.fg_faint.opacity(0.5f));
  float r = 1.5f * ui::zoom();
  if (first) mark.rounded_t(px(r));
  if (last) mark.rounded_b(px(r));
  (void)position;
  return gui::AnyElement(std::move(mark));
}

}  // namespace

gui::AnyElement render_timeline_entry(const api::ConversationSummary& c, const std::string& prefix, const TimelineEntry& entry,
                                      std::int64_t now_ms) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  auto mark_box = gui::div().w(zpx(12)).h(zpx(16)).flex_none().flex().items_center().justify_center();
  auto row = gui::div().flex().flex_none().items_start().gap(zpx(6));
  switch (entry.kind) {
    case TimelineEntry::Kind::Step: {
      if (entry.current) {
        std::uint8_t activity = c.activity == api::AgentActivity::Idle ? 0 : c.activity == api::AgentActivity::Working ? 1 : 2;
        mark_box.child(ui::status_dot(activity, 12 * z));
      } else {
        mark_box.child(ui::icon("issue-todo", p.status_todo_glyph, 12 * z));
      }
      auto text = gui::div().min_w_0().text_color(entry.current ? p.fg : p.fg_muted).child(c.steps[entry.step].text);
      if (entry.current) text.font_weight(gui::FontWeight::Medium);
      row.id(prefix + ".step." + std::to_string(entry.step)).child(std::move(mark_box)).child(std::move(text));
      break;
    }
    case TimelineEntry::Kind::DoneGroup:
      mark_box.child(ui::icon("issue-done", kDoneMark, 12 * z));
      row.id(prefix + ".done").child(std::move(mark_box))
          .child(gui::div().min_w_0().text_color(p.fg_subtle).child(std::to_string(entry.done_steps.size()) + " done"));
      break;
    case TimelineEntry::Kind::Message: {
      std::string id = prefix + ".message." + std::to_string(entry.position);
      row.id(id).child(thread_mark(entry.position, entry.position == 1, entry.last));
      if (entry.tool)
        row.child(gui::div().id(id + ".logo").h(zpx(16)).flex_none().flex().items_center().child(ui::tool_logo(*entry.tool, 12 * z)));
      std::string text = entry.excerpt.empty() ? entry.party_name : entry.party_name + ": " + entry.excerpt;
      row.child(gui::div().id(id + ".text").min_w_0().text_color(p.fg_subtle).child(std::move(text)));
      row.child(gui::div().id(id + ".age").flex_none().ml(gui::auto_length()).text_color(p.fg_faint)
                    .child(relative_time::short_age(whole_ms(entry.time), now_ms)));
      break;
    }
  }
  return gui::AnyElement(std::move(row));
}

float timeline_max_height(float window_height, bool with_file) {
  return std::max(std::max(window_height - 16, 0.0f) - 45 - (with_file ? 33.0f : 0.0f), 0.0f);
}

std::optional<float> scrolled_offset(float offset, float delta, float content_height, float viewport_height) {
  if (delta == 0) return std::nullopt;
  float max = std::max(content_height - viewport_height, 0.0f);
  if (max == 0) return std::nullopt;
  return std::min(max, std::max(0.0f, offset - delta));
}

std::pair<gui::AnyElement, gui::AnyElement> separator_and_label(const std::string& text) {
  const auto& p = ui::pal();
  return {gui::AnyElement(gui::div().h(px(1)).flex_none().mx(zpx(-8)).bg(p.menu_line)),
          gui::AnyElement(gui::div().flex_none().max_w(zpx(360)).text_color(p.fg_muted).truncate().child(text))};
}

RowHover row_hover(const Sidebar& s, const api::TabSummary* tab, const api::PaneSummary* pane,
                   const std::optional<std::string>& label, const std::string& path) {
  std::string plain = label ? *label + " \u00b7 " + path : path;
  if (!tab || !pane) return plain;
  std::optional<std::string> file = file_label(path, label, s.preferences);
  if (pane->conversation_id) {
    if (const auto* c = find_conversation(s, *pane->conversation_id)) return RowHoverCard{*c, file};
    return plain;
  }
  std::string target = std::get<tab_rows::row_title::Text>(tab_rows::tab_title_parts(*tab, *pane, path)).text;
  return file ? target + "\n" + *file : target;
}

void apply_row_hover(Sidebar& s, gui::Div& row, const RowHover& hover, const std::string& key, gui::Context<Sidebar>& cx) {
  if (const auto* card = std::get_if<RowHoverCard>(&hover)) {
    render_agent_card(s, row, card->conversation, card->file, key, cx);
    return;
  }
  // A text with a file label beneath shows them as a hint's title and detail.
  const std::string& text = std::get<std::string>(hover);
  const std::size_t cut = text.find('\n');
  if (cut == std::string::npos) row.tooltip(hint_tooltip(text, std::string()));
  else row.tooltip(hint_tooltip(text.substr(0, cut), text.substr(cut + 1)));
}

const api::ConversationSummary* find_conversation(const Sidebar& s, std::string_view id) {
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const auto& c) { return c.id == id; });
  return it == s.conversations.end() ? nullptr : &*it;
}

void render_agent_card(Sidebar& s, gui::Div& row, const api::ConversationSummary& c, const std::optional<std::string>& file,
                       const std::string& key, gui::Context<Sidebar>& cx) {
  track_hover(row, key, cx);
  auto metrics = s.agent_card.metrics;
  // While the card is due the wheel scrolls its timeline, never past either end, and the
  // sidebar stays where it is.
  row.on_scroll_wheel([weak = cx.weak_entity(), key, metrics](const gui::ScrollWheelEvent& e, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
      // Shift turns the wheel sideways: that is not the timeline's.
      if (due_hover_key(me) != key || e.modifiers.shift) return;
      float d = e.delta.kind == gui::ScrollDelta::Kind::Lines ? e.delta.lines.y * 18 * ui::zoom() : e.delta.pixels.y.value;
      auto next = scrolled_offset(me.agent_card.scroll_offset, d, metrics->content_height, metrics->viewport_height);
      if (!next) return;
      w.stop_propagation();
      me.agent_card.scroll_offset = *next;
      c2.notify();
    });
  });
  // While a menu is open, or the pointer rests on an agent's glyph (whose own card wins), no card
  // shows, as no tooltip does; nor while a row is dragged over the tree.
  if (due_hover_key(s) != key || ui::menu_open() || ui::glyph_hovered() || s.drag) return;
  if (!hover_card_shows(s, cx.app())) return;
  if (s.agent_card.shown_key != key) {
    s.agent_card.shown_key = key;
    s.agent_card.scroll_offset = 0;
    metrics->content_height = metrics->viewport_height = 0;
  }
  const auto& p = ui::pal();
  float z = ui::zoom();
  agent_status::AgentSummary summary = agent_status::for_row(c, std::nullopt);

  auto card = gui::div().id("agent-card." + key).flex().flex_col().gap(zpx(6)).max_w(zpx(360)).border_1()
                  .border_color(p.menu_line).rounded(zpx(8)).bg(p.menu).py(zpx(5)).px_(rems(0.5f)).text_size(zpx(12))
                  .font_weight(gui::FontWeight::Normal).text_color(p.fg);
  card.child(gui::div().flex().items_center().gap(zpx(8)).font_weight(gui::FontWeight::Medium)
                 .child(ui::badged_icon(ui::tool_logo(c.seat.substr(0, c.seat.find(':')), 14 * z), conversation_status_dot(c, 9 * z), p.menu))
                 .child(card_title_row(c, key)));
  card.child(gui::div().id("agent-card." + key + ".state").text_color(p.fg_muted).child(summary.status));

  // The steps left (the current one marked while the agent works), the messages other agents
  // left for it, then one line for the done steps.
  std::vector<api::InboxMessage> messages;
  if (auto entry = inbox::state(cx.app()).store.entry_for(c.id, "")) messages = std::move(entry->messages);
  const std::int64_t now_ms = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  std::vector<gui::AnyElement> entries;
  for (const auto& entry : timeline_entries(c, messages))
    entries.push_back(render_timeline_entry(c, "agent-card." + key, entry, now_ms));
  if (!entries.empty()) {
    card.child(gui::div().h(px(1)).flex_none().mx(zpx(-8)).bg(p.menu_line));
    // The window's height in unzoomed pixels: the last one a probe saw, else the active window's.
    float window_h = metrics->window_height;
    if (window_h <= 0)
      if (auto id = cx.app().active_window())
        if (gui::Window* win = cx.app().window(*id)) window_h = win->viewport_size().height.value;
    float max_h = timeline_max_height(window_h / z, file.has_value()) * z;
    float offset = s.agent_card.scroll_offset;
    // The list keeps its own height and moves up by the offset inside the clipping viewport.
    auto list = gui::div().id("agent-card." + key + ".timeline").relative_().flex_none().flex().flex_col().gap(zpx(6))
                    .top(px(-offset));
    for (auto& e : entries) list.child(std::move(e));
    // A changed measure draws the card again, so that its fades follow at once.
    auto measured = [weak = cx.weak_entity()](float& field, float value, gui::App& app) {
      if (field == value) return;
      field = value;
      weak.update(app, [](Sidebar&, gui::Context<Sidebar>& c2) { c2.notify(); });
    };
    list.child(gui::probe([metrics, measured](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& app) {
                 measured(metrics->content_height, b.size.height.value, app);
               }).absolute().top(px(0)).left(px(0)).size_full());
    auto viewport = gui::div().id("agent-card." + key + ".viewport").relative_().flex().flex_col().mx(zpx(-2)).px_(zpx(2))
                        .overflow_hidden().max_h(px(max_h));
    viewport.child(gui::probe([metrics, measured](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
                     measured(metrics->viewport_height, b.size.height.value, app);
                     measured(metrics->window_height, w.viewport_size().height.value, app);
                   }).absolute().top(px(0)).left(px(0)).size_full());
    viewport.child(std::move(list));
    // Fades say there is more above or below.
    float fade = std::min(20.0f * z, metrics->viewport_height);
    float end = std::max(metrics->content_height - metrics->viewport_height, 0.0f);
    gui::Hsla clear = p.menu.opacity(0);
    if (offset > 0.5f && fade > 0)
      viewport.child(gui::div().id("agent-card." + key + ".fade-top").absolute().top(px(0)).left(px(0)).right(px(0)).h(px(fade))
                         .bg(gui::linear_gradient(180, p.menu, clear)));
    if (offset < end - 0.5f && fade > 0)
      viewport.child(gui::div().id("agent-card." + key + ".fade-bottom").absolute().bottom(px(0)).left(px(0)).right(px(0))
                         .h(px(fade)).bg(gui::linear_gradient(0, p.menu, clear)));
    card.child(std::move(viewport));
  }
  if (file) {
    auto [line, label] = separator_and_label(*file);
    card.child(std::move(line));
    card.child(gui::div().id("agent-card." + key + ".file").flex().child(std::move(label)));
  }
  // Beside the row: a holder at its top right corner, the card 8 px to its right. The holder's
  // 8 px padding on every side keeps the card that far inside the window where it has to slide.
  auto framed = gui::div().p(zpx(8)).child(gui::AnyElement(std::move(card)));
  row.child(gui::div().absolute().top(zpx(-8)).left(gui::relative(1)).child(
      gui::deferred(gui::AnyElement(gui::anchored().snap_to_window().child(gui::AnyElement(std::move(framed))))).priority(1)));
}

}  // namespace sidebar
