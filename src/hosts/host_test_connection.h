#pragma once
// Testing how a directly reached host answers: each of its addresses, then its relay, each with a
// plain-sentence summary and action when it fails.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/host.h"
#include "remote/host.h"
#include "result.h"

namespace api {
class ApiClient;
}

namespace corvex::remote {

class Connection;

namespace host_test {

using Instant = std::chrono::steady_clock::time_point;

// Never fails: every problem is a failed path.
::api::HostConnectionReport test_direct(const Host& host);
// `prober` is the test's client: a connection used only for its probe.
::api::HostPathReport probe_url(Connection& prober, const Host& host, const std::string& url);
// A host reached via the local hub: the hub tests it (POST /api/hosts/{id}/test).
Result<::api::HostConnectionReport> test_via_hub(const ::api::ApiClient& hub, const std::string& host_id);
// "lan", "public" or "tailscale".
std::string address_kind(std::string_view url);
::api::HostPathReport path_ok(std::string kind, std::string target, Instant start);
::api::HostPathReport path_failed(std::string kind, std::string target, Instant start, std::string summary,
                                  std::string action);

}  // namespace host_test
}  // namespace corvex::remote
