/*
 * Provides match_variant, which turns a word into a value of a chosen enumeration by passing it to
 * records::match_wire, for a fixed set of enumerations. The template body lives here and not in
 * the header, so other source files can link only against the types instantiated below.
 */
#include "api/records/variant.h"

#include "api/records/checks.h"
#include "api/records/diff.h"
#include "api/records/graph.h"
#include "api/records/job_log.h"
#include "api/records/pipeline.h"
#include "api/records/pull_request.h"
#include "api/records/pull_request_parts.h"
#include "api/records/read.h"
#include "api/records/review.h"
#include "api/records/runners.h"
#include "api/records/writing_settings.h"

namespace api {

template <typename E>
corvex::Result<E> match_variant(std::string_view text) {
  return records::match_wire<E>(text);
}

// To support another enumeration, include the header that defines it and add a line here;
// otherwise callers compile but fail to link. E is deduced from the return type in these lines,
// but a caller has to name it, as in match_variant<Forge>(text).
template corvex::Result<PullRequestStatus> match_variant(std::string_view);
template corvex::Result<ReviewDecision> match_variant(std::string_view);
template corvex::Result<ChecksState> match_variant(std::string_view);
template corvex::Result<Forge> match_variant(std::string_view);
template corvex::Result<ReviewVerdict> match_variant(std::string_view);
template corvex::Result<FileChangeStatus> match_variant(std::string_view);
template corvex::Result<DiffLineKind> match_variant(std::string_view);
template corvex::Result<FilePreviewKind> match_variant(std::string_view);
template corvex::Result<ThreadSide> match_variant(std::string_view);
template corvex::Result<CheckRunState> match_variant(std::string_view);
template corvex::Result<CheckLogLineKind> match_variant(std::string_view);
template corvex::Result<PipelineStage> match_variant(std::string_view);
template corvex::Result<RunnerState> match_variant(std::string_view);
template corvex::Result<WorkspaceGraphNodeKind> match_variant(std::string_view);
template corvex::Result<WorkspaceGraphEdgeKind> match_variant(std::string_view);
template corvex::Result<WritingProvider> match_variant(std::string_view);
template corvex::Result<WritingBilling> match_variant(std::string_view);

}  // namespace api
