/*
 * Maps the setup, folder and capacity records to their JSON keys, and turns a machine's capacity
 * into text for people. Parsing goes from each from_json through records::read_text to the mapping
 * of the requested type. The wording runs the other way: advice_for takes the numbers already
 * stored in a MachineCapacity, puts them through machine_text and gigabytes_text, and returns a
 * level with a finished sentence. The mappings are function-local statics, built on first use and
 * kept for later calls.
 */
#include "api/records/setup.h"

#include <cstdio>

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(SetupStatus) {
  using S = SetupStatus;
  static const auto r = json::Record<S>("SetupStatus")
                            .required("serverName", &S::server_name)
                            .optional("agentLauncher", &S::agent_launcher)
                            .optional("seats", &S::seats)
                            .optional("agentCli", &S::agent_cli)
                            .required("defaultTool", &S::default_tool)
                            .required("accounts", &S::accounts);
  return r;
}

JSON_TYPE(FolderSuggestion) {
  using F = FolderSuggestion;
  static const auto r = json::Record<F>("FolderSuggestion").required("path", &F::path).required("name", &F::name);
  return r;
}

// Only tightMemory is not registered as required. limitedBy is mapped as a plain string, so this
// list does not restrict its wording; advice_for interprets it.
JSON_TYPE(MachineCapacity) {
  using M = MachineCapacity;
  static const auto r = json::Record<M>("MachineCapacity")
                            .required("cores", &M::cores)
                            .required("totalMemory", &M::total_memory)
                            .required("availableMemory", &M::available_memory)
                            .required("suggestedLimit", &M::suggested_limit)
                            .required("limitedBy", &M::limited_by)
                            .required("warningAbove", &M::warning_above)
                            .required("dangerAbove", &M::danger_above)
                            .required("maxLimit", &M::max_limit)
                            .defaulted("tightMemory", &M::tight_memory);
  return r;
}

corvex::Result<SetupStatus> SetupStatus::from_json(std::string_view t) { return records::read_text<SetupStatus>(t); }
corvex::Result<FolderSuggestion> FolderSuggestion::from_json(std::string_view t) { return records::read_text<FolderSuggestion>(t); }
corvex::Result<MachineCapacity> MachineCapacity::from_json(std::string_view t) { return records::read_text<MachineCapacity>(t); }

corvex::Result<std::vector<FolderSuggestion>> folder_suggestions_from_json(std::string_view text) {
  return records::read_text<std::vector<FolderSuggestion>>(text);
}

std::string gigabytes_text(std::uint64_t bytes) {
  // Tenths of a gigabyte, halves rounded up (away from zero for these non-negative sizes).
  const unsigned __int128 gib = static_cast<unsigned __int128>(1) << 30;
  // The 128-bit product matters for sizes above about 1.8e18 bytes, where ten times the size no
  // longer fits in 64 bits. Adding half a gigabyte before the truncating division does the
  // rounding: 53687091 bytes give 0 tenths, 53687092 give 1.
  auto tenths = static_cast<std::uint64_t>((static_cast<unsigned __int128>(bytes) * 10 + gib / 2) / gib);
  std::string out = std::to_string(tenths / 10);
  // The split comes after rounding, so a carry reaches the whole part: 15.96 GB becomes 160 tenths
  // and prints as "16 GB". Zero bytes print as "0 GB".
  if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
  return out + " GB";
}

std::string MachineCapacity::machine_text() const {
  return std::to_string(cores) + " cores, " + gigabytes_text(total_memory) + " of memory, " +
         gigabytes_text(available_memory) + " free now";
}

// The higher threshold is tested first, since a limit above both would otherwise stop at Warning.
// Both comparisons are strict: with warning_above 4 and danger_above 8, a limit of 4 is Normal, 5
// to 8 is Warning and 9 is Danger. max_limit plays no part here.
CapacityAdvice MachineCapacity::advice_for(std::uint32_t limit) const {
  const std::string suggested = std::to_string(suggested_limit);
  const std::string machine = machine_text();
  if (limit > danger_above) {
    return {CapacityLevel::Danger,
            "Far above the " + suggested + " this host can run (" + machine +
                "). With that many agents busy, memory can run out: the system may kill agents or other "
                "programs mid-task, and the desktop may freeze until they stop."};
  }
  if (limit > warning_above) {
    return {CapacityLevel::Warning,
            "Above the " + suggested + " recommended for this host (" + machine +
                "). With all of them busy the machine slows down: builds and tests take longer, the system "
                "starts swapping, and the desktop may lag."};
  }
  // Reached only when the limit exceeds neither threshold, so tight memory changes the Normal text
  // and never hides a stronger level. The 1 in the sentence is fixed text, not taken from
  // suggested_limit.
  if (tight_memory) {
    return {CapacityLevel::Normal,
            "Recommended for this host: " + suggested + " (" + machine +
                "). This host has less memory than one agent takes with its tools, so 1 is the most it can "
                "run, and only just: run builds through `corvex heavy`, one at a time, and add swap or zram "
                "so a peak does not kill the agent."};
  }
  // Any limited_by other than exactly "cpu", an empty string included, is reported as memory.
  return {CapacityLevel::Normal,
          "Recommended for this host: " + suggested + ", set by " +
              (limited_by == "cpu" ? "its cores" : "its memory") + " (" + machine +
              "). Each agent takes about one core and 1 GB with the tools it starts; one more than the limit "
              "is refused until another finishes."};
}

}  // namespace api
