/*
 * Maps the catalog of launch options to and from JSON: providers with their models and chat modes,
 * seats, and the caveman setting. The catalog's table pulls in the tables of its parts, so one
 * from_json call reads the whole tree. The caveman setting is not an object but null or a string,
 * so it has its own pair of read and write functions. Its third state, not stated, comes from the
 * catalog's default when the key is absent.
 */
#include "api/records/agent_options.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// No field of these records is required: each may be left out of the object form and wherever the
// array form ends.

JSON_TYPE(AgentModelOption) {
  // Missing strings become empty, so a label may be empty even though the read succeeded.
  static const auto r = json::Record<AgentModelOption>("AgentModelOption")
                            .defaulted("id", &AgentModelOption::id)
                            .defaulted("label", &AgentModelOption::label);
  return r;
}

JSON_TYPE(ChatPermissionModeOption) {
  static const auto r = json::Record<ChatPermissionModeOption>("ChatPermissionModeOption")
                            .defaulted("id", &ChatPermissionModeOption::id)
                            .defaulted("label", &ChatPermissionModeOption::label)
                            .defaulted("hint", &ChatPermissionModeOption::hint);
  return r;
}

JSON_TYPE(ChatOffer) {
  // A missing list of modes reads as an empty one.
  static const auto r = json::Record<ChatOffer>("ChatOffer").defaulted("modes", &ChatOffer::modes);
  return r;
}

JSON_TYPE(AgentProviderOption) {
  // A provider that does not say it is available counts as unavailable. The chat offer is
  // optional, so no offer at all stays distinct from an offer with an empty list of modes.
  static const auto r = json::Record<AgentProviderOption>("AgentProviderOption")
                            .defaulted("tool", &AgentProviderOption::tool)
                            .defaulted("name", &AgentProviderOption::name)
                            .defaulted("available", &AgentProviderOption::available, false)
                            .defaulted("models", &AgentProviderOption::models)
                            .defaulted("efforts", &AgentProviderOption::efforts)
                            .optional_default("chat", &AgentProviderOption::chat)
                            .optional_default("modelInput", &AgentProviderOption::model_input);
  return r;
}

JSON_TYPE(SeatAccount) {
  // The tool and the seat read as empty strings when left out, while the account details stay
  // unset, so a view can tell unknown from blank.
  static const auto r = json::Record<SeatAccount>("SeatAccount")
                            .defaulted("tool", &SeatAccount::tool)
                            .defaulted("seat", &SeatAccount::seat)
                            .optional_default("email", &SeatAccount::email)
                            .optional_default("name", &SeatAccount::name)
                            .optional_default("organization", &SeatAccount::organization)
                            .optional_default("plan", &SeatAccount::plan);
  return r;
}

namespace {

// null is the setting off, a string its level; an absent key never reaches here (NotStated).
bool read_caveman(json::Input& in, CavemanSetting& out) {
  // End is null and Item a value that still has to be read.
  switch (in.option()) {
    case json::Input::Step::Fail:
      return false;
    case json::Input::Step::End:
      // Both members are assigned, so a level left from an earlier value in out does not survive
      // next to Off.
      out = {CavemanSetting::State::Off, {}};
      return true;
    case json::Input::Step::Item:
      break;
  }
  // The state is set before the string is read. If read_string fails, out already says Level, so
  // its content counts only when the function returns true.
  out.state = CavemanSetting::State::Level;
  return in.read_string(out.level);
}

// The level goes out just as it was read, including a word that label() does not know. Off and
// NotStated both go out as null.
void write_caveman(json::Writer& w, const CavemanSetting& v) {
  if (v.state == CavemanSetting::State::Level) w.string(v.level);
  else w.null();
}

}  // namespace

JSON_TYPE(CavemanSetting) {
  // Custom wraps the two functions so that the catalog can list the setting like any other field.
  static const json::Custom<CavemanSetting> t(&read_caveman, &write_caveman);
  return t;
}

JSON_TYPE(AgentOptionsCatalog) {
  // With "caveman" absent, the member keeps its initial state NotStated, and read_caveman is not
  // called.
  static const auto r = json::Record<AgentOptionsCatalog>("AgentOptionsCatalog")
                            .defaulted("providers", &AgentOptionsCatalog::providers)
                            .defaulted("seats", &AgentOptionsCatalog::seats)
                            .defaulted("defaultTool", &AgentOptionsCatalog::default_tool)
                            .optional_default("defaultSeat", &AgentOptionsCatalog::default_seat)
                            .defaulted("caveman", &AgentOptionsCatalog::caveman);
  return r;
}

// The match is exact and case-sensitive. A level such as "other" shows as "Off" although its state
// stays Level, so test the state, not the label, to learn whether a level is set. The views point
// at string literals and stay valid after the object is gone.
std::string_view CavemanSetting::label() const {
  if (state == State::Level) {
    if (level == "caveman") return "Caveman";
    if (level == "ultracave") return "Ultracave";
  }
  return "Off";
}

corvex::Result<ChatPermissionModeOption> ChatPermissionModeOption::from_json(std::string_view text) {
  return records::read_text<ChatPermissionModeOption>(text);
}
corvex::Result<SeatAccount> SeatAccount::from_json(std::string_view text) {
  return records::read_text<SeatAccount>(text);
}
// Here the top level of the text is the list itself, not an object holding it.
corvex::Result<std::vector<SeatAccount>> SeatAccount::list_from_json(std::string_view text) {
  return records::read_text<std::vector<SeatAccount>>(text);
}
corvex::Result<AgentOptionsCatalog> AgentOptionsCatalog::from_json(std::string_view text) {
  return records::read_text<AgentOptionsCatalog>(text);
}

}  // namespace api
