#pragma once
// The summary of one agent conversation, as the conversation listings give it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/work_deps.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

enum class AttentionKind { Permission, Question };
JSON_TYPE(AttentionKind);

struct PendingRequest {
  std::string id;
  std::string kind;  // "permission" is a permission request; any other word is kept
  std::string summary;

  bool is_permission() const { return kind == "permission"; }

  static corvex::Result<PendingRequest> from_json(std::string_view text);
  // null gives none; anything else is read as a request.
  static corvex::Result<std::optional<PendingRequest>> from_json_optional(std::string_view text);
  bool operator==(const PendingRequest&) const = default;
};
JSON_TYPE(PendingRequest);

struct ConversationTab {
  std::string id;
  std::uint32_t number = 0;
  std::string label;
  LabelSource label_source{};
  std::uint32_t pane = 0;  // the pane of the tab that shows the conversation, by number

  static corvex::Result<ConversationTab> from_json(std::string_view text);
  // null gives none; anything else is read as a tab.
  static corvex::Result<std::optional<ConversationTab>> from_json_optional(std::string_view text);

  bool operator==(const ConversationTab&) const = default;
};
JSON_TYPE(ConversationTab);

// The fields every push of the agent listings reads come first, together: with tens of thousands
// of records those reads come from memory, a few lines a record instead of most of its thirteen.
struct ConversationSummary {
  std::string id;
  std::string seat;
  std::string space_id;
  std::string title;
  AgentActivity activity{};
  bool terminal_open = false;
  bool archived = false;
  std::int64_t last_activity_at = 0;  // milliseconds since the epoch
  std::optional<std::string> last_action;
  std::optional<std::string> summary;
  std::optional<ConversationTab> tab;

  std::string agent_session_id;
  ConversationMode mode{};
  std::optional<std::string> permission_mode;
  std::vector<std::string> summary_paragraphs;
  std::optional<AttentionKind> attention;
  std::vector<ConversationStep> steps;
  std::optional<std::string> last_command;
  std::vector<std::string> written_paths;
  std::vector<std::string> writing;
  std::optional<double> context_percent;
  std::vector<OpenedPullRequest> pull_requests;
  bool seen = false;
  std::optional<ConversationEnded> ended;
  std::optional<std::int64_t> lost_at;
  std::optional<std::int64_t> finished_at;
  std::optional<AgentWaiting> waiting;
  std::optional<PendingRequest> pending_request;

  static corvex::Result<ConversationSummary> from_json(std::string_view text);
  // The answer of GET /api/conversations (with or without archived ones).
  static corvex::Result<std::vector<ConversationSummary>> list_from_json(std::string_view text);
  // Position 0 to 27 in the order of the hub's fields, or none for a key the record does not know.
  static std::optional<std::size_t> field_index(std::string_view key);
  bool operator==(const ConversationSummary&) const = default;
};
JSON_TYPE(ConversationSummary);

}  // namespace api
