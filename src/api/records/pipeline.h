#pragma once
// The delivery pipeline of a workspace: issues on their way from work to release, and the
// integration batches that take ready pull requests to the main branch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// Where an issue stands. Every stage this client does not know reads as Other.
enum class PipelineStage { Working, Ready, Batch, Main, Released, Other };
JSON_TYPE(PipelineStage);
std::string_view wire_name(PipelineStage stage);  // empty for Other
// "In work", "Ready", "In batch", "On main", "Released", "Other".
std::string_view stage_label(PipelineStage stage);

struct PipelineIssue {
  std::string id;          // the id the integration call sends
  std::string identifier;  // as people read it
  std::string title;

  static corvex::Result<PipelineIssue> from_json(std::string_view text);
  bool operator==(const PipelineIssue&) const = default;
};
JSON_TYPE(PipelineIssue);

struct PipelinePullRequest {
  std::uint32_t number = 0;
  std::string url;
  std::string state;  // free text
  bool is_draft = false;
  std::optional<ChecksState> checks;  // none: it has no checks

  // "no checks", "checks ok", "checks failing" or "checks running".
  std::string_view checks_label() const;

  static corvex::Result<PipelinePullRequest> from_json(std::string_view text);
  bool operator==(const PipelinePullRequest&) const = default;
};
JSON_TYPE(PipelinePullRequest);

struct PipelineItem {
  PipelineIssue issue;
  PipelineStage stage = PipelineStage::Other;
  std::optional<std::string> waiting;  // shown after "Waiting: "
  std::optional<std::string> branch;
  std::optional<PipelinePullRequest> pull_request;
  std::optional<std::string> conversation_id;
  std::optional<std::string> batch_id;

  static corvex::Result<PipelineItem> from_json(std::string_view text);
  bool operator==(const PipelineItem&) const = default;
};
JSON_TYPE(PipelineItem);

struct IntegrationBatch {
  std::string id;
  std::string space_id;
  std::string version;
  std::string branch;
  std::vector<std::uint32_t> pr_numbers;
  std::optional<std::string> agent_conversation_id;  // the integrator agent's conversation
  std::optional<std::uint32_t> batch_pr;
  std::string state;  // free text; see is_in_batch_column and is_known_state

  // "integrating", "merging" and "awaiting_test" show as cards in the batch column.
  bool is_in_batch_column() const;
  // The states this client names; the page labels any other "Unknown".
  bool is_known_state() const;

  static corvex::Result<IntegrationBatch> from_json(std::string_view text);
  bool operator==(const IntegrationBatch&) const = default;
};
JSON_TYPE(IntegrationBatch);

struct PipelineView {
  std::vector<PipelineItem> items;
  std::vector<IntegrationBatch> batches;

  static corvex::Result<PipelineView> from_json(std::string_view text);
  bool operator==(const PipelineView&) const = default;
};
JSON_TYPE(PipelineView);

}  // namespace api
