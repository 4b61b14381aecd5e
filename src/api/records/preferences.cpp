/*
 * Maps the hub's preferences to a record and answers the questions views ask of them. Nearly every
 * key may be missing, so the record keeps "not set" apart from a real value, and rtk_on and
 * caveman_level turn that into a plain answer. The key agentCaveman has its own reader and writer,
 * because for it null and a missing key mean different things.
 */
#include "api/records/preferences.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {
namespace {

// agentCaveman: a missing key stays absent; null is kept as a present none.
bool read_three_state(json::Input& in, ThreeState& out) {
  switch (in.option()) {
    // Null fills the outer optional with an empty inner one. Assigning std::nullopt to out would
    // clear the outer one instead, and null would look like a missing key.
    case json::Input::Step::End: out.emplace(std::nullopt); return true;
    case json::Input::Step::Fail: return false;
    case json::Input::Step::Item: break;
  }
  std::string text;
  if (!in.read_string(text)) return false;
  out.emplace(std::move(text));
  return true;
}

// Absent and present none both come out as null here, so this function alone does not keep the two
// apart.
void write_three_state(json::Writer& w, const ThreeState& v) {
  if (v && *v) w.string(**v);
  else w.null();
}

}  // namespace

// "tabNaming" is the one required key; without it the read fails.
JSON_TYPE(Preferences) {
  using P = Preferences;
  static const auto r = json::Record<P>("Preferences")
                            .required("tabNaming", &P::tab_naming)
                            .defaulted("storageDir", &P::storage_dir)
                            .defaulted("defaultStorageDir", &P::default_storage_dir)
                            .defaulted("customStorageDir", &P::custom_storage_dir)
                            .optional_default("agentLimit", &P::agent_limit)
                            .optional_default("defaultAgentLimit", &P::default_agent_limit)
                            .defaulted("customAgentLimit", &P::custom_agent_limit)
                            .optional_default("agentLauncher", &P::agent_launcher)
                            .optional_default("homeDir", &P::home_dir)
                            .optional_default("agentMemory", &P::agent_memory)
                            .optional_default("agentRtk", &P::agent_rtk)
                            .custom("agentCaveman", &P::agent_caveman, json::Presence::Defaulted,
                                    &read_three_state, &write_three_state)
                            .optional_default("agentCorvexFirst", &P::agent_corvex_first)
                            .optional_default("corvexFirstGuidance", &P::corvex_first_guidance)
                            .optional_default("agentStopJobs", &P::agent_stop_jobs)
                            .optional_default("agentDefault", &P::agent_default)
                            .defaulted("customAgentDefault", &P::custom_agent_default)
                            .optional_default("hostAgentDefault", &P::host_agent_default);
  return r;
}

corvex::Result<Preferences> Preferences::from_json(std::string_view text) {
  return records::read_text<Preferences>(text);
}
corvex::Result<Preferences> Preferences::from_value(const json::Value& value) {
  return records::read_value<Preferences>(value);
}

// No map, or a map without the tool, means on. With {"x": false}, "x" is off and "y" is on. The
// lookup uses find rather than operator[], which would insert an entry and cannot be called on a
// const map.
bool Preferences::rtk_on(std::string_view tool) const {
  if (!agent_rtk) return true;
  auto it = agent_rtk->find(std::string(tool));
  return it == agent_rtk->end() || it->second;
}

std::string_view Preferences::caveman_level() const {
  // Both layers must be filled before the text is read: the outer one is empty for a missing key,
  // the inner one for null.
  if (agent_caveman && *agent_caveman) {
    const std::string& level = **agent_caveman;
    // The view returned points into agent_caveman, so it must not be used after this record is
    // changed or destroyed.
    if (level == "caveman" || level == "ultracave") return level;
  }
  return {};
}

}  // namespace api
