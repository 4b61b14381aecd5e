/*
 * Turns typed text and host records into values and wording for the app settings page, without
 * drawing anything or keeping state. Each function works from its arguments alone, so they can be
 * called in any order. A typed agent limit goes through parse_limit with an upper bound that
 * limit_max can supply, and limit_range_error words the same kind of bound for a refused entry.
 * The status functions choose description, badge, hint and tone in one return, so the parts of a
 * row agree.
 */
#include "views/settings/app_settings_texts.h"

#include <cmath>
#include <limits>

#include "state/lookups.h"
#include "base/unicode_text.h"

namespace app_settings {

std::optional<std::uint32_t> parse_limit(std::string_view text, std::uint32_t max) {
  std::string_view t = unicode_text::trim(text);
  // One sign is dropped: "+8" gives 8, while "++8" and "-8" fail the digit check and a lone "+" is
  // refused as empty.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Ten digits stay far inside 64 bits, so the sum cannot wrap and the range check sees the true
  // number. Leading zeros count towards the ten.
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n < 1 || n > max) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::uint32_t limit_max(const std::optional<api::MachineCapacity>& capacity) { return capacity ? capacity->max_limit : 64; }

std::string limit_range_error(std::uint32_t max) { return "A whole number from 1 to " + std::to_string(max) + "."; }

TabChipLabel tab_chip_label(api::TabNaming naming, std::uint32_t number, const std::optional<std::string>& title) {
  const std::string n = std::to_string(number);
  // Without a title the number becomes the main text, even under Both, and the faint number stays
  // empty so it is not shown twice. Tab 3 titled "Fix login" gives "3" and "Fix login" under Both,
  // and only "Fix login" under Agent.
  if (naming == api::TabNaming::Number || !title) return {std::nullopt, n};
  if (naming == api::TabNaming::Both) return {n, *title};
  return {std::nullopt, *title};
}

api::TabNaming tab_naming_of(std::string_view wire) {
  if (wire == "both") return api::TabNaming::Both;
  if (wire == "number") return api::TabNaming::Number;
  return api::TabNaming::Agent;
}

std::vector<AgentChoice> default_agent_choices(const api::AgentOptionsCatalog& catalog) {
  std::vector<AgentChoice> out;
  for (const api::AgentProviderOption& p : catalog.providers) {
    // Skipping the provider skips its seats too, since they are added further down in the same
    // pass.
    if (!p.available) continue;
    out.push_back({p.tool, p.name});
    for (const api::SeatAccount& s : catalog.seats) {
      if (s.tool != p.tool) continue;
      // The first of email, name and seat key that is present. The seat key is also what the
      // choice stores, so two seats showing the same name stay distinct.
      std::string who = s.email ? *s.email : s.name ? *s.name : s.seat;
      out.push_back({s.seat, p.name + " \u00b7 " + who});
    }
  }
  return out;
}

std::optional<std::string> caveman_choice(const api::Preferences& prefs) {
  std::string_view level = prefs.caveman_level();
  if (level == "caveman" || level == "ultracave") return std::string(level);
  return std::nullopt;
}

std::vector<CapacityFact> capacity_facts(const api::MachineCapacity& c) {
  // A limited_by that is neither "cpu" nor "memory" marks no fact, though capacity_explanation
  // then still names the memory.
  return {{std::to_string(c.cores), "Cores", c.limited_by == "cpu"},
          {api::gigabytes_text(c.total_memory), "Memory", c.limited_by == "memory"},
          {api::gigabytes_text(c.available_memory), "Free now", false}};
}

std::string capacity_explanation(const api::MachineCapacity& c) {
  const std::string s = std::to_string(c.suggested_limit);
  if (c.tight_memory)
    return "Recommended for this host: " + s +
           ". This host has less memory than one agent takes with its tools, so 1 is the most it can run, and only "
           "just: run builds through `corvex heavy`, one at a time, and add swap or zram so a peak does not kill the "
           "agent. One more than the limit is refused until another finishes.";
  return "Recommended for this host: " + s + ", set by " + (c.limited_by == "cpu" ? "its cores" : "its memory") +
         ". Each agent takes about one core and 1 GB with the tools it starts, after one core and some memory are kept "
         "for the system. One more than the limit is refused until another finishes.";
}

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one before
    // index 1 (six left) and index 4 (three left). The i > 0 test keeps 123456 from starting with
    // a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

StatusTexts rtk_status_texts(const api::RtkStatus& status) {
  // The binary decides first; without one, any stats are ignored.
  if (!status.binary)
    return {"No rtk command on this host, so agents start without it.", "Not installed",
            "Install it in a terminal, then check again. corvex never installs it for you.", settings::StatusTone::Faint};
  std::string detail = "rtk at " + *status.binary + "; corvex adds its hook to each Claude Code agent it launches.";
  if (!status.stats) {
    detail += " It has not reported any savings on this host yet.";
  } else {
    const api::RtkStats& st = *status.stats;
    std::uint64_t count = st.commands_rewritten();
    detail += " " + grouped(count) + " command" + (count == 1 ? "" : "s") + " rewritten, " +
              format::compact_count(st.tokens_saved) + " tokens kept out of the context";
    // Rounded to a whole number, so 62.5 reads 63%; a share of zero or less is left out.
    if (st.saved_percent > 0) detail += " (" + std::to_string(static_cast<long long>(std::round(st.saved_percent))) + "% of their output)";
    detail += ", on this host.";
  }
  return {detail, "Installed", std::nullopt, settings::StatusTone::Blue};
}

StatusTexts memory_status_texts(const api::AgentMemoryStatus& m) {
  switch (m.state_kind()) {
    case api::MemoryState::Ready:
      return {"ai-memory answers at " + m.server_url +
                  ". Which agents it is wired into is up to ai-memory setup; corvex does not run ai-memory doctor to check.",
              "Running", std::nullopt, settings::StatusTone::Blue};
    case api::MemoryState::NotRunning:
      return {"Found at " + m.binary.value_or("ai-memory") + ", but nothing answers at " + m.server_url + ".",
              "Installed, not running",
              "Set it up in a terminal: it starts its service and wires your agents, asking first. corvex never runs it for "
              "you.",
              settings::StatusTone::Warning};
    case api::MemoryState::OtherService:
      return {"Something that is not ai-memory answers at " + m.server_url +
                  ". Free the port, or set AI_MEMORY_SERVER_URL for corvex's server.",
              "Address taken", std::nullopt, settings::StatusTone::Warning};
    // Leaves the switch for the return below it, which also gives an answer for a value outside
    // the listed cases.
    case api::MemoryState::NotInstalled: break;
  }
  return {"No ai-memory command on this host, and nothing answers at " + m.server_url + ".", "Not installed",
          "Install it, then set it up, in a terminal. corvex never installs it for you.", settings::StatusTone::Faint};
}

std::string host_suffix(const std::optional<std::string>& label, bool long_form) {
  if (label) return " on " + *label;
  return long_form ? " on this host" : "";
}

}  // namespace app_settings
