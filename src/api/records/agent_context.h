#pragma once
// What the hub knows of one agent's run: seat, account and its limits, model, context use, spending.

#include <optional>
#include <string>
#include <string_view>

#include "api/records/optimization.h"
#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct Account {
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> organization;

  // The e-mail when present and not empty, else the name when so, else `seat`.
  std::string display_name(std::string_view seat) const;

  static corvex::Result<Account> from_json(std::string_view text);

  bool operator==(const Account&) const = default;
};
JSON_TYPE(Account);

struct ModelInfo {
  std::optional<std::string> id;
  std::optional<std::string> name;

  // The name when present, else the id; empty when neither.
  std::string display_name() const;

  static corvex::Result<ModelInfo> from_json(std::string_view text);

  bool operator==(const ModelInfo&) const = default;
};
JSON_TYPE(ModelInfo);

struct LaunchChoice {
  std::optional<std::string> model;
  std::optional<std::string> effort;

  static corvex::Result<LaunchChoice> from_json(std::string_view text);

  bool operator==(const LaunchChoice&) const = default;
};
JSON_TYPE(LaunchChoice);

struct ContextUsage {
  std::optional<double> used_percent;
  std::optional<double> used_tokens;
  std::optional<double> window_size;

  // The share in use, 0 to 100: "usedPercent", else the tokens over the window when both are known
  // and the window is not empty; NaN counts as 0. None when neither can be told.
  std::optional<double> shown_percent() const;

  static corvex::Result<ContextUsage> from_json(std::string_view text);

  bool operator==(const ContextUsage&) const = default;
};
JSON_TYPE(ContextUsage);

struct LimitWindow {
  double used_percent = 0;
  std::optional<double> resets_at;  // seconds since the Unix epoch

  static corvex::Result<LimitWindow> from_json(std::string_view text);

  bool operator==(const LimitWindow&) const = default;
};
JSON_TYPE(LimitWindow);

struct Limits {
  std::optional<LimitWindow> five_hour;
  std::optional<LimitWindow> weekly;

  static corvex::Result<Limits> from_json(std::string_view text);

  bool operator==(const Limits&) const = default;
};
JSON_TYPE(Limits);

// The tokens an agent has spent.
struct AgentTokens {
  double input = 0;
  double output = 0;
  double cache_read = 0;
  double cache_write = 0;

  static corvex::Result<AgentTokens> from_json(std::string_view text);

  bool operator==(const AgentTokens&) const = default;
};
JSON_TYPE(AgentTokens);

struct AgentContext {
  std::string conversation_id;
  std::string tool;
  std::string seat;
  std::optional<std::string> agent_launcher;
  std::optional<std::string> plan;
  std::optional<Account> account;
  std::optional<ModelInfo> model;
  std::optional<std::string> effort;
  std::optional<ContextUsage> context;
  Limits limits;
  std::optional<double> cost_usd;
  std::optional<AgentTokens> tokens;
  std::optional<std::string> cwd;
  std::optional<double> reported_at;
  std::optional<std::string> history_seat;
  std::optional<std::string> pending_seat;
  std::optional<LaunchChoice> options;
  // Three states: the hub left the key out (none), sent null (a launch it cannot tell about), or
  // the record.
  std::optional<std::optional<LaunchOptimizations>> optimizations;

  static corvex::Result<AgentContext> from_json(std::string_view text);

  bool operator==(const AgentContext&) const = default;
};
JSON_TYPE(AgentContext);

// The answer of POST /api/agents/{id}/resume.
struct AgentResumed {
  std::string conversation_id;
  std::string tab_id;
  std::string space_id;

  static corvex::Result<AgentResumed> from_value(const json::Value& value);

  bool operator==(const AgentResumed&) const = default;
};
JSON_TYPE(AgentResumed);

}  // namespace api
