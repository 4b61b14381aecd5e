/*
 * Builds the request for the writing assistant, reads the events of its streamed answer, and folds
 * them into one WritingAnswer. The selection and prompt decide which actions are offered and which
 * one Enter sends; writing_request then gathers the fields and serialize writes the body. Coming
 * back, each event is picked by its "type" word and given to apply, and end closes the answer when
 * the call returns. Both take the request number, so late news of an earlier request cannot touch
 * the current answer.
 */
#include "api/records/writing_stream.h"

#include <cstdio>
#include <type_traits>

#include "api/records/read.h"
#include "json/record.h"

namespace api {
namespace {

// Inside an event, a provider or billing may also come as a one-key object whose value is an
// empty object (how the hub's buffered unions carry a unit value).
template <typename E>
bool read_event_word(json::Input& in, E& out) {
  // Accepts {"anthropic": {}} as well as "anthropic". The size is tested before front() is taken,
  // and an object of any other shape goes on to the plain reader below.
  if (const json::Value* v = in.node(); v && v->is_object() && v->size() == 1) {
    const json::Member& m = v->as_object().front();
    if (m.value.is_object() && m.value.size() == 0) {
      // The key is wrapped as a string value and read by the enumeration's own reader, so both
      // forms accept the same words. `word` is passed by address and has to live until that read
      // is done.
      json::Value word(m.key);
      json::Input as_word(in.context(), in.road(), &word);
      return json::Codec<E>::read(as_word, out);
    }
  }
  return json::Codec<E>::read(in, out);
}

template <typename E>
bool read_event_optional_word(json::Input& in, std::optional<E>& out) {
  // End means there is no value and still counts as success; Fail passes the failure on; Item
  // leaves the switch to read the word.
  switch (in.option()) {
    case json::Input::Step::End: out.reset(); return true;
    case json::Input::Step::Fail: return false;
    case json::Input::Step::Item: break;
  }
  // The word is read in place, so after a failed read `out` holds a default value and must not be
  // used.
  out.emplace();
  return read_event_word(in, *out);
}

}  // namespace

JSON_TYPE(WritingStart) {
  using S = WritingStart;
  // Provider and billing go through the custom readers because they may come in the one-key object
  // form; the other fields have a single form.
  static const auto r = json::Record<S>::variant("WritingEvent::Start")
                            .custom("provider", &S::provider, json::Presence::Required,
                                    &read_event_word<WritingProvider>)
                            .required("model", &S::model)
                            .defaulted("local", &S::local)
                            .custom("billing", &S::billing, json::Presence::OptionalDefault,
                                    &read_event_optional_word<WritingBilling>);
  return r;
}

JSON_TYPE(WritingText) {
  static const auto r = json::Record<WritingText>::variant("WritingEvent::Text").required("text", &WritingText::text);
  return r;
}

JSON_TYPE(WritingDone) {
  using D = WritingDone;
  // No field is required, so a bare done event reads with zero figures and no billing.
  static const auto r = json::Record<D>::variant("WritingEvent::Done")
                            .defaulted("inputTokens", &D::input_tokens)
                            .defaulted("outputTokens", &D::output_tokens)
                            .defaulted("costUsd", &D::cost_usd)
                            .defaulted("spentUsd", &D::spent_usd)
                            .custom("billing", &D::billing, json::Presence::OptionalDefault,
                                    &read_event_optional_word<WritingBilling>);
  return r;
}

JSON_TYPE(WritingError) {
  static const auto r =
      json::Record<WritingError>::variant("WritingEvent::Error").required("message", &WritingError::message);
  return r;
}

JSON_TYPE(WritingEvent) {
  static const auto u = json::Union<WritingEvent>("WritingEvent", "type")
                            .variant<WritingStart>("start")
                            .variant<WritingText>("text")
                            .variant<WritingDone>("done")
                            .variant<WritingError>("error");
  return u;
}

corvex::Result<WritingEvent> WritingEvent::from_json(std::string_view text) { return records::read_text<WritingEvent>(text); }

namespace {
// In the order of WritingEvent's alternatives, since match_variant returns the position: "done"
// gives 2, the index of WritingDone. The same words stand in the union's table above.
constexpr std::string_view kEventTags[] = {"start", "text", "done", "error"};

// The views point at string literals, so copies of these rows stay valid for the whole run.
constexpr WritingAction kSelectionActions[] = {
    {"improve", "Improve"},   {"fix", "Fix grammar"},      {"shorten", "Shorten"},     {"expand", "Expand"},
    {"formal", "Formal"},     {"friendly", "Friendly"},    {"list", "To list"},        {"table", "To table"},
    {"checklist", "To checklist"}, {"translate", "Translate"}, {"summarize", "Summarize"},
};

// ASCII white space only: a no-break space in UTF-8 counts as text.
constexpr std::string_view kSpace = " \t\r\n\f\v";

// Returns a view into `s`, so it lives no longer than the caller's text. For "  hi " start is 2
// and the last kept position 3, which gives a length of 2.
std::string_view trimmed(std::string_view s) {
  auto start = s.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(kSpace) - start + 1);
}
}  // namespace

corvex::Result<std::size_t> WritingEvent::match_variant(std::string_view tag) {
  if (auto i = records::key_index(kEventTags, tag)) return *i;
  return records::unknown_variant(tag, kEventTags);
}

bool writing_selection_counts(std::string_view selection) {
  return selection.find_first_not_of(kSpace) != std::string_view::npos;
}

std::vector<WritingAction> writing_actions(std::string_view selection) {
  if (!writing_selection_counts(selection)) return {{"continue", "Continue writing"}};
  return {std::begin(kSelectionActions), std::end(kSelectionActions)};
}

std::string_view writing_enter_action(std::string_view selection, std::string_view prompt) {
  if (writing_selection_counts(selection)) return "improve";
  // The trimmed prompt is tested, so one of blanks alone continues the text rather than drafting
  // from nothing.
  return trimmed(prompt).empty() ? "continue" : "draft";
}

WritingRequest writing_request(std::string_view action, std::string_view prompt, std::string_view selection,
                               std::string context) {
  // The views are copied into strings here, so the request does not depend on the editor's
  // buffers.
  return WritingRequest{std::string(action), std::string(trimmed(prompt)), std::string(selection), std::move(context)};
}

std::string WritingRequest::serialize() const {
  json::Writer w(json::Writer::Style::Compact, action.size() + prompt.size() + selection.size() + context.size() + 64);
  w.begin_object()
      .member("action", action)
      .member("prompt", prompt)
      .member("selection", selection)
      .member("context", context)
      .end_object();
  return w.take();
}

std::string billing_label(WritingBilling billing, double cost_usd) {
  switch (billing) {
    case WritingBilling::Subscription: return "subscription";
    case WritingBilling::Local: return "free, local";
    case WritingBilling::Api: break;
  }
  char buf[64];
  // The format is chosen before rounding: 0.5 gives "US$ 0.5000", 12.5 gives "US$ 12.50", and
  // 0.99999 gives "US$ 1.0000". snprintf cuts off what does not fit and still ends the string.
  std::snprintf(buf, sizeof buf, cost_usd < 1.0 ? "US$ %.4f" : "US$ %.2f", cost_usd);
  return buf;
}

std::string writing_cost_label(const WritingDone& done, bool local) {
  // The billing in the done event wins over `local`, which only fills in when there is none.
  return billing_label(done.billing ? *done.billing : local ? WritingBilling::Local : WritingBilling::Api,
                       done.cost_usd);
}

void WritingAnswer::apply(std::uint64_t number, const WritingEvent& event) {
  if (number != number_) return;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        // Errors are handled before the phase is looked at, so one that arrives after a done event
        // still fails the answer. Text already received is kept.
        if constexpr (std::is_same_v<E, WritingError>) {
          phase_ = Phase::Failed;
          error_event_ = true;
          error_ = e.message;
        } else {
          // Leaves only the lambda. It drops start, text and done events once the answer has
          // finished or failed.
          if (phase_ != Phase::Streaming) return;
          if constexpr (std::is_same_v<E, WritingStart>) {
            model_ = e.model;
            // Replaces the guess given to the constructor, which holds only until a start event
            // arrives.
            local_ = e.local;
          } else if constexpr (std::is_same_v<E, WritingText>) {
            text_ += e.text;
          } else {
            done_ = e;
            phase_ = Phase::Finished;
          }
        }
      },
      static_cast<const WritingEvent::variant&>(event));
}

void WritingAnswer::end(std::uint64_t number, const corvex::Result<void>& call) {
  // An error event's message is kept, even if the call then fails with one of its own.
  if (number != number_ || error_event_) return;
  if (!call) {
    // This also applies after a done event: the phase turns to Failed although done_ is still set.
    phase_ = Phase::Failed;
    error_ = call.error().message;
  } else if (phase_ == Phase::Streaming) {
    phase_ = Phase::Finished;
  }
}

std::string WritingAnswer::cost_label() const {
  // Both tests are needed: end can finish an answer without a done event, and a failed answer may
  // still hold figures from one.
  if (phase_ != Phase::Finished || !done_) return {};
  return writing_cost_label(*done_, local_);
}

std::string WritingAnswer::shown_text() const {
  // While streaming or after a failure the text is returned as it is, even when blank, so the
  // notice cannot appear before the answer is complete.
  if (phase_ == Phase::Finished && !writing_selection_counts(text_)) return "(The model wrote nothing.)";
  return text_;
}

}  // namespace api
