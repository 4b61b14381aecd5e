#pragma once
// The app settings page's readings of what the host sends: the typed agent limit, the sample tab
// labels, the default agent choices, the capacity facts and the status texts of the
// optimisation tools. No drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/failure.h"
#include "api/records/agent_options.h"
#include "api/records/optimization.h"
#include "api/records/preferences.h"
#include "api/records/setup.h"
#include "api/records/tab.h"
#include "views/settings/status_tone.h"

namespace app_settings {

// The agents-at-once text: trimmed, an optional leading "+", decimal digits only; valid within
// 1 to `max`.
std::optional<std::uint32_t> parse_limit(std::string_view text, std::uint32_t max);
// The highest limit the host takes (64 while its capacity is unknown).
std::uint32_t limit_max(const std::optional<api::MachineCapacity>& capacity);
// The error under the field for a number outside 1 to `max`.
std::string limit_range_error(std::uint32_t max);

// The label of a sample tab: the faint number (naming both), then the text.
struct TabChipLabel {
  std::optional<std::string> number;
  std::string text;
  bool operator==(const TabChipLabel&) const = default;
};
TabChipLabel tab_chip_label(api::TabNaming naming, std::uint32_t number, const std::optional<std::string>& title);
// "both" and "number" as written; every other word names tabs by their agent.
api::TabNaming tab_naming_of(std::string_view wire);

// One agent the host can start by default: every available provider, each followed by its seats.
struct AgentChoice {
  std::string key;
  std::string label;
  bool operator==(const AgentChoice&) const = default;
};
std::vector<AgentChoice> default_agent_choices(const api::AgentOptionsCatalog& catalog);

// The stored caveman level when it is one the chips offer; none ("Off") otherwise.
std::optional<std::string> caveman_choice(const api::Preferences& prefs);

struct CapacityFact {
  std::string value;
  std::string label;
  bool limiting = false;
  bool operator==(const CapacityFact&) const = default;
};
std::vector<CapacityFact> capacity_facts(const api::MachineCapacity& capacity);
// The tooltip of the capacity row's explanation mark.
std::string capacity_explanation(const api::MachineCapacity& capacity);

// Texts of an optimisation tool's status row, and the tone of its dot.
struct StatusTexts {
  std::string description;
  std::optional<std::string> badge;
  std::optional<std::string> hint;
  settings::StatusTone tone = settings::StatusTone::Faint;
  bool operator==(const StatusTexts&) const = default;
};
StatusTexts rtk_status_texts(const api::RtkStatus& status);
StatusTexts memory_status_texts(const api::AgentMemoryStatus& status);
// 1234567 as "1,234,567".
std::string grouped(std::uint64_t n);

// The host part of group descriptions: " on {label}", or " on this host" (long) / nothing (short)
// without a label.
std::string host_suffix(const std::optional<std::string>& label, bool long_form);

}  // namespace app_settings
