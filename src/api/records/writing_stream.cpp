#include "api/records/writing_stream.h"

#include <cstdio>

#include "api/records/read.h"
#include "json/record.h"

namespace api {
namespace {

// Inside an event, a provider or billing may also come as a one-key object whose value is an
// empty object (how the hub's buffered unions carry a unit value).
template <typename E>
bool read_event_word(json::Input& in, E& out) {
  if (const json::Value* v = in.node(); v && v->is_object() && v->size() == 1) {
    const json::Member& m = v->as_object().front();
    if (m.value.is_object() && m.value.size() == 0) {
      json::Value word(m.key);
      json::Input as_word(in.context(), in.road(), &word);
      return json::Codec<E>::read(as_word, out);
    }
  }
  return json::Codec<E>::read(in, out);
}

template <typename E>
bool read_event_optional_word(json::Input& in, std::optional<E>& out) {
  switch (in.option()) {
    case json::Input::Step::End: out.reset(); return true;
    case json::Input::Step::Fail: return false;
    case json::Input::Step::Item: break;
  }
  out.emplace();
  return read_event_word(in, *out);
}

}  // namespace

JSON_TYPE(WritingStart) {
  using S = WritingStart;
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

std::string writing_cost_label(const WritingDone& done, bool local) {
  WritingBilling billing = done.billing ? *done.billing : local ? WritingBilling::Local : WritingBilling::Api;
  switch (billing) {
    case WritingBilling::Subscription: return "subscription";
    case WritingBilling::Local: return "free, local";
    case WritingBilling::Api: break;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, done.cost_usd < 1.0 ? "US$ %.4f" : "US$ %.2f", done.cost_usd);
  return buf;
}

}  // namespace api
