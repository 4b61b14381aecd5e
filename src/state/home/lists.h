#pragma once
// What the home page shows, decided without drawing: which agents wait or work, the recent
// conversations, open pull requests and documents, the forge wording and the summary line; the
// grouped space list of the space picker with its filter and the composer's target; the where line
// of a row and the titles of agents.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/document.h"
#include "api/records/heavy.h"
#include "api/records/icon.h"
#include "api/records/pull_request.h"
#include "api/records/space.h"

namespace api {
struct Image;
}

namespace home {

// One space as the picker and the where lines show it.
struct PickerSpace {
  std::string id;
  std::string name;
  std::optional<std::string> detail;
  std::uint32_t depth = 0;
  std::shared_ptr<const api::Image> image;
  std::uint8_t kind = 1;  // 0 brain, 1 space, else branch
};
struct PickerGroup {
  std::string name;
  std::vector<PickerSpace> spaces;
  std::optional<api::IconAppearance> appearance;
};

// The icon of a picker kind: "brain", "space" or "branch".
std::string_view space_kind_icon(std::uint8_t kind);

// The composer's target: the chosen space while some group lists it, else the first space of the
// first group, else none.
std::optional<std::string> target_space(const std::optional<std::string>& target, const std::vector<PickerGroup>& groups);
// The space of that id with its group, searched through the groups in order.
std::optional<std::pair<const PickerGroup*, const PickerSpace*>> find_picker_space(const std::vector<PickerGroup>& groups,
                                                                                 std::string_view id);
// The picker's list for a query: groups whose name holds it list all their spaces, other groups
// the spaces whose name holds it (both lower-cased, query trimmed); groups without a match left out.
std::vector<std::pair<const PickerGroup*, std::vector<const PickerSpace*>>> picker_groups(const std::vector<PickerGroup>& groups,
                                                                                        std::string_view query);

// What the where line of a space id shows.
struct WhereLine {
  const PickerGroup* group = nullptr;  // shown only with two or more groups
  const PickerSpace* space = nullptr;  // the top-level space of the found entry
  std::string text;                    // without an entry: the space's name, "Documents" or "Removed space"
};
WhereLine where_line(const std::vector<PickerGroup>& groups, const std::vector<api::SpaceSummary>& spaces, std::string_view id);

std::string conversation_title(const api::ConversationSummary& c);  // "" falls back to "New conversation" at the row
std::string shell_agent_title(const api::ShellAgent& a, std::string_view tool_label);
// "2/5" of a conversation's steps; none without steps.
std::optional<std::string> step_progress(const api::ConversationSummary& c);
// Every step done and the user has not looked yet.
bool steps_done_unseen(const api::ConversationSummary& c);

// The nouns of pull requests by their forges, or the studio's words.
struct RequestWording {
  std::string_view singular, plural;
};
struct OpenPull {
  const api::PullRequestSummary* pull;
  std::string space_id;
};
RequestWording request_wording(const std::vector<OpenPull>& open, bool studio);

// The sections' lists, computed once per render from the page's records.
struct HomeLists {
  std::vector<const api::ConversationSummary*> waiting, working, recent;
  std::vector<const api::ShellAgent*> waiting_shell, working_shell;
  std::vector<OpenPull> pulls;  // every open one; the section shows 6
  std::vector<const api::DocumentEntry*> documents;
  std::size_t waiting_count() const { return waiting.size() + waiting_shell.size(); }
  std::size_t working_count() const { return working.size() + working_shell.size(); }
  bool empty() const {
    return waiting_count() == 0 && working_count() == 0 && recent.empty() && pulls.empty() && documents.empty();
  }
};
inline constexpr std::size_t kRecentLimit = 6;
HomeLists home_lists(const std::vector<api::SpaceSummary>& spaces, const std::vector<api::ConversationSummary>& conversations,
                     const std::vector<api::ShellAgent>& shell_agents, const std::vector<api::PullRequestGroup>& pull_groups,
                     const std::vector<api::DocumentEntry>& documents);

// "2 waiting for you · 1 working · 1 open merge request", or "Nothing is waiting for you.".
std::string summary(const HomeLists& lists, const RequestWording& wording);
// The line under the greeting: the date alone on an empty page, else the date and the summary.
std::string summary_line(const HomeLists& lists, const RequestWording& wording, std::string_view date);

}  // namespace home
