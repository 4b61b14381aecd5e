#pragma once
// What the hub found of one agent provider's command-line tool.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/agent_options.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct ProviderStatus {
  std::string tool;
  std::string name;
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::string sign_in;  // "signed-in", "signed-out" or any other word for an open state
  std::optional<std::string> account;
  bool hooks = false;
  bool resume = false;
  bool seats = false;
  std::string model_input;
  std::vector<AgentModelOption> models;
  std::vector<std::string> efforts;
  std::optional<std::string> install;
  std::optional<std::string> login;
  std::optional<std::string> docs;
  bool custom = false;

  static corvex::Result<ProviderStatus> from_json(std::string_view text);
  // The answer of GET /api/providers.
  static corvex::Result<std::vector<ProviderStatus>> list_from_json(std::string_view text);

  bool operator==(const ProviderStatus&) const = default;
};
JSON_TYPE(ProviderStatus);

}  // namespace api
