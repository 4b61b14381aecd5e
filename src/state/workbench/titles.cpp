/*
 * Derives the titles and rows shown for tabs, panes and conversations from the hub's summaries.
 * Labels are picked by falling through a fixed order of sources, with the naming mode deciding
 * whether titles and numbers take part. Rows and moves both work in tab number order, whatever
 * order the list arrives in.
 */
#include "state/workbench/titles.h"

#include <algorithm>

namespace tab_rows {

std::string conversation_title(const api::ConversationSummary& c) {
  std::string title = c.title;
  if (c.tab) {
    if (c.tab->label_source == api::LabelSource::Name) {
      title = c.tab->label;
    } else if (c.tab->label_source == api::LabelSource::Number) {
      title = "Tab " + std::to_string(c.tab->number);
      // Pane indexes start at 0 and the first pane gets no suffix: tab 3, pane 1 reads "Tab 3 ›
      // 2".
      if (c.tab->pane != 0) title += " › " + std::to_string(c.tab->pane + 1);
    }
  }
  return title.empty() ? "New conversation" : title;
}

using api::LabelSource;
using api::TabNaming;

namespace {
void sort_by_number(std::vector<api::TabSummary>& tabs) {
  std::stable_sort(tabs.begin(), tabs.end(),
                   [](const api::TabSummary& a, const api::TabSummary& b) { return a.number < b.number; });
}
}  // namespace

TabTitleParts tab_number_and_label(const api::TabSummary& tab) {
  TabTitleParts parts;
  bool shown = false;
  if (tab.naming == TabNaming::Both) {
    // A named tab gets its number only when its single pane runs a tool. A label that is itself
    // the number is left alone, which avoids showing it twice.
    shown = tab.label_source == LabelSource::Agent ||
            (tab.label_source == LabelSource::Name && tab.panes.size() == 1 && tab.panes[0].tool.has_value());
  }
  if (shown) parts.number = std::to_string(tab.number);
  parts.label = tab.label;
  return parts;
}

// A given name wins in every mode, while the title is passed over in Number mode in favour of the
// file name.
std::optional<std::string> pane_label(const api::PaneSummary& pane, TabNaming naming) {
  if (pane.name) return pane.name;
  if (pane.title && naming != TabNaming::Number) return pane.title;
  if (pane.file) return pane.file->name;
  return std::nullopt;
}

PaneTitleParts pane_number_and_label(const api::PaneSummary& pane, TabNaming naming) {
  std::optional<std::string> label = pane_label(pane, naming);
  if (!label) return {pane.label, std::nullopt, std::nullopt};
  PaneTitleParts parts;
  parts.primary = std::move(*label);
  if (naming == TabNaming::Both) parts.number = std::to_string(pane.number);
  // The title becomes secondary only when a name has taken the primary place; otherwise it would
  // appear twice or not belong in this mode.
  if (pane.name && pane.title && naming != TabNaming::Number) parts.secondary = pane.title;
  return parts;
}

// The order matters: a pane with a conversation is titled by that conversation even when it also
// has a tool.
RowTitle tab_title_parts(const api::TabSummary& tab, const api::PaneSummary& pane, const std::string& fallback) {
  if (pane.file) return row_title::Text{pane.file->path};
  if (pane.conversation_id) return row_title::Conversation{*pane.conversation_id};
  if (pane.tool) return row_title::Text{(pane.title ? *pane.title : *pane.tool) + " · started in terminal " + tab.label};
  return row_title::Text{tab.label_source == LabelSource::Number ? fallback : tab.label};
}

// The rows are built from pointers into `tabs`, so that vector must outlive them and stay
// unmodified. Tabs without panes give no row.
std::vector<TabRow> rows(const std::vector<api::TabSummary>& tabs) {
  std::vector<const api::TabSummary*> order;
  for (const auto& t : tabs) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(),
                   [](const api::TabSummary* a, const api::TabSummary* b) { return a->number < b->number; });
  std::vector<TabRow> out;
  for (const api::TabSummary* t : order) {
    if (t->panes.empty()) continue;
    if (t->panes.size() == 1) {
      out.push_back(tab_row::Pane{t, &t->panes[0]});
    } else {
      out.push_back(tab_row::Tab{t});
    }
  }
  return out;
}

void move_tab(std::vector<api::TabSummary>& tabs, const std::string& id, std::size_t to) {
  // Sorting first makes `to` a position in number order; the list stays sorted even when the id is
  // not found.
  sort_by_number(tabs);
  auto it = std::find_if(tabs.begin(), tabs.end(), [&](const api::TabSummary& t) { return t.id == id; });
  if (it == tabs.end()) return;
  api::TabSummary moved = std::move(*it);
  tabs.erase(it);
  tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(std::min(to, tabs.size())), std::move(moved));
  // Renumbers from 1 without gaps: moving tab 3 of 3 to position 0 makes it 1 and the others 2 and
  // 3. Labels that show the number follow it, other labels stay.
  for (std::size_t k = 0; k < tabs.size(); ++k) {
    const auto number = static_cast<std::uint32_t>(k + 1);
    if (tabs[k].number == number) continue;
    tabs[k].number = number;
    if (tabs[k].label_source == LabelSource::Number) tabs[k].label = std::to_string(number);
  }
}

}  // namespace tab_rows

#include <atomic>

namespace tab_rows {
namespace {
// Shared by the whole process and readable from any thread; relaxed order suffices because the
// value guards no other data.
std::atomic<api::TabNaming> g_naming{api::TabNaming::Agent};
}
api::TabNaming naming_mode() { return g_naming.load(std::memory_order_relaxed); }
void set_naming_mode(api::TabNaming naming) { g_naming.store(naming, std::memory_order_relaxed); }
}  // namespace tab_rows
