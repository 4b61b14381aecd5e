/*
 * Carries requests and event streams to one host over a route that is chosen on demand and kept
 * until an exchange fails. Plain exchanges go from send, which holds back GETs to a stalled host,
 * through request, which retries, to attempt, which speaks HTTP or relay; streams take the same
 * route but skip the health record and the retry. Host data, the route and the health record each
 * have their own mutex. Choosing a route holds the route lock throughout and takes the host lock
 * only for short copies and updates.
 */
#include "remote/connection.h"

#include <map>

#include "remote/http_client.h"
#include "remote/http_stream.h"

namespace corvex::remote {

using namespace std::chrono_literals;

namespace {
bool is_2xx(uint16_t s) { return s >= 200 && s <= 299; }

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// With no stored key there is nothing to compare, so any server passes; a stored key that the
// server does not report is a mismatch. Keys are compared decoded, and as text only when one of
// them does not decode.
bool same_key(const std::optional<std::string>& stored, const std::optional<std::string>& reported) {
  if (!stored) return true;
  if (!reported) return false;
  auto a = HostKey::from_base64(*stored);
  auto b = HostKey::from_base64(*reported);
  if (a && b) return *a == *b;
  return *stored == *reported;
}

std::shared_ptr<Connection> Connection::create(Host host, ConnectionOptions options) {
  return std::shared_ptr<Connection>(new Connection(std::move(host), std::move(options)));
}

Connection::Connection(Host host, ConnectionOptions options)
    : agent_(std::make_unique<HttpAgent>(5s, 45s)),
      recorder_(std::move(options.recorder)),
      clock_(options.clock ? std::move(options.clock) : system_clock()),
      probe_timeout_(options.probe_timeout),
      relay_wait_(options.relay_wait),
      host_(std::move(host)) {}

Connection::~Connection() = default;

// Gives a copy, because remember can change the host from another thread.
Host Connection::host() const {
  std::lock_guard lock(host_mutex_);
  return host_;
}

bool Connection::is_local() const {
  std::lock_guard lock(host_mutex_);
  return host_.id == "local";
}

std::optional<std::string> Connection::auth_header() const {
  std::lock_guard lock(host_mutex_);
  if (!host_.token) return std::nullopt;
  return "Bearer " + *host_.token;
}

// Only 401 sets the mark and only a 2xx clears it; a 404 or 500 says nothing about the token and
// leaves it as it was. It takes the host lock through is_local, so don't call it with that lock
// held.
void Connection::update_revoked(uint16_t status) {
  if (is_local()) return;
  if (status == 401) revoked_.exchange(true);
  else if (is_2xx(status)) revoked_.exchange(false);
}

// The request carries no authorization header, so the token is not sent to an address that
// choose_route has yet to match with the host.
Result<ServerInfo> Connection::probe(const std::string& base_url) {
  HttpRequest req;
  req.method = "GET";
  req.url = base_url + "/api/server";
  req.timeout = probe_timeout_;
  auto res = agent_->send(req);
  if (!res) return res.take_error();
  if (res->status >= 400) return fail("the server answered " + std::to_string(res->status));
  return read_server_info(res->body);
}

Result<Route> Connection::resolve_route() {
  // Read before waiting for the lock, so that a choice finished during the wait shows as a changed
  // count. If two callers read 7 and the first fails, the count becomes 8 and the second returns
  // that error; a later caller reads 8 and chooses afresh.
  const uint64_t seen = choices_.load();
  std::lock_guard lock(route_mutex_);
  if (route_) {
    // A closed relay session is dropped here; a direct route is returned unchecked and goes only
    // through route_error.
    if (auto* relay = std::get_if<RelaySession>(&*route_); !relay || !relay->is_closed()) return *route_;
    route_.reset();
  }
  // A choice that failed while this caller waited for the lock is its answer too: choosing again
  // would probe the same addresses once more for every exchange that was waiting.
  if (choices_.load() != seen && last_choice_error_) return *last_choice_error_;
  auto chosen = choose_route();
  if (chosen) {
    route_ = *chosen;
    last_choice_error_.reset();
  } else {
    last_choice_error_ = chosen.error();
  }
  choices_.fetch_add(1);
  return chosen;
}

// Tries the local address, then `via`, then each candidate address, then the relay. The first two
// are taken without a probe, so a dead one shows only when a request fails. It works on a copy of
// the host, so the host lock is free during the probes.
Result<Route> Connection::choose_route() {
  Host h = host();
  if (h.id == "local") {
    return Route(DirectRoute{h.urls.empty() ? std::string("http://127.0.0.1:4780") : h.urls.front()});
  }
  if (auto via = h.via_url()) return Route(DirectRoute{*via});

  std::vector<std::string> failures;
  for (const auto& url : h.candidate_urls()) {
    auto info = probe(url);
    if (!info) {
      failures.push_back(url + ": " + info.error().message);
      continue;
    }
    // The server id is no secret: a host we hold a key for must also report that key.
    if (!h.id.empty() && (info->id != h.id || !same_key(h.public_key, info->public_key))) {
      failures.push_back(url + " is another host");
      continue;
    }
    remember(url, *info);
    return Route(DirectRoute{url});
  }
  // The relay needs both the id and the key of the host, so a host never reached before can't be
  // found this way.
  if (h.relay_url && h.public_key && !h.id.empty() && !h.via) {
    auto key = HostKey::from_base64(*h.public_key);
    if (!key) return key.take_error();
    auto session = relay::connect(*h.relay_url, h.id, *key);
    if (session) return Route(std::move(*session));
    failures.push_back("relay: " + session.error().message);
  }
  return fail(h.name + " is unreachable (" + join(failures, "; ") + ")");
}

void Connection::remember(const std::string& url, const ServerInfo& info) {
  std::string key;
  Host copy;
  {
    std::lock_guard lock(host_mutex_);
    // Taken before the id and name below can change, so the recorder gets the key the host had
    // until now.
    key = host_.key();
    // Nothing would change, so the hosts file is not written again.
    if (host_.last_url == url && !host_.id.empty()) return;
    if (host_.id.empty()) {
      host_.id = info.id;
      host_.name = info.name;
      host_.public_key = info.public_key;
      host_.relay_url = info.relay ? std::optional<std::string>(info.relay->url) : std::nullopt;
    }
    host_.last_url = url;
    copy = host_;
  }
  // The host lock is already released, so callers of host() don't wait for the file.
  if (recorder_) {
    std::lock_guard file_lock(hosts_file_lock());
    (void)recorder_->update_host(key, copy);  // a failure leaves the route chosen
  }
}

void Connection::route_error() {
  std::lock_guard lock(route_mutex_);
  route_.reset();
}

Result<HubAnswer> Connection::attempt(const Route& route, const std::string& method, const std::string& path,
                                      const std::optional<std::string>& content_type,
                                      const std::optional<std::string>& body, const AnswerCheck* check) {
  auto auth = auth_header();
  if (auto* relay = std::get_if<RelaySession>(&route)) {
    std::map<std::string, std::string> headers;
    if (auth) headers["authorization"] = *auth;
    if (content_type) headers["content-type"] = *content_type;
    return relay::collect_response(*relay, method, path, headers, body, relay_wait_, check);
  }
  HttpRequest req;
  req.method = method;
  req.url = std::get<DirectRoute>(route).base_url + path;
  if (auth) req.headers.emplace_back("authorization", *auth);
  if (content_type) req.headers.emplace_back("content-type", *content_type);
  req.body = body;
  req.check = check;
  auto res = agent_->send(req);
  if (!res) return res.take_error();
  return HubAnswer{media_type(res->content_type), std::move(res->body), res->status};
}

Result<HubAnswer> Connection::request(const std::string& method, const std::string& path,
                                      const std::optional<std::string>& content_type,
                                      const std::optional<std::string>& body, const AnswerCheck* check) {
  // Repeating a GET is harmless, but after a lost answer the host may already have acted on
  // another method, so those are tried once.
  int attempts = method == "GET" ? 2 : 1;
  Error last;
  for (int i = 0; i < attempts; ++i) {
    auto route = resolve_route();
    if (!route) return route.take_error();
    auto answer = attempt(*route, method, path, content_type, body, check);
    // Any status counts as an answer: a 500 is returned, not retried.
    if (answer) {
      update_revoked(answer->status);
      return answer;
    }
    last = answer.take_error();
    // The host answered, only too much: the same request would fetch it all again.
    if (last.message == kAnswerTooLarge) break;
    // Makes the next resolve_route choose again, so the second attempt may take another address.
    route_error();
  }
  return last;
}

// Only GETs are held back while the host is stalled; other methods always go out, and all are
// entered in the health record.
Result<HubAnswer> Connection::send(const std::string& method, const std::string& path,
                                   const std::optional<std::string>& content_type,
                                   const std::optional<std::string>& body, const AnswerCheck* check) {
  if (method == "GET") {
    std::unique_lock lock(health_mutex_);
    auto now = clock_->now();
    double x = health::jitter(clock_->wall());
    if (health::is_stalled(health_, now)) {
      // While stalled, one GET at a time serves as the test of the host: others are refused as
      // long as a request is in flight or the retry time has not come.
      if (!health_.in_flight.empty() || (health_.next_retry && now < *health_.next_retry)) {
        lock.unlock();
        return fail(host().name + " is not answering");
      }
      // Moved under the same lock as the check, so a GET arriving before this one is in
      // `in_flight` finds the new time.
      health_.next_retry = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     health::retry_delay(health_.failures, x));
    }
  }
  uint64_t id;
  {
    std::lock_guard lock(health_mutex_);
    id = health_.next_id++;
    health_.in_flight[id] = {clock_->now(), !body || body->empty()};
  }
  // Runs without the health lock, so other requests and health() don't wait for this one.
  auto result = request(method, path, content_type, body, check);
  {
    std::lock_guard lock(health_mutex_);
    // An error status is a success here, since the host did answer.
    if (result) health::record_success(health_, id, clock_->now());
    else health::record_failure(health_, id);
  }
  return result;
}

health::HealthSnapshot Connection::health() const {
  std::lock_guard lock(health_mutex_);
  return {health_.last_success, health::is_stalled(health_, clock_->now())};
}

// Gives Finished when the stream ends or `stop` asks for it, the answer itself for a status
// outside 2xx, and an error for a lost route, a silent host or a failing sink. It is not retried,
// as pieces may already have reached the sink.
StreamResult Connection::stream(const std::string& method, const std::string& path,
                                const std::optional<std::string>& body, std::chrono::milliseconds idle_limit,
                                const std::function<bool()>& stop, const ChunkSink& sink) {
  auto route = resolve_route();
  if (!route) return route.take_error();
  std::map<std::string, std::string> headers{{"accept", "text/event-stream"}};
  if (auto auth = auth_header()) headers["authorization"] = *auth;
  if (body) headers["content-type"] = "application/json";
  auto take = [&sink](std::string_view piece) -> Result<void> { return sink ? sink(piece) : ok(); };

  StreamResult result = fail("the stream did not start");
  if (auto* relay = std::get_if<RelaySession>(&*route)) {
    auto req = relay::request(*relay, method, path, headers, body);
    if (!req) {
      result = req.take_error();
    } else {
      // Set once the host answers with an error status; later chunks then go into its body and not
      // to the sink.
      std::optional<HubAnswer> held;
      std::chrono::steady_clock::duration silence{};  // time spent waiting, on the connection's clock
      for (;;) {
        // Asked before each wait of at most 250 ms, so a quiet host can't delay a stop for longer.
        if (stop && stop()) {
          result = StreamOutcome(Finished{});
          break;
        }
        const auto asked = clock_->now();
        auto event = req->events().recv_for(250ms);
        if (!event) {
          // Looked at only when no event came, so events already queued are delivered before the
          // closing is reported.
          if (relay->is_closed()) {
            result = fail("the relay connection closed");
            break;
          }
          // Adds up only empty waits: with a limit of 45 s and real time, about 180 of them in a
          // row end the stream. Any event starts the sum again.
          silence += clock_->now() - asked;
          if (silence >= idle_limit) {
            result = fail("the host stopped answering");
            break;
          }
          continue;
        }
        silence = {};
        if (auto* head = std::get_if<relay_event::Head>(&*event)) {
          update_revoked(head->status);
          if (is_2xx(head->status)) {
            // The head can bring the first bytes of the body, which must reach the sink before any
            // chunk.
            if (!head->body.empty()) {
              if (auto r = take(head->body); !r) {
                result = r.take_error();
                break;
              }
            }
            if (!head->streamed) {
              result = StreamOutcome(Finished{});
              break;
            }
          } else {
            // Dropping the request at the end cancels what the host would still send.
            HubAnswer answer{head->content_type, {}, head->status};
            // The answer is complete when enough of the body is kept or when nothing follows the
            // head.
            if (keep_error_body(answer.body, head->body) || !head->streamed) {
              result = StreamOutcome(std::move(answer));
              break;
            }
            held = std::move(answer);
          }
        } else if (auto* chunk = std::get_if<relay_event::Chunk>(&*event)) {
          if (held) {
            if (keep_error_body(held->body, chunk->bytes)) {
              result = StreamOutcome(std::move(*held));
              break;
            }
          } else if (auto r = take(chunk->bytes); !r) {
            result = r.take_error();
            break;
          }
        } else {
          auto& end = std::get<relay_event::End>(*event);
          // An error at the end wins over a held answer, which is then dropped.
          if (end.error) result = fail(*end.error);
          else if (held) result = StreamOutcome(std::move(*held));
          else result = StreamOutcome(Finished{});
          break;
        }
      }
    }
  } else {
    const std::string& base = std::get<DirectRoute>(*route).base_url;
    // Plain HTTP goes through http_stream, which also takes the connection's clock; other
    // addresses go through stream_answer. Both report the status as it arrives, so the revoked
    // mark does not wait for the stream's end.
    if (base.rfind("http://", 0) == 0) {
      http_stream::Request req;
      req.base_url = base;
      req.method = method;
      req.path = path;
      req.headers.assign(headers.begin(), headers.end());
      req.body = body;
      req.idle_limit = idle_limit;
      req.clock = clock_;
      req.stop = stop;
      req.on_status = [this](uint16_t status) { update_revoked(status); };
      req.sink = take;
      result = http_stream::request(req);
    } else {
      HttpRequest req;
      req.method = method;
      req.url = base + path;
      req.headers.assign(headers.begin(), headers.end());
      req.body = body;
      result = stream_answer(req, idle_limit, stop, take, [this](uint16_t status) { update_revoked(status); });
    }
  }
  if (!result) {
    // A failing sink lands here too, so it also costs the route.
    route_error();
  } else if (auto* answer = std::get_if<HubAnswer>(&*result)) {
    update_revoked(answer->status);
  }
  return result;
}

// Turns an answer outside 2xx into a failure such as "/x answered 404". The sink returns nothing,
// so only `stop` lets the caller end the stream early.
Result<void> http_stream::get(Connection& connection, const std::string& path, const std::function<bool()>& stop,
                              const std::function<void(std::string_view)>& sink) {
  auto r = connection.stream("GET", path, std::nullopt, 45s, stop, [&sink](std::string_view piece) {
    if (sink) sink(piece);
    return ok();
  });
  if (!r) return r.take_error();
  if (auto* answer = std::get_if<HubAnswer>(&*r)) return fail(path + " answered " + std::to_string(answer->status));
  return ok();
}

}  // namespace corvex::remote
