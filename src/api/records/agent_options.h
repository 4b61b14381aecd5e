#pragma once
// What the hub can start an agent with: providers, their models, efforts and chat modes, and seats.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct AgentModelOption {
  std::string id;
  std::string label;

  bool operator==(const AgentModelOption&) const = default;
};
JSON_TYPE(AgentModelOption);

struct ChatPermissionModeOption {
  std::string id;
  std::string label;
  std::string hint;

  static corvex::Result<ChatPermissionModeOption> from_json(std::string_view text);
  bool operator==(const ChatPermissionModeOption&) const = default;
};
JSON_TYPE(ChatPermissionModeOption);

struct ChatOffer {
  std::vector<ChatPermissionModeOption> modes;

  bool operator==(const ChatOffer&) const = default;
};
JSON_TYPE(ChatOffer);

struct AgentProviderOption {
  std::string tool;
  std::string name;
  bool available = false;
  std::vector<AgentModelOption> models;
  std::vector<std::string> efforts;
  std::optional<ChatOffer> chat;
  std::optional<std::string> model_input;

  bool operator==(const AgentProviderOption&) const = default;
};
JSON_TYPE(AgentProviderOption);

// One seat: a signed-in account of one agent tool.
struct SeatAccount {
  std::string tool;
  std::string seat;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> organization;
  std::optional<std::string> plan;

  static corvex::Result<SeatAccount> from_json(std::string_view text);
  // The answer of GET /api/seats.
  static corvex::Result<std::vector<SeatAccount>> list_from_json(std::string_view text);

  bool operator==(const SeatAccount&) const = default;
};
JSON_TYPE(SeatAccount);

// The hub's caveman setting, with "not reported" told apart from "off".
struct CavemanSetting {
  enum class State { NotStated, Off, Level };
  State state = State::NotStated;
  std::string level;  // the hub's word when the state is Level

  bool stated() const { return state != State::NotStated; }
  // The launch menus' label: "Caveman", "Ultracave", or "Off" for no level or another word.
  std::string_view label() const;

  bool operator==(const CavemanSetting&) const = default;
};
JSON_TYPE(CavemanSetting);

struct AgentOptionsCatalog {
  std::vector<AgentProviderOption> providers;
  std::vector<SeatAccount> seats;
  std::string default_tool;
  std::optional<std::string> default_seat;
  CavemanSetting caveman;

  static corvex::Result<AgentOptionsCatalog> from_json(std::string_view text);

  bool operator==(const AgentOptionsCatalog&) const = default;
};
JSON_TYPE(AgentOptionsCatalog);

}  // namespace api
