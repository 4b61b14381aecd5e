// Fuzzes every reader of hub records: any JSON text, read as any record from text and from a
// parsed value, gives the record or a failure text, never a crash or a stall; a record read
// can be written back.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "json/json.h"
#include "json/value.h"
#include "api/records/agent_context.h"
#include "api/records/agent_options.h"
#include "api/records/attachment.h"
#include "api/records/branch.h"
#include "api/records/chat.h"
#include "api/records/chat_event.h"
#include "api/records/chat_part.h"
#include "api/records/checks.h"
#include "api/records/codebase.h"
#include "api/records/conversation.h"
#include "api/records/creator.h"
#include "api/records/dashboard.h"
#include "api/records/diff.h"
#include "api/records/discovery.h"
#include "api/records/document.h"
#include "api/records/file_source.h"
#include "api/records/graph.h"
#include "api/records/heavy.h"
#include "api/records/host.h"
#include "api/records/icon.h"
#include "api/records/import.h"
#include "api/records/inbox.h"
#include "api/records/issue.h"
#include "api/records/issue_comment.h"
#include "api/records/issue_detail.h"
#include "api/records/issue_label.h"
#include "api/records/issue_link.h"
#include "api/records/job_log.h"
#include "api/records/library.h"
#include "api/records/listing.h"
#include "api/records/mentionable.h"
#include "api/records/optimization.h"
#include "api/records/pane.h"
#include "api/records/pane_layout.h"
#include "api/records/pipeline.h"
#include "api/records/preferences.h"
#include "api/records/progress.h"
#include "api/records/provider.h"
#include "api/records/pull_request.h"
#include "api/records/pull_request_parts.h"
#include "api/records/pull_request_set.h"
#include "api/records/pull_request_view.h"
#include "api/records/release.h"
#include "api/records/review.h"
#include "api/records/runner_jobs.h"
#include "api/records/runners.h"
#include "api/records/running.h"
#include "api/records/setup.h"
#include "api/records/space.h"
#include "api/records/tab.h"
#include "api/records/terminal.h"
#include "api/records/update.h"
#include "api/records/vault.h"
#include "api/records/writing_agent.h"
#include "api/records/writing_settings.h"
#include "api/records/writing_status.h"
#include "api/records/writing_stream.h"

namespace {

// Each instantiation has the same plain signature, which is what lets functions for unrelated
// record types share one table of pointers. T must have a static from_json that takes text and
// returns a result with an error message on failure; to_json and from_value are optional and
// looked up at compile time. A null value means the text did not parse, and then only the text
// reader runs. Nothing is returned: a broken rule ends the process through a trap, which the
// fuzzer reports together with the input.
template <typename T>
void read_as(std::string_view text, const json::Value* value) {
  // The raw text is passed on even when it is not valid JSON, so the reader meets malformed text
  // as well as well-formed values of the wrong shape.
  auto a = T::from_json(text);
  // Refusing the input is a normal outcome, but a refusal must say something: an empty message
  // counts as a failure here. The result is tested first, because an error is there to read only
  // when no record came back.
  if (!a && a.error().message.empty()) __builtin_trap();
  // In a template the untaken branch of if constexpr is not instantiated, so a record without
  // to_json still compiles. The other side of this is that a to_json whose signature stops fitting
  // makes the condition false, and the writing step drops out without any build error.
  if constexpr (requires(const T& t, json::Writer& w) { t.to_json(w); }) {
    // After a refusal there is no record to write, and dereferencing the result below would be
    // invalid.
    if (a) {
      json::Writer w;
      // The written text is thrown away. This step shows that any record the reader accepts can be
      // written without a crash; it does not compare the output with the input or read it back.
      a->to_json(w);
    }
  }
  // The same compile-time test as for to_json: a record that can only be read from text skips this
  // part.
  if constexpr (requires(const json::Value& v) { T::from_value(v); }) {
    // Null when the caller could not parse the text, in which case there is no value to read from.
    if (value) {
      // This result is not compared with the one from text, so a record type whose two readers
      // disagree about an input does not trap here.
      auto b = T::from_value(*value);
      if (!b && b.error().message.empty()) __builtin_trap();
    }
  }
}

}  // namespace

using Reader = void (*)(std::string_view, const json::Value*);

// The first byte picks the record, so that each input is read once and the fuzzer can learn
// every reader's shape on its own.
constexpr Reader kReaders[] = {
    &read_as<api::Account>,
    &read_as<api::ModelInfo>,
    &read_as<api::LaunchChoice>,
    &read_as<api::ContextUsage>,
    &read_as<api::LimitWindow>,
    &read_as<api::Limits>,
    &read_as<api::AgentTokens>,
    &read_as<api::AgentContext>,
    &read_as<api::ChatPermissionModeOption>,
    &read_as<api::SeatAccount>,
    &read_as<api::AgentOptionsCatalog>,
    &read_as<api::DocumentAttachment>,
    &read_as<api::LocalBranch>,
    &read_as<api::RemoteBranches>,
    &read_as<api::BranchListing>,
    &read_as<api::ChatUsage>,
    &read_as<api::ChatMessage>,
    &read_as<api::ChatHistory>,
    &read_as<api::ConversationPage>,
    &read_as<api::ChatLiveEvent>,
    &read_as<api::ChatPart>,
    &read_as<api::PullRequestCheck>,
    &read_as<api::CheckStep>,
    &read_as<api::CheckJob>,
    &read_as<api::CheckWorkflowRun>,
    &read_as<api::ChecksView>,
    &read_as<api::CodebaseListing>,
    &read_as<api::CodebaseFiles>,
    &read_as<api::CodebaseFile>,
    &read_as<api::PendingRequest>,
    &read_as<api::ConversationTab>,
    &read_as<api::ConversationSummary>,
    &read_as<api::Creator>,
    &read_as<api::Dashboard>,
    &read_as<api::PullRequestFileEntry>,
    &read_as<api::PullRequestFileList>,
    &read_as<api::DiffToken>,
    &read_as<api::DiffLine>,
    &read_as<api::DiffHunk>,
    &read_as<api::PullRequestDiffLines>,
    &read_as<api::FilePreview>,
    &read_as<api::DiscoveryConfig>,
    &read_as<api::DiscoveryListing>,
    &read_as<api::DocumentLink>,
    &read_as<api::DocumentEntry>,
    &read_as<api::DocumentDetail>,
    &read_as<api::DocumentBacklinks>,
    &read_as<api::FileSource>,
    &read_as<api::WorkspaceGraphNode>,
    &read_as<api::WorkspaceGraphEdge>,
    &read_as<api::WorkspaceGraph>,
    &read_as<api::HeavyCommand>,
    &read_as<api::HeavyQueue>,
    &read_as<api::ShellAgent>,
    &read_as<api::HubHost>,
    &read_as<api::Claimed>,
    &read_as<api::PairingOffer>,
    &read_as<api::HostConnectionReport>,
    &read_as<api::IconShape>,
    &read_as<api::IconCustom>,
    &read_as<api::IconAppearance>,
    &read_as<api::ImportSource>,
    &read_as<api::ImportTool>,
    &read_as<api::ImportableProject>,
    &read_as<api::ImportOutcome>,
    &read_as<api::ImportResult>,
    &read_as<api::SetupImports>,
    &read_as<api::InboxSender>,
    &read_as<api::InboxMessage>,
    &read_as<api::InboxEntry>,
    &read_as<api::IssueEntry>,
    &read_as<api::IssueSearchHit>,
    &read_as<api::IssueComment>,
    &read_as<api::IssueActivity>,
    &read_as<api::IssueDetail>,
    &read_as<api::IssueLabel>,
    &read_as<api::IssueLink>,
    &read_as<api::CheckLogSpan>,
    &read_as<api::CheckLogLine>,
    &read_as<api::CheckLogStep>,
    &read_as<api::CheckJobLog>,
    &read_as<api::LibraryItem>,
    &read_as<api::LibraryView>,
    &read_as<api::WorkspaceSummary>,
    &read_as<api::GroupListing>,
    &read_as<api::SpaceListing>,
    &read_as<api::Located>,
    &read_as<api::Mentionable>,
    &read_as<api::AgentMemoryStatus>,
    &read_as<api::RtkStats>,
    &read_as<api::RtkStatus>,
    &read_as<api::CavemanSource>,
    &read_as<api::CavemanStatus>,
    &read_as<api::AgentOptimizationsStatus>,
    &read_as<api::LaunchOptimizations>,
    &read_as<api::PaneFileRef>,
    &read_as<api::AgentWaiting>,
    &read_as<api::PaneSummary>,
    &read_as<api::PaneLayout>,
    &read_as<api::PipelineIssue>,
    &read_as<api::PipelinePullRequest>,
    &read_as<api::PipelineItem>,
    &read_as<api::IntegrationBatch>,
    &read_as<api::PipelineView>,
    &read_as<api::Preferences>,
    &read_as<api::ConversationStep>,
    &read_as<api::ConversationEnded>,
    &read_as<api::OpenedPullRequest>,
    &read_as<api::ProviderStatus>,
    &read_as<api::PullRequestSummary>,
    &read_as<api::PullRequestGroup>,
    &read_as<api::PullRequestCheckout>,
    &read_as<api::CheckCounts>,
    &read_as<api::FailingCheck>,
    &read_as<api::PullRequestReview>,
    &read_as<api::PullRequestSetEntry>,
    &read_as<api::PullRequestSetRepository>,
    &read_as<api::PullRequestSet>,
    &read_as<api::BranchPullRequest>,
    &read_as<api::ForgeUser>,
    &read_as<api::PullRequestChecks>,
    &read_as<api::PullRequestTimelineEntry>,
    &read_as<api::PullRequestView>,
    &read_as<api::ChangelogSummary>,
    &read_as<api::LatestRelease>,
    &read_as<api::RunningRelease>,
    &read_as<api::ReleaseChange>,
    &read_as<api::ThreadComment>,
    &read_as<api::PullRequestThread>,
    &read_as<api::CommitPerson>,
    &read_as<api::PullRequestCommitEntry>,
    &read_as<api::RunnerJob>,
    &read_as<api::RunnerLimits>,
    &read_as<api::RunnerSummary>,
    &read_as<api::RunnerDocker>,
    &read_as<api::RunnerHostStatus>,
    &read_as<api::RunnerHostRef>,
    &read_as<api::RunnerHostSummary>,
    &read_as<api::RunnersGh>,
    &read_as<api::RunnersOverview>,
    &read_as<api::RunningListing>,
    &read_as<api::SetupStatus>,
    &read_as<api::FolderSuggestion>,
    &read_as<api::MachineCapacity>,
    &read_as<api::SpaceSummary>,
    &read_as<api::TabSummary>,
    &read_as<api::TabTarget>,
    &read_as<api::FreeTerminal>,
    &read_as<api::SelfUpdateProgress>,
    &read_as<api::SelfUpdate>,
    &read_as<api::UpdateStatus>,
    &read_as<api::VaultEntry>,
    &read_as<api::VaultDocument>,
    &read_as<api::WritingAgentTool>,
    &read_as<api::WritingAgent>,
    &read_as<api::WritingUsageEntry>,
    &read_as<api::WritingUsage>,
    &read_as<api::WritingSettings>,
    &read_as<api::WritingKey>,
    &read_as<api::WritingStatus>,
    &read_as<api::WritingEvent>,
};

// An input is one selector byte followed by the JSON text. For example, the byte 2 followed by {}
// selects the third entry of the table, LaunchChoice, and reads {} as that record. No state is
// kept here between calls, so a failing input can be replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no selector to read, and size - 1 below would wrap round to a
  // huge length.
  if (size == 0) return 0;
  // The view borrows the fuzzer's buffer, which has no terminating NUL, so readers must go by its
  // length. An input of one byte gives an empty text, which is still handed to the chosen reader.
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Parsed once here and kept in a local, because the reader receives a pointer into it that must
  // stay valid for the whole call.
  auto parsed = json::parse(text);
  // The modulo keeps every byte value inside the table. One byte can tell at most 256 entries
  // apart, so any beyond that would never be chosen. Adding, removing or reordering entries
  // changes which record a saved input is read as.
  kReaders[data[0] % std::size(kReaders)](text, parsed ? &*parsed : nullptr);
  // Refused inputs return 0 too, which lets libFuzzer keep them in its corpus when they reach new
  // code.
  return 0;
}
