#pragma once
// The hub's host-wide preferences. Read whole; changed one key at a time with PATCH.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

// A field that tells a missing key from an explicit null: none (absent), a present none (null),
// or a text.
using ThreeState = std::optional<std::optional<std::string>>;

struct Preferences {
  std::string tab_naming;
  std::string storage_dir;
  std::string default_storage_dir;
  bool custom_storage_dir = false;
  std::optional<std::uint32_t> agent_limit;
  std::optional<std::uint32_t> default_agent_limit;
  bool custom_agent_limit = false;
  std::optional<std::string> agent_launcher;
  std::optional<std::string> home_dir;
  std::optional<bool> agent_memory;
  std::optional<std::map<std::string, bool>> agent_rtk;
  ThreeState agent_caveman;
  std::optional<bool> agent_corvex_first;
  std::optional<std::string> corvex_first_guidance;
  std::optional<bool> agent_stop_jobs;
  std::optional<std::string> agent_default;
  bool custom_agent_default = false;
  std::optional<std::string> host_agent_default;

  static corvex::Result<Preferences> from_json(std::string_view text);
  static corvex::Result<Preferences> from_value(const json::Value& value);

  // How views read the words: every launcher but "direct" goes through seats; the rtk switch of
  // a tool is on unless set off.
  bool launches_directly() const { return agent_launcher && *agent_launcher == "direct"; }
  bool rtk_on(std::string_view tool) const;
  // "caveman", "ultracave", or empty for off (null, absent and any other word).
  std::string_view caveman_level() const;

  bool operator==(const Preferences&) const = default;
};
JSON_TYPE(Preferences);

}  // namespace api
