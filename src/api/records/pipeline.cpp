/*
 * Reads the pipeline view of a workspace from JSON and supplies the texts its page shows. A
 * PipelineView holds items and batches; an item nests its issue and, where there is one, its pull
 * request. Stages are a closed enum with a fallback, while the states of batches and pull requests
 * stay plain strings, so a new word from the hub still reads. The label and state methods then
 * sort those values into what the page can name.
 */
#include "api/records/pipeline.h"

#include "api/records/read.h"

namespace api {

// Other is only the fallback and has no word of its own here, which is why wire_name has nothing
// to give for it.
JSON_TYPE(PipelineStage) {
  using S = PipelineStage;
  static const auto e = json::Enum<S>("PipelineStage", {{"working", S::Working},
                                                        {"ready", S::Ready},
                                                        {"batch", S::Batch},
                                                        {"main", S::Main},
                                                        {"released", S::Released}})
                            .other(S::Other);
  return e;
}
std::string_view wire_name(PipelineStage stage) { return records::enum_table<PipelineStage>().name_of(stage); }

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a stage is added. Other leaves the switch and takes the last return.
std::string_view stage_label(PipelineStage stage) {
  switch (stage) {
    case PipelineStage::Working: return "In work";
    case PipelineStage::Ready: return "Ready";
    case PipelineStage::Batch: return "In batch";
    case PipelineStage::Main: return "On main";
    case PipelineStage::Released: return "Released";
    case PipelineStage::Other: break;
  }
  return "Other";
}

JSON_TYPE(PipelineIssue) {
  using I = PipelineIssue;
  static const auto r = json::Record<I>("PipelineIssue")
                            .required("id", &I::id)
                            .required("identifier", &I::identifier)
                            .required("title", &I::title);
  return r;
}

// A pull request without "checks" still reads, and checks_label then says "no checks".
JSON_TYPE(PipelinePullRequest) {
  using P = PipelinePullRequest;
  static const auto r = json::Record<P>("PipelinePullRequest")
                            .required("number", &P::number)
                            .required("url", &P::url)
                            .required("state", &P::state)
                            .defaulted("isDraft", &P::is_draft)
                            .optional_default("checks", &P::checks);
  return r;
}

// Only the issue and its stage must be present. An item in early work can come without a branch,
// pull request, conversation or batch.
JSON_TYPE(PipelineItem) {
  using I = PipelineItem;
  static const auto r = json::Record<I>("PipelineItem")
                            .required("issue", &I::issue)
                            .required("stage", &I::stage)
                            .optional_default("waiting", &I::waiting)
                            .optional_default("branch", &I::branch)
                            .optional_default("pullRequest", &I::pull_request)
                            .optional_default("conversationId", &I::conversation_id)
                            .optional_default("batchId", &I::batch_id);
  return r;
}

// "state" must be present but may hold any text; is_in_batch_column and is_known_state interpret
// it later.
JSON_TYPE(IntegrationBatch) {
  using B = IntegrationBatch;
  static const auto r = json::Record<B>("IntegrationBatch")
                            .required("id", &B::id)
                            .defaulted("spaceId", &B::space_id)
                            .required("version", &B::version)
                            .required("branch", &B::branch)
                            .defaulted("prNumbers", &B::pr_numbers)
                            .optional("agentConversationId", &B::agent_conversation_id)
                            .optional("batchPr", &B::batch_pr)
                            .required("state", &B::state);
  return r;
}

// Neither list is required, so a view that lacks "batches" still gives its items.
JSON_TYPE(PipelineView) {
  using V = PipelineView;
  static const auto r =
      json::Record<V>("PipelineView").defaulted("items", &V::items).defaulted("batches", &V::batches);
  return r;
}

// An absent value and Pending are different answers: the first gives "no checks", the second
// leaves the switch and gives "checks running".
std::string_view PipelinePullRequest::checks_label() const {
  if (!checks) return "no checks";
  switch (*checks) {
    case ChecksState::Passing: return "checks ok";
    case ChecksState::Failing: return "checks failing";
    case ChecksState::Pending: break;
  }
  return "checks running";
}

// The comparison is exact and case-sensitive: "merging" counts, "Merging" does not.
bool IntegrationBatch::is_in_batch_column() const {
  return state == "integrating" || state == "merging" || state == "awaiting_test";
}

// Builds on is_in_batch_column, so a state added to the column becomes known as well. The reverse
// does not hold: "on_main" is known but has no card in the column.
bool IntegrationBatch::is_known_state() const {
  return is_in_batch_column() || state == "on_main" || state == "releasing" || state == "released" ||
         state == "rolled_back";
}

// These readers differ only in the record type, which selects the table above; a failed read comes
// back in the Result.
corvex::Result<PipelineIssue> PipelineIssue::from_json(std::string_view t) { return records::read_text<PipelineIssue>(t); }
corvex::Result<PipelinePullRequest> PipelinePullRequest::from_json(std::string_view t) { return records::read_text<PipelinePullRequest>(t); }
corvex::Result<PipelineItem> PipelineItem::from_json(std::string_view t) { return records::read_text<PipelineItem>(t); }
corvex::Result<IntegrationBatch> IntegrationBatch::from_json(std::string_view t) { return records::read_text<IntegrationBatch>(t); }
corvex::Result<PipelineView> PipelineView::from_json(std::string_view t) { return records::read_text<PipelineView>(t); }

}  // namespace api
