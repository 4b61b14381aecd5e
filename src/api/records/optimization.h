#pragma once
// What the hub knows of the tools that make agents cheaper and better informed, and which of them
// one agent was launched with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

// How ai-memory stands on the host, as the settings page tells the states apart.
enum class MemoryState { Ready, NotRunning, OtherService, NotInstalled };

struct AgentMemoryStatus {
  // "ready", "not-running", "other-service"; any other word means not installed.
  std::string state;
  std::optional<std::string> binary;
  std::string server_url;
  std::vector<std::string> commands;

  // Exact comparison: "Ready" and unknown words are not installed.
  MemoryState state_kind() const;

  static corvex::Result<AgentMemoryStatus> from_json(std::string_view text);
  static corvex::Result<AgentMemoryStatus> from_value(const json::Value& value);
  bool operator==(const AgentMemoryStatus&) const = default;
};
JSON_TYPE(AgentMemoryStatus);

struct RtkStats {
  double commands = 0.0;
  double tokens_saved = 0.0;
  double saved_percent = 0.0;

  // The rewritten commands as a whole number: rounded, and never below zero.
  std::uint64_t commands_rewritten() const;

  static corvex::Result<RtkStats> from_json(std::string_view text);
  static corvex::Result<std::optional<RtkStats>> from_json_optional(std::string_view text);
  bool operator==(const RtkStats&) const = default;
};
JSON_TYPE(RtkStats);

struct RtkStatus {
  std::optional<std::string> binary;
  std::vector<std::string> commands;
  std::optional<RtkStats> stats;

  bool installed() const { return binary.has_value(); }

  static corvex::Result<RtkStatus> from_json(std::string_view text);
  bool operator==(const RtkStatus&) const = default;
};
JSON_TYPE(RtkStatus);

struct CavemanSource {
  std::string project;
  std::string version;
  std::string license;
  std::string url;

  static corvex::Result<CavemanSource> from_json(std::string_view text);
  bool operator==(const CavemanSource&) const = default;
};
JSON_TYPE(CavemanSource);

struct CavemanStatus {
  CavemanSource source;
  std::vector<std::string> levels;

  static corvex::Result<CavemanStatus> from_json(std::string_view text);
  bool operator==(const CavemanStatus&) const = default;
};
JSON_TYPE(CavemanStatus);

struct AgentOptimizationsStatus {
  AgentMemoryStatus memory;
  RtkStatus rtk;
  CavemanStatus caveman;

  static corvex::Result<AgentOptimizationsStatus> from_json(std::string_view text);
  bool operator==(const AgentOptimizationsStatus&) const = default;
};
JSON_TYPE(AgentOptimizationsStatus);

struct LaunchOptimizations {
  bool memory = false;
  std::optional<std::string> rtk;
  std::optional<std::string> caveman;
  std::optional<bool> corvex_first;

  static corvex::Result<LaunchOptimizations> from_json(std::string_view text);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<LaunchOptimizations>> from_json_optional(std::string_view text);
  bool operator==(const LaunchOptimizations&) const = default;
};
JSON_TYPE(LaunchOptimizations);

}  // namespace api
