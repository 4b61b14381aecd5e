/*
 * Reads the writing settings and the state of a stored key, and maps providers and billings to and
 * from their wire words. Each enumeration has one table, used both by its JSON reader and by
 * wire_name, so the two directions cannot drift apart. The record readers then use those
 * enumeration readers for their fields.
 */
#include "api/records/writing_settings.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {
namespace {

// A function-local static is built on the first call, so the table is ready even when it is asked
// for during the start-up of another source unit. A new provider needs its row here, and also a
// case in WritingStatus::model_in_use.
const json::Enum<WritingProvider>& provider_table() {
  static const json::Enum<WritingProvider> e("WritingProvider", {{"agent", WritingProvider::Agent},
                                                                 {"anthropic", WritingProvider::Anthropic},
                                                                 {"openai", WritingProvider::Openai},
                                                                 {"ollama", WritingProvider::Ollama}});
  return e;
}

// The words here are only for the wire; the text shown to a user comes from billing_label.
const json::Enum<WritingBilling>& billing_table() {
  static const json::Enum<WritingBilling> e("WritingBilling", {{"api", WritingBilling::Api},
                                                               {"subscription", WritingBilling::Subscription},
                                                               {"local", WritingBilling::Local}});
  return e;
}

}  // namespace

JSON_TYPE(WritingProvider) { return provider_table(); }
JSON_TYPE(WritingBilling) { return billing_table(); }

std::string_view wire_name(WritingProvider provider) { return provider_table().name_of(provider); }
std::string_view wire_name(WritingBilling billing) { return billing_table().name_of(billing); }

JSON_TYPE(WritingSettings) {
  using S = WritingSettings;
  // Only "provider" must be present. The model names are read whichever provider is chosen, so
  // switching the provider does not lose the others' models. An absent "agentSeat" stays apart
  // from an empty one, which WritingStatus::seat_in_use relies on.
  static const auto r = json::Record<S>("WritingSettings")
                            .required("provider", &S::provider)
                            .optional_default("agentSeat", &S::agent_seat)
                            .defaulted("agentModel", &S::agent_model)
                            .defaulted("anthropicModel", &S::anthropic_model)
                            .defaulted("openaiModel", &S::openai_model)
                            .defaulted("ollamaModel", &S::ollama_model)
                            .defaulted("ollamaUrl", &S::ollama_url)
                            .defaulted("monthlyCapUsd", &S::monthly_cap_usd);
  return r;
}

JSON_TYPE(WritingKey) {
  using K = WritingKey;
  // "hint" may be missing even when "configured" is true, so test the optional before using it.
  static const auto r = json::Record<K>("WritingKey")
                            .required("configured", &K::configured)
                            .optional_default("hint", &K::hint);
  return r;
}

corvex::Result<WritingSettings> WritingSettings::from_json(std::string_view t) { return records::read_text<WritingSettings>(t); }
corvex::Result<WritingSettings> WritingSettings::from_value(const json::Value& v) { return records::read_value<WritingSettings>(v); }
corvex::Result<WritingKey> WritingKey::from_json(std::string_view t) { return records::read_text<WritingKey>(t); }
corvex::Result<WritingKey> WritingKey::from_value(const json::Value& v) { return records::read_value<WritingKey>(v); }

}  // namespace api
