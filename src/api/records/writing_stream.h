#pragma once
// The writing assistant's request body and the events of its streamed answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/writing_settings.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct WritingRequest {
  std::string action;
  std::string prompt;
  std::string selection;
  std::string context;

  // Compact JSON with the four keys in order, every one a string.
  std::string serialize() const;
};

// One action the assistant offers: the word sent as `action` and the label it is offered under.
struct WritingAction {
  std::string_view word;
  std::string_view label;
};

// A selection counts only when it holds a character that is not white space.
bool writing_selection_counts(std::string_view selection);
// The actions offered: the eleven selection actions when the selection counts, else "continue".
std::vector<WritingAction> writing_actions(std::string_view selection);
// The action Enter sends: "improve" for a selection that counts; else "draft" with an instruction
// and "continue" without one. `prompt` is the field's text as typed.
std::string_view writing_enter_action(std::string_view selection, std::string_view prompt);
// The request an action sends: the instruction trimmed, the selection as it stands.
WritingRequest writing_request(std::string_view action, std::string_view prompt, std::string_view selection,
                               std::string context);

struct WritingStart {
  WritingProvider provider = WritingProvider::Agent;
  std::string model;
  bool local = false;
  std::optional<WritingBilling> billing;
  bool operator==(const WritingStart&) const = default;
};
JSON_TYPE(WritingStart);

struct WritingText {
  std::string text;
  bool operator==(const WritingText&) const = default;
};
JSON_TYPE(WritingText);

struct WritingDone {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  double cost_usd = 0.0;
  double spent_usd = 0.0;
  std::optional<WritingBilling> billing;
  bool operator==(const WritingDone&) const = default;
};
JSON_TYPE(WritingDone);

struct WritingError {
  std::string message;
  bool operator==(const WritingError&) const = default;
};
JSON_TYPE(WritingError);

struct WritingEvent : std::variant<WritingStart, WritingText, WritingDone, WritingError> {
  using variant::variant;

  // One event, with nothing after it but white space.
  static corvex::Result<WritingEvent> from_json(std::string_view text);
  // The member a "type" word names, by its position, or the unknown-variant failure.
  static corvex::Result<std::size_t> match_variant(std::string_view tag);
};
JSON_TYPE(WritingEvent);

// A cost as its billing labels it: "US$ 0.0123" (four decimals under a dollar, two from there),
// "subscription", or "free, local". A cost that is not a number shows two decimals.
std::string billing_label(WritingBilling billing, double cost_usd);

// How a finished answer is labelled: billing_label of its billing; without a billing in the done
// event, a local answer counts as local and any other as billed per request.
std::string writing_cost_label(const WritingDone& done, bool local);

// The answer of one request as its events and the call's end make it.
class WritingAnswer {
 public:
  enum class Phase { Streaming, Finished, Failed };

  // Request `number` of an editor (one more per request); `local_guess` is whether the loaded
  // status routes writes to "ollama".
  WritingAnswer(std::uint64_t number, bool local_guess) : number_(number), local_(local_guess) {}

  // Applies one event of request `number`; events of any other request are dropped. Only an error
  // event changes an answer that is no longer streaming.
  void apply(std::uint64_t number, const WritingEvent& event);
  // The call returned: a failed call fails the request unless an error event already did;
  // otherwise an answer still streaming is finished, without closing figures.
  void end(std::uint64_t number, const corvex::Result<void>& call);

  std::uint64_t number() const { return number_; }

  Phase phase() const { return phase_; }
  const std::string& text() const { return text_; }
  const std::string& model() const { return model_; }
  bool local() const { return local_; }
  // Why the request failed; empty unless it did.
  const std::string& error() const { return error_; }
  // The closing figures of a done event, if one finished the answer.
  const std::optional<WritingDone>& done() const { return done_; }
  // The billing label of an answer that a done event finished; empty otherwise.
  std::string cost_label() const;
  // The text to show for a finished answer: "(The model wrote nothing.)" when it is only white space.
  std::string shown_text() const;

 private:
  std::uint64_t number_ = 0;
  Phase phase_ = Phase::Streaming;
  bool error_event_ = false;
  std::string text_;
  std::string model_;
  bool local_ = false;
  std::string error_;
  std::optional<WritingDone> done_;
};

}  // namespace api
