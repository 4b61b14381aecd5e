#include "views/sidebar/tree_agent_card.h"

#include <algorithm>

#include "gui/lists.h"
#include "state/agent_status.h"
#include "state/paths.h"
#include "views/sidebar/tree_hover.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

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

// A fixed colour of the palette: the mark of done work.
constexpr gui::Hsla kDoneMark{234.5f / 360.0f, 0.5636f, 0.5961f, 1.0f};  // #5e6ad2

std::vector<TimelineEntry> timeline_entries(const api::ConversationSummary& c) {
  std::vector<TimelineEntry> out;
  TimelineEntry done{TimelineEntry::Kind::DoneGroup, 0, false, {}};
  bool marked = false;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const auto& step = c.steps[i];
    if (step.done) {
      done.done_steps.push_back(i);
      continue;
    }
    bool current = !marked && step.current && c.activity != api::AgentActivity::Idle;
    marked |= current;
    out.push_back({TimelineEntry::Kind::Step, i, current, {}});
  }
  if (!done.done_steps.empty()) out.push_back(std::move(done));
  return out;
}

gui::AnyElement render_timeline_entry(const api::ConversationSummary& c, const std::string& prefix, const TimelineEntry& entry) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  auto mark_box = gui::div().w(zpx(12)).h(zpx(16)).flex_none().flex().items_center().justify_center();
  auto row = gui::div().flex().flex_none().items_start().gap(zpx(6));
  if (entry.kind == TimelineEntry::Kind::Step) {
    if (entry.current) {
      std::uint8_t activity = c.activity == api::AgentActivity::Idle ? 0 : c.activity == api::AgentActivity::Working ? 1 : 2;
      mark_box.child(ui::status_dot(activity, 12 * z));
    } else {
      mark_box.child(ui::icon("issue-todo", p.status_todo_glyph, 12 * z));
    }
    auto text = gui::div().min_w_0().text_color(entry.current ? p.fg : p.fg_muted).child(c.steps[entry.step].text);
    if (entry.current) text.font_weight(gui::FontWeight::Medium);
    row.id(prefix + ".step." + std::to_string(entry.step)).child(std::move(mark_box)).child(std::move(text));
  } else {
    mark_box.child(ui::icon("issue-done", kDoneMark, 12 * z));
    row.id(prefix + ".done").child(std::move(mark_box))
        .child(gui::div().min_w_0().text_color(p.fg_subtle).child(std::to_string(entry.done_steps.size()) + " done"));
  }
  return gui::AnyElement(std::move(row));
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
  std::string target = pane->file ? pane->file->name
                                  : (pane->title ? *pane->title : pane->tool.value_or("")) + " \u00b7 started in terminal " + tab->label;
  return file ? target + "\n" + *file : target;
}

void apply_row_hover(Sidebar& s, gui::Div& row, const RowHover& hover, const std::string& key, gui::Context<Sidebar>& cx) {
  if (const auto* card = std::get_if<RowHoverCard>(&hover)) {
    render_agent_card(s, row, card->conversation, card->file, key, cx);
    return;
  }
  row.tooltip_text(gui::SharedString(std::get<std::string>(hover)));
}

const api::ConversationSummary* find_conversation(const Sidebar& s, std::string_view id) {
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const auto& c) { return c.id == id; });
  return it == s.conversations.end() ? nullptr : &*it;
}

void render_agent_card(Sidebar& s, gui::Div& row, const api::ConversationSummary& c, const std::optional<std::string>& file,
                       const std::string& key, gui::Context<Sidebar>& cx) {
  track_hover(row, key, cx);
  if (due_hover_key(s) != key) return;
  if (s.agent_card.shown_key != key) s.agent_card = {key, 0};
  const auto& p = ui::pal();
  float z = ui::zoom();
  agent_status::AgentSummary summary = agent_status::for_row(c, std::nullopt);

  auto card = gui::div().id("agent-card." + key).flex().flex_col().gap(zpx(6)).max_w(zpx(360)).border_1()
                  .border_color(p.menu_line).rounded(zpx(8)).bg(p.menu).py(zpx(5)).px_(rems(0.5f)).text_size(zpx(12))
                  .font_weight(gui::FontWeight::Normal).text_color(p.fg);
  std::uint8_t activity = c.activity == api::AgentActivity::Idle ? 0 : c.activity == api::AgentActivity::Working ? 1 : 2;
  card.child(gui::div().flex().items_center().gap(zpx(8)).font_weight(gui::FontWeight::Medium)
                 .child(ui::badged_icon(ui::icon("sparkle", p.fg_subtle, 14 * z), ui::status_dot(activity, 9 * z), p.menu))
                 .child(gui::div().id("agent-card." + key + ".title").min_w_0().truncate().child(c.title)));
  card.child(gui::div().id("agent-card." + key + ".state").text_color(p.fg_muted).child(summary.status));

  // The steps left, the current one marked while the agent works, then one line for the done ones.
  std::vector<gui::AnyElement> entries;
  for (const auto& entry : timeline_entries(c)) entries.push_back(render_timeline_entry(c, "agent-card." + key, entry));
  if (!entries.empty()) {
    card.child(gui::div().h(px(1)).mx(zpx(-8)).bg(p.menu_line));
    auto list = gui::div().id("agent-card." + key + ".timeline").flex().flex_col().gap(zpx(6)).overflow_hidden();
    for (auto& e : entries) list.child(std::move(e));
    card.child(std::move(list));
  }
  if (file) {
    auto [line, label] = separator_and_label(*file);
    card.child(std::move(line));
    card.child(gui::div().id("agent-card." + key + ".file").flex().child(std::move(label)));
  }
  row.child(gui::div().absolute().top(px(0)).left(gui::relative(1)).child(
      gui::deferred(gui::AnyElement(gui::anchored().position({zpx(8), px(0)}).snap_to_window().child(gui::AnyElement(std::move(card)))))
          .priority(1)));
}

}  // namespace sidebar
