/*
 * Tries every way to reach a host and times each one. test_direct probes the candidate addresses
 * in order through one shared client, then adds exactly one relay entry, even when no relay can be
 * tried. Each attempt takes its start time first and hands it to path_ok or path_failed, which
 * build the entry through the same helper. test_via_hub does none of this itself and passes on the
 * hub's report.
 */
#include "hosts/host_test_connection.h"

#include <array>

#include "api/client.h"
#include "remote/connection.h"
#include "remote/noise.h"
#include "hosts/registry.h"
#include "remote/relay.h"
#include "remote/text.h"

namespace corvex::remote::host_test {
namespace {

// The suffix under which Tailscale names the machines of a tailnet.
constexpr std::string_view kTailnetSuffix = ".ts.net";

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::optional<std::array<int, 4>> ipv4(std::string_view s) {
  std::array<int, 4> parts{};
  size_t part = 0, i = 0;
  while (part < 4) {
    size_t start = i;
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) value = value * 10 + (s[i++] - '0');
    if (i == start || value > 255) return std::nullopt;
    parts[part++] = value;
    if (part < 4) {
      if (i >= s.size() || s[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != s.size()) return std::nullopt;
  return parts;
}

::api::HostPathReport report(std::string kind, std::string target, std::string status, Instant start) {
  ::api::HostPathReport r;
  r.kind = std::move(kind);
  r.target = std::move(target);
  r.status = std::move(status);
  auto now = std::chrono::steady_clock::now();
  // The difference is cast to an unsigned type, where a negative value would turn into a huge one.
  r.ms = now < start ? 0 : static_cast<std::uint64_t>(
                               std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
  return r;
}

}  // namespace

std::string address_kind(std::string_view url) {
  std::string_view rest = url;
  if (auto sep = url.find("://"); sep != std::string_view::npos) {
    rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find("://"));
  }
  // Drops the port and the path; without either, find_first_of gives npos and substr keeps
  // everything.
  rest = rest.substr(0, rest.find_first_of(":/"));
  const std::string host = ascii_lower(rest);
  if (ends_with(host, kTailnetSuffix)) return "tailscale";
  if (auto ip = ipv4(host)) {
    auto [a, b, c, d] = *ip;
    (void)c;
    (void)d;
    if (a == 100 && b >= 64 && b <= 127) return "tailscale";
    // Private ranges, loopback and link-local; of 172.x only 16 to 31 belong.
    if (a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))
      return "lan";
    return "public";
  }
  if (host == "localhost" || ends_with(host, ".local") || ends_with(host, ".lan")) return "lan";
  // The order matters: the local suffixes contain a dot too and have to be tested before this. A
  // bare name such as "nas" falls through to "lan".
  if (host.find('.') != std::string::npos) return "public";
  return "lan";
}

::api::HostPathReport path_ok(std::string kind, std::string target, Instant start) {
  return report(std::move(kind), std::move(target), "ok", start);
}

::api::HostPathReport path_failed(std::string kind, std::string target, Instant start, std::string summary,
                                  std::string action) {
  auto r = report(std::move(kind), std::move(target), "failed", start);
  r.failure = ::api::HostConnectionFailure{std::move(summary), std::move(action)};
  return r;
}

::api::HostPathReport probe_url(Connection& prober, const Host& host, const std::string& url) {
  const Instant start = std::chrono::steady_clock::now();
  const std::string kind = address_kind(url);
  auto info = prober.probe(url);
  if (!info)
    return path_failed(kind, url, start, url + " did not answer (" + info.error().message + ").",
                       "Check that the host is on, reachable on this network, and that corvex listens on that "
                       "address.");
  // A host with no id yet has nothing to compare with, so whatever answers will do. Otherwise both
  // id and key must match, since an address may by now belong to another machine.
  if (host.id.empty() || (info->id == host.id && same_key(host.public_key, info->public_key)))
    return path_ok(kind, url, start);
  return path_failed(kind, url, start, url + " is another corvex host, not the one this was paired with.",
                     "Pair this host again if it was reinstalled.");
}

// An error here means that the request to the hub failed; paths that failed in the hub's test are
// inside the returned report.
Result<::api::HostConnectionReport> test_via_hub(const ::api::ApiClient& hub, const std::string& host_id) {
  auto report = hub.post_host_test(host_id);
  if (!report) return fail(report.error().message);
  return std::move(*report);
}

::api::HostConnectionReport test_direct(const Host& host) {
  ::api::HostConnectionReport out;
  // Built from an empty Host because it serves only to probe; the real host goes to probe_url
  // separately for the identity check.
  auto prober = Connection::create(Host{}, {});
  for (const auto& url : host.candidate_urls()) out.paths.push_back(probe_url(*prober, host, url));

  std::optional<HostKey> key;
  // A key that does not decode is left out, and the relay then counts as not set up instead of
  // ending the test.
  if (host.public_key)
    if (auto k = HostKey::from_base64(*host.public_key)) key = *k;
  // The relay is tried only with a key, a relay address and an id, and not for the "local" host or
  // one reached via another.
  if (key && host.relay_url && !host.id.empty() && host.id != "local" && !host.via) {
    const Instant start = std::chrono::steady_clock::now();
    // Opening the session is the whole test; it is dropped at the end of this block.
    auto session = relay::connect(*host.relay_url, host.id, *key);
    if (session)
      out.paths.push_back(path_ok("relay", *host.relay_url, start));
    else
      out.paths.push_back(path_failed("relay", *host.relay_url, start, session.error().message + ".",
                                      "Check the relay address and that the relay is running, and that corvex "
                                      "runs on the host."));
  } else {
    ::api::HostPathReport r;
    r.kind = "relay";
    r.status = "not-set-up";
    // The address, if there is one, is still shown, for instance when only the key is missing.
    r.target = host.relay_url;
    out.paths.push_back(std::move(r));
  }
  return out;
}

}  // namespace corvex::remote::host_test
