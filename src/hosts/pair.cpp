/*
 * Pairs this computer with a new host and records the result in the hosts file. pair_host parses
 * the pasted text and lets the local hub pair when it answers; otherwise exchange tries each
 * address in turn and then the relay. Both routes end alike: under the hosts file lock the file is
 * loaded again, one store function edits it in memory, and it is saved. The network calls come
 * before the lock is taken, so a slow host does not hold up other writers.
 */
#include "hosts/pair.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "api/client.h"
#include "json/json.h"
#include "json/value.h"
#include "remote/connection.h"
#include "remote/http_client.h"
#include "remote/noise.h"
#include "hosts/hosts_file.h"
#include "hosts/registry.h"
#include "hosts/secret_store.h"
#include "remote/relay.h"

namespace corvex::remote {

// The hub's default name becomes the name, and the entry's own name is kept as custom only when it
// differs: default "studio" with name "Desk" gives name "studio" and custom name "Desk". No token
// is set here; `via` records the hub that listed the host.
Host Host::from_hub_host(const ::api::HubHost& entry, const std::string& hub_url) {
  Host h;
  h.id = entry.id;
  h.name = entry.default_name && !entry.default_name->empty() ? *entry.default_name : entry.name;
  if (entry.name != h.name) h.custom_name = entry.name;
  h.urls = entry.urls;
  h.public_key = entry.public_key;
  h.relay_url = entry.relay_url;
  h.last_url = entry.last_url;
  h.appearance = entry.appearance;
  h.via = hub_url;
  return h;
}

namespace pair {
namespace {

// The same base64 key may be written with or without its padding, so both sides go through this
// before they are compared: "AbC=" and "AbC" then match.
std::string without_padding(std::string_view s) {
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  return std::string(s);
}

std::string without_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

// Addresses are compared as exact text, so a different letter case counts as a different address.
// With no address on either side the answer is false, so a host known only by its relay is not
// matched here.
bool shares_url(const Host& entry, const std::vector<std::string>& urls) {
  for (const auto& u : entry.urls)
    for (const auto& v : urls)
      if (u == v) return true;
  return false;
}

}  // namespace

// The list is empty when no address was tried, as with a link that gives only a relay. Two
// failures "a: timeout" and "b: refused" read "The host is unreachable (a: timeout; b: refused)".
std::string unreachable_text(const std::vector<std::string>& failures) {
  if (failures.empty()) return "The host is unreachable";
  std::string joined;
  for (const auto& f : failures) {
    if (!joined.empty()) joined += "; ";
    joined += f;
  }
  return "The host is unreachable (" + joined + ")";
}

// A 2xx body must parse as a claim. For other statuses the host's own "error" text wins if the
// body is a JSON object that has one; a 502 with an HTML page gives "Pairing failed (502)".
Result<::api::Claimed> read_answer(uint16_t status, std::string_view body) {
  if (status >= 200 && status < 300) return ::api::Claimed::from_json(body);
  if (auto v = json::parse(body); v && v->is_object()) {
    if (const auto* e = v->find("error"); e && e->is_string()) return fail(e->as_string());
  }
  return fail("Pairing failed (" + std::to_string(status) + ")");
}

Result<Host> host_from_claim(const PairRequest& request, const ::api::Claimed& claimed,
                             const std::optional<std::string>& relay, const std::optional<std::string>& answered) {
  // Checked only when the link named a server; a typed address and code carries neither a server
  // nor a key, so it passes both checks.
  if (request.server && *request.server != claimed.server.id)
    return fail("The host that answered is not the one in the link");
  if (request.key && claimed.server.public_key &&
      without_padding(*request.key) != without_padding(*claimed.server.public_key))
    return fail("The host's key does not match the link");
  Host h;
  h.id = claimed.server.id;
  h.name = claimed.server.name;
  h.urls = request.urls;
  h.token = claimed.token;
  // The link's key takes precedence over the one the host reported, and the field stays unset when
  // neither gave one.
  h.public_key = request.key ? request.key : claimed.server.public_key;
  if (relay) h.relay_url = without_slashes(*relay);
  h.last_url = answered;
  return h;
}

std::string pair_body(const PairRequest& request, const std::string& device_name) {
  json::Writer w;
  w.begin_object()
      .member("code", request.code)
      .member("deviceName", device_name)
      .member("platform", std::string("desktop"))
      .end_object();
  return w.take();
}

// `request` must be the parse of this same `text`. A link is forwarded whole and may hold no
// address at all, while a typed request has exactly one, which is why front() may be used in the
// other branch.
std::string hub_pair_body(std::string_view text, const PairRequest& request) {
  json::Writer w;
  w.begin_object();
  if (is_link(text))
    w.member("link", std::string(trim_unicode(text)));
  else
    w.member("url", request.urls.front()).member("code", request.code);
  w.end_object();
  return w.take();
}

// Moves on to the next address, and finally to the relay, only while nothing has answered. As soon
// as one side answers, its result is final, be it a claim or a refusal.
Result<Host> exchange(const PairRequest& request) {
  const std::string body = pair_body(request, registry::device_name());
  HttpAgent agent(std::chrono::seconds(10), std::chrono::seconds(10));
  std::vector<std::string> failures;
  for (const auto& url : request.urls) {
    HttpRequest req{"POST", url + "/api/pair", {{"content-type", "application/json"}}, body, std::nullopt};
    bool answered = false;
    auto answer = agent.send(req, &answered);
    if (!answer && answered) return answer.error();  // this address answered: it decides
    if (!answer) {
      failures.push_back(url + ": " + answer.error().message);
      continue;
    }
    // A refusal sent over HTTP ends the loop too: if the first address answers 403, the second is
    // not tried.
    auto claimed = read_answer(answer->status, answer->body);
    if (!claimed) return claimed.error();
    std::optional<std::string> relay = request.relay;
    // A typed address brings no relay, so the host is asked for its own. By now the code is
    // claimed, so a failed probe is ignored and the relay stays unset; returning an error here
    // would lose the token just received.
    if (!relay) {
      auto probe = Connection::create(Host{}, {});
      if (auto info = probe->probe(url); info && info->relay) relay = info->relay->url;
    }
    return host_from_claim(request, *claimed, relay, url);
  }

  // The relay route needs the server id, the key and the relay address together. A typed address
  // and code has none of them and stops here with the list of failed addresses.
  if (!request.server || !request.key || !request.relay) return fail(unreachable_text(failures));
  auto key = HostKey::from_base64(*request.key);
  if (!key) return key.error();
  auto session = relay::connect(*request.relay, *request.server, *key);
  if (!session) return fail(unreachable_text(failures) + " (and the relay: " + session.error().message + ")");
  auto answer = relay::collect_response(*session, "POST", "/api/pair", {{"content-type", "application/json"}}, body,
                                        std::chrono::seconds(30));
  if (!answer) return answer.error();
  auto claimed = read_answer(answer->status, answer->body);
  if (!claimed) return claimed.error();
  return host_from_claim(request, *claimed, request.relay, std::nullopt);
}

void store_direct(HostFile& file, Host host) {
  const std::string key = host.key();
  // An entry is replaced if it has the same key, or if it has no token yet and shares an address.
  // One that holds a token under another key stays, even at the same address.
  auto matches = [&](const Host& e) { return e.key() == key || (!e.token && shares_url(e, host.urls)); };
  bool placed = false;
  for (auto it = file.hosts.begin(); it != file.hosts.end();) {
    if (!matches(*it)) {
      ++it;
      continue;
    }
    // The first match is replaced where it stands, so the host keeps its place in the list; later
    // matches are duplicates and are erased.
    if (placed) {
      it = file.hosts.erase(it);
      continue;
    }
    host.custom_name = it->custom_name;
    host.icon = it->icon;
    // This must run before the entry is overwritten, since it needs the old key. The host is then
    // copied, not moved, because `matches` still reads its addresses for the entries that follow.
    if (file.selected == it->key()) file.selected = key;
    *it = host;
    placed = true;
    ++it;
  }
  if (!placed) file.hosts.push_back(std::move(host));
}

void store_via_hub(HostFile& file, const Host& host) {
  // Keys of token-less entries at the same address are collected first, so that the selection can
  // move to the hub's entry before they are erased.
  std::vector<std::string> gone;
  for (const auto& e : file.hosts)
    if (!e.token && shares_url(e, host.urls)) gone.push_back(e.key());
  for (const auto& k : gone)
    if (file.selected == k) file.selected = host.key();
  std::erase_if(file.hosts, [&](const Host& e) {
    for (const auto& k : gone)
      if (e.key() == k) return true;
    return false;
  });
  // Replacing by id keeps a host that is paired again from being listed twice.
  for (auto& e : file.hub) {
    if (e.id == host.id) {
      e = host;
      return;
    }
  }
  file.hub.push_back(host);
}

Result<std::string> pair_host(const HostRegistry& registry, std::string_view text) {
  auto request = parse_pairing_text(text);
  if (!request) return request.error();

  const ::api::ApiClient local(registry.local_connection());
  // Serves as a test of whether a hub is running; without an answer the direct route is taken.
  if (local.get_server()) {
    auto body = json::parse(hub_pair_body(text, *request));
    if (!body) return fail(body.error().message);
    auto entry = local.post_hosts_pair(*body);
    // A hub too old to pair for us answers 404; pair directly then.
    if (entry || !entry.error().is_status(404)) {
      // Failures other than 404 end the pairing here, without trying the direct route.
      if (!entry) return fail(entry.error().message);
      Host host = Host::from_hub_host(*entry, registry.hub_url());
      std::lock_guard lock(hosts_file_lock());
      HostFile file = HostFile::load(registry.hosts_path());
      store_via_hub(file, host);
      if (auto saved = HostFile::save(registry.hosts_path(), file); !saved) return saved.error();
      return host.key();
    }
  }

  // A code works once: claimed with nowhere to keep the token it gives, it would be used up for
  // nothing and the user would need a new one from the other computer.
  if (auto store = secret_store()->keys(hosts_file_app_id(registry.hosts_path())); !store) {
    std::fprintf(stderr, "corvex: %s\n", store.error().message.c_str());
    return fail("This computer has no secret store (keyring) to keep the host's token in, so the code was not "
                "used. Start one and pair again.");
  }

  auto host = exchange(*request);
  if (!host) return host.error();
  // The load belongs inside the lock: changes saved by others while the exchange ran are then part
  // of what is edited and written back.
  std::lock_guard lock(hosts_file_lock());
  HostFile file = HostFile::load(registry.hosts_path());
  // Read before the host is moved away on the next line.
  const std::string key = host->key();
  store_direct(file, std::move(*host));
  if (auto saved = HostFile::save(registry.hosts_path(), file); !saved) return saved.error();
  return key;
}

}  // namespace pair

namespace registry {
// The slot's mutex is held only for the assignment, not during the pairing, so a prompt polling
// the slot is not blocked. On failure the slot is left as it was.
Result<void> pair_in_background(std::string_view text, PairedSlot& slot) {
  auto key = pair::pair_host(get(), text);
  if (!key) return key.error();
  std::lock_guard lock(slot.mutex);
  slot.key = std::move(*key);
  return {};
}
}  // namespace registry

}  // namespace corvex::remote
