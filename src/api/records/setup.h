#pragma once
// What a host has ready for agents, folders it suggests as a first project, and its capacity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/agent_options.h"
#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct SetupStatus {
  std::string server_name;
  std::optional<std::string> agent_launcher;
  std::optional<std::string> seats;
  std::optional<std::string> agent_cli;
  std::string default_tool;
  std::vector<SeatAccount> accounts;

  static corvex::Result<SetupStatus> from_json(std::string_view text);
  bool operator==(const SetupStatus&) const = default;
};
JSON_TYPE(SetupStatus);

struct FolderSuggestion {
  std::string path;
  std::string name;

  static corvex::Result<FolderSuggestion> from_json(std::string_view text);
  bool operator==(const FolderSuggestion&) const = default;
};
JSON_TYPE(FolderSuggestion);

// The answer of the folder suggestions: a JSON array of suggestions, in order.
corvex::Result<std::vector<FolderSuggestion>> folder_suggestions_from_json(std::string_view text);

enum class CapacityLevel { Normal, Warning, Danger };

struct CapacityAdvice {
  CapacityLevel level = CapacityLevel::Normal;
  std::string text;
  bool operator==(const CapacityAdvice&) const = default;
};

struct MachineCapacity {
  std::uint32_t cores = 0;
  std::uint64_t total_memory = 0;
  std::uint64_t available_memory = 0;
  std::uint32_t suggested_limit = 0;
  std::string limited_by;
  std::uint32_t warning_above = 0;
  std::uint32_t danger_above = 0;
  std::uint32_t max_limit = 0;
  bool tight_memory = false;

  // "{cores} cores, {total} of memory, {available} free now", memory in GB to a tenth.
  std::string machine_text() const;
  // What the views say of a proposed agent limit.
  CapacityAdvice advice_for(std::uint32_t limit) const;

  static corvex::Result<MachineCapacity> from_json(std::string_view text);
  bool operator==(const MachineCapacity&) const = default;
};
JSON_TYPE(MachineCapacity);

// Bytes as gigabytes (2^30) to the nearest tenth, halves away from zero, without trailing zeros:
// "16 GB", "16.5 GB".
std::string gigabytes_text(std::uint64_t bytes);

}  // namespace api
