/*
 * Reads the hub's full status of the writing assistant, and works out from it which seat and model
 * are in use. The two questions are chained: the model label for the agent route starts from the
 * seat.
 */
#include "api/records/writing_status.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(WritingStatus) {
  using S = WritingStatus;
  // Only "settings" and "usage" are required; a reader of the other fields must allow for their
  // absence.
  static const auto r = json::Record<S>("WritingStatus")
                            .required("settings", &S::settings)
                            .optional_default("billing", &S::billing)
                            .optional_default("keys", &S::keys)
                            .defaulted("keyConfigured", &S::key_configured)
                            .optional_default("keyHint", &S::key_hint)
                            .optional_default("agent", &S::agent)
                            .required("usage", &S::usage)
                            .optional_default("blocked", &S::blocked);
  return r;
}

corvex::Result<WritingStatus> WritingStatus::from_json(std::string_view t) { return records::read_text<WritingStatus>(t); }
corvex::Result<WritingStatus> WritingStatus::from_value(const json::Value& v) { return records::read_value<WritingStatus>(v); }

std::string WritingStatus::seat_in_use() const {
  // Presence decides, not content: a seat that is present but empty is returned as it is.
  if (settings.agent_seat) return *settings.agent_seat;
  if (agent) return agent->default_seat;
  return "claude";
}

std::string WritingStatus::model_in_use() const {
  switch (settings.provider) {
    case WritingProvider::Agent: {
      std::string seat = seat_in_use();
      // With seat "codex" and model "m1" the label is "codex · m1"; without a model it is the seat
      // alone.
      return settings.agent_model.empty() ? seat : seat + " · " + settings.agent_model;
    }
    case WritingProvider::Anthropic: return settings.anthropic_model;
    case WritingProvider::Openai: return settings.openai_model;
    case WritingProvider::Ollama: return settings.ollama_model;
  }
  // Reached only by a value outside the enumerators, as each of the four cases returns.
  return {};
}

}  // namespace api
