/*
 * Turns the page's records into what the home page shows: filtered lists, titles and a summary
 * line, plus the space picker's grouped list. Most results hold pointers into the vectors passed
 * in, so those must outlive the results and stay unmodified. home_lists sorts the records into
 * sections; request_wording takes its open pulls to choose the nouns, and summary and summary_line
 * turn lists and nouns into text. The picker functions work on PickerGroup lists and share no
 * state with that path.
 */
#include "state/home/lists.h"

#include <algorithm>
#include <unordered_set>

#include "state/forge_wording.h"
#include "base/unicode_text.h"

namespace home {

std::string_view space_kind_icon(std::uint8_t kind) {
  if (kind == 0) return "brain";
  if (kind == 1) return "space";
  return "branch";
}

// With an id listed twice, the first entry in group order wins.
std::optional<std::pair<const PickerGroup*, const PickerSpace*>> find_picker_space(const std::vector<PickerGroup>& groups,
                                                                                 std::string_view id) {
  for (const PickerGroup& g : groups)
    for (const PickerSpace& s : g.spaces)
      if (s.id == id) return std::make_pair(&g, &s);
  return std::nullopt;
}

std::optional<std::string> target_space(const std::optional<std::string>& target, const std::vector<PickerGroup>& groups) {
  if (target && find_picker_space(groups, *target)) return target;
  if (!groups.empty() && !groups.front().spaces.empty()) return groups.front().spaces.front().id;
  return std::nullopt;
}

std::vector<std::pair<const PickerGroup*, std::vector<const PickerSpace*>>> picker_groups(const std::vector<PickerGroup>& groups,
                                                                                        std::string_view query) {
  const std::string q = unicode_text::to_lower(unicode_text::trim(query));
  std::vector<std::pair<const PickerGroup*, std::vector<const PickerSpace*>>> out;
  for (const PickerGroup& g : groups) {
    // Tested once per group: the query " Work " becomes "work", which a group named Homework
    // holds, so all its spaces are listed whatever their own names.
    const bool by_name = !q.empty() && unicode_text::to_lower(g.name).find(q) != std::string::npos;
    std::vector<const PickerSpace*> matching;
    for (const PickerSpace& s : g.spaces)
      if (q.empty() || by_name || unicode_text::to_lower(s.name).find(q) != std::string::npos) matching.push_back(&s);
    if (!matching.empty()) out.emplace_back(&g, std::move(matching));
  }
  return out;
}

WhereLine where_line(const std::vector<PickerGroup>& groups, const std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  WhereLine w;
  for (const PickerGroup& g : groups) {
    for (std::size_t i = 0; i < g.spaces.size(); ++i) {
      if (g.spaces[i].id != id) continue;
      const PickerSpace* shown = &g.spaces[i];
      // Walks back from the found entry, itself included, to the nearest one of depth 0, which
      // relies on a space being listed after its parent. With depths 0, 1, 2 and a hit at index 2,
      // j runs 2, 1, 0 and index 0 is shown. If no entry of depth 0 precedes it, the found space
      // itself stays.
      for (std::size_t j = i + 1; j-- > 0;)
        if (g.spaces[j].depth == 0) {
          shown = &g.spaces[j];
          break;
        }
      if (groups.size() >= 2) w.group = &g;
      w.space = shown;
      w.text = shown->name;
      return w;
    }
  }
  // Reached only when no group lists the id, so group and space stay null in this result. The text
  // remains if the summaries lack the id too.
  w.text = "Removed space";
  for (const api::SpaceSummary& s : spaces)
    if (s.id == id) {
      w.text = s.kind == api::SpaceKind::Brain ? std::string("Documents") : s.name;
      break;
    }
  return w;
}

std::string conversation_title(const api::ConversationSummary& c) {
  if (c.tab && c.tab->label_source == api::LabelSource::Name) return c.tab->label;
  // Panes count from 0 in the record and from 1 in the title: tab 3 with pane 1 reads "Tab 3 › 2",
  // while pane 0 adds nothing.
  if (c.tab && c.tab->label_source == api::LabelSource::Number) {
    std::string t = "Tab " + std::to_string(c.tab->number);
    if (c.tab->pane != 0) t += " \u203a " + std::to_string(c.tab->pane + 1);
    return t;
  }
  return c.title;
}

// A given name wins over the number, and the tool's label is the last resort.
std::string shell_agent_title(const api::ShellAgent& a, std::string_view tool_label) {
  if (a.tab_name) return *a.tab_name;
  if (a.numbered) {
    std::string t = "Tab " + std::to_string(a.tab_number);
    if (a.pane != 0) t += " \u203a " + std::to_string(a.pane + 1);
    return t;
  }
  return std::string(tool_label);
}

std::optional<std::string> step_progress(const api::ConversationSummary& c) {
  if (c.steps.empty()) return std::nullopt;
  std::size_t done = 0;
  for (const auto& s : c.steps) done += s.done ? 1 : 0;
  return std::to_string(done) + "/" + std::to_string(c.steps.size());
}

bool steps_done_unseen(const api::ConversationSummary& c) {
  // The empty test is needed because all_of is true for an empty range, which would report a
  // conversation without steps as finished.
  if (c.steps.empty() || c.seen) return false;
  return std::all_of(c.steps.begin(), c.steps.end(), [](const api::ConversationStep& s) { return s.done; });
}

RequestWording request_wording(const std::vector<OpenPull>& open, bool studio) {
  if (studio) return {"update to review", "updates to review"};
  std::size_t gitlab = 0;
  for (const OpenPull& p : open) gitlab += forge::is_gitlab_url(p.pull->url) ? 1 : 0;
  // Zero is tested before the full count so that an empty list, where both hold, gets the pull
  // request words.
  if (gitlab == 0) return {"pull request", "pull requests"};
  if (gitlab == open.size()) return {"merge request", "merge requests"};
  return {"pull or merge request", "pull & merge requests"};
}

HomeLists home_lists(const std::vector<api::SpaceSummary>& spaces, const std::vector<api::ConversationSummary>& conversations,
                     const std::vector<api::ShellAgent>& shell_agents, const std::vector<api::PullRequestGroup>& pull_groups,
                     const std::vector<api::DocumentEntry>& documents) {
  HomeLists out;
  // Holds views of the ids in `spaces` for this call only. It filters conversations and shell
  // agents; pulls and documents are taken whatever their space.
  std::unordered_set<std::string_view> shown;
  for (const auto& s : spaces) shown.insert(s.id);
  // The sort is stable, so records with equal times keep their input order.
  auto newest_first = [](auto& list, auto key) {
    std::stable_sort(list.begin(), list.end(), [&](const auto* a, const auto* b) { return key(*a) > key(*b); });
  };
  std::vector<const api::ConversationSummary*> live;
  for (const auto& c : conversations)
    if (c.terminal_open && shown.count(c.space_id)) live.push_back(&c);
  // Sorting before the split leaves both the waiting and the working list newest first.
  newest_first(live, [](const api::ConversationSummary& c) { return c.last_activity_at; });
  std::unordered_set<std::string_view> busy;
  for (const auto* c : live) {
    if (c->activity == api::AgentActivity::Blocked) out.waiting.push_back(c);
    else if (c->activity == api::AgentActivity::Working) out.working.push_back(c);
    else continue;
    // Reached only for blocked or working conversations, so one with an open terminal but neither
    // state can still appear among the recent.
    busy.insert(c->id);
  }
  for (const auto& a : shell_agents) {
    if (!shown.count(a.space_id)) continue;
    if (a.activity == api::AgentActivity::Blocked) out.waiting_shell.push_back(&a);
    else if (a.activity == api::AgentActivity::Working) out.working_shell.push_back(&a);
  }
  for (const auto& c : conversations)
    if (shown.count(c.space_id) && !busy.count(c.id)) out.recent.push_back(&c);
  newest_first(out.recent, [](const api::ConversationSummary& c) { return c.last_activity_at; });
  // Cut only after sorting, so the newest six remain rather than the first six of the input.
  if (out.recent.size() > kRecentLimit) out.recent.resize(kRecentLimit);
  for (const auto& g : pull_groups)
    for (const auto& p : g.pull_requests)
      if (p.status == api::PullRequestStatus::Open || p.status == api::PullRequestStatus::Draft) out.pulls.push_back({&p, g.space_id});
  std::stable_sort(out.pulls.begin(), out.pulls.end(),
                   [](const OpenPull& a, const OpenPull& b) { return a.pull->updated_at > b.pull->updated_at; });
  for (const auto& d : documents)
    if (d.kind == api::DocumentKind::Document) out.documents.push_back(&d);
  newest_first(out.documents, [](const api::DocumentEntry& d) { return d.updated_at; });
  if (out.documents.size() > kRecentLimit) out.documents.resize(kRecentLimit);
  return out;
}

std::string summary(const HomeLists& lists, const RequestWording& wording) {
  std::vector<std::string> parts;
  if (lists.waiting_count() > 0) parts.push_back(std::to_string(lists.waiting_count()) + " waiting for you");
  if (lists.working_count() > 0) parts.push_back(std::to_string(lists.working_count()) + " working");
  if (!lists.pulls.empty())
    parts.push_back(std::to_string(lists.pulls.size()) + " open " +
                    std::string(lists.pulls.size() == 1 ? wording.singular : wording.plural));
  // Recent conversations and documents do not count here, so a page showing just those still gets
  // this sentence.
  if (parts.empty()) return "Nothing is waiting for you.";
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " \u00b7 " : "") + parts[i];
  return out;
}

std::string summary_line(const HomeLists& lists, const RequestWording& wording, std::string_view date) {
  if (lists.empty()) return std::string(date);
  if (date.empty()) return summary(lists, wording);
  return std::string(date) + " \u00b7 " + summary(lists, wording);
}

}  // namespace home
