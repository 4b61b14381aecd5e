/*
 * Reads three small records about how a conversation is getting on: its steps, its end and the
 * pull request it opened, each through its own table and the shared text reader.
 */
#include "api/records/progress.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// Only "done" must be present; a step that does not say it is current counts as not current.
JSON_TYPE(ConversationStep) {
  static const auto r = json::Record<ConversationStep>("ConversationStep")
                            .defaulted("text", &ConversationStep::text)
                            .required("done", &ConversationStep::done)
                            .defaulted("current", &ConversationStep::current, false);
  return r;
}

// The time of the end is required, but the exit code is not, so an end without a code still reads.
JSON_TYPE(ConversationEnded) {
  static const auto r = json::Record<ConversationEnded>("ConversationEnded")
                            .required("at", &ConversationEnded::at)
                            .optional_default("exitCode", &ConversationEnded::exit_code);
  return r;
}

// Both keys are required: a url without its number is not accepted.
JSON_TYPE(OpenedPullRequest) {
  static const auto r = json::Record<OpenedPullRequest>("OpenedPullRequest")
                            .required("url", &OpenedPullRequest::url)
                            .required("number", &OpenedPullRequest::number);
  return r;
}

corvex::Result<ConversationStep> ConversationStep::from_json(std::string_view text) {
  return records::read_text<ConversationStep>(text);
}
corvex::Result<ConversationEnded> ConversationEnded::from_json(std::string_view text) {
  return records::read_text<ConversationEnded>(text);
}
corvex::Result<OpenedPullRequest> OpenedPullRequest::from_json(std::string_view text) {
  return records::read_text<OpenedPullRequest>(text);
}

}  // namespace api
