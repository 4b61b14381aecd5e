#pragma once
// What hubs and hosts send the client about hosts: the local hub's record of a host, the answer of
// a direct pair request, a pairing offer, and the result of a host connection test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/icon.h"
#include "json/fwd.h"
#include "json/value.h"
#include "result.h"

namespace api {

// The local hub's record of a host (GET /api/hosts, POST /api/hosts/pair).
struct HubHost {
  std::string id;
  std::string name;  // the user's custom name when one was given
  bool local = false;
  std::optional<std::string> default_name;
  std::optional<std::string> icon;  // path of the icon image on the hub
  std::optional<IconAppearance> appearance;
  std::vector<std::string> urls;
  std::optional<std::string> public_key;
  std::optional<std::string> relay_url;
  std::optional<std::string> last_url;

  static corvex::Result<HubHost> from_json(std::string_view text);
  static corvex::Result<HubHost> from_value(const json::Value& value);
  static corvex::Result<std::vector<HubHost>> list_from_json(std::string_view text);
  bool operator==(const HubHost&) const = default;
};
JSON_TYPE(HubHost);

struct ClaimedServer {
  std::string id;
  std::string name;
  std::optional<std::string> public_key;
  bool operator==(const ClaimedServer&) const = default;
};
JSON_TYPE(ClaimedServer);

// The 2xx answer of POST /api/pair.
struct Claimed {
  std::string token;
  ClaimedServer server;

  static corvex::Result<Claimed> from_json(std::string_view text);
  static corvex::Result<Claimed> from_value(const json::Value& value);
  bool operator==(const Claimed&) const = default;
};
JSON_TYPE(Claimed);

struct PairingOffer {
  std::string code;
  std::string link;
  std::vector<std::string> urls;

  static corvex::Result<PairingOffer> from_json(std::string_view text);
  static corvex::Result<PairingOffer> from_value(const json::Value& value);
  bool operator==(const PairingOffer&) const = default;
};
JSON_TYPE(PairingOffer);

struct HostConnectionFailure {
  std::string summary;
  std::string action;
  bool operator==(const HostConnectionFailure&) const = default;
};
JSON_TYPE(HostConnectionFailure);

struct HostPathReport {
  std::string kind;  // "lan", "public", "tailscale" or "relay"
  std::optional<std::string> target;
  std::string status;  // "ok", "failed" or "not-set-up"
  std::optional<std::uint64_t> ms;
  std::optional<HostConnectionFailure> failure;
  bool operator==(const HostPathReport&) const = default;
};
JSON_TYPE(HostPathReport);

struct HostConnectionReport {
  std::vector<HostPathReport> paths;
  std::optional<HostConnectionFailure> warning;

  static corvex::Result<HostConnectionReport> from_json(std::string_view text);
  static corvex::Result<HostConnectionReport> from_value(const json::Value& value);
  bool operator==(const HostConnectionReport&) const = default;
};
JSON_TYPE(HostConnectionReport);

}  // namespace api
