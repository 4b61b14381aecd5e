// The fixture hub's answers: route files' answers, event streams, the routes every hub has
// and pairing.
#include "hub_impl.h"

namespace fixture_hub {

// Turns one parsed request into one answer. dispatch hands control paths to control, logs the rest
// and sees that they get an answer; route_request asks, in order, the token check, the flood,
// overrides, code routes, builtin, the demo and the data routes, and ends with a 404. answer_spec
// plays a route's spec and may pass on to run_events, which keeps its thread for the life of the
// stream while push_event and close_streams reach it from other threads through its EventSub.
// Where both are held, events_mutex is taken before the subscription's own mutex.
void FixtureHub::Impl::push_event(const std::string& path, const std::string& text) {
  std::lock_guard lock(events_mutex);
  for (auto& s : subs) {
    if (s->path != path) continue;
    std::lock_guard l(s->mutex);
    s->queue.push_back(text);
    s->cv.notify_all();
  }
}

// An empty path closes the streams of all paths. The queue is left alone, so run_events still
// sends what was pushed before the close and then ends.
void FixtureHub::Impl::close_streams(const std::string& path) {
  std::lock_guard lock(events_mutex);
  for (auto& s : subs) {
    if (!path.empty() && s->path != path) continue;
    std::lock_guard l(s->mutex);
    s->closed = true;
    s->cv.notify_all();
  }
}

std::size_t FixtureHub::Impl::open_streams(const std::string& path) const {
  std::lock_guard lock(events_mutex);
  std::size_t n = 0;
  for (auto& s : subs) n += s->path == path ? 1 : 0;
  return n;
}

// Holds an event stream open: initial events, injected ones, keep-alive comments, a clean end.
void FixtureHub::Impl::run_events(const std::string& path, const json& initial, Reply& reply) {
  auto sub = std::make_shared<EventSub>();
  sub->path = path;
  {
    // Subscribed before the first byte goes out: an event pushed as soon as the client has read
    // the greeting is queued rather than lost, and follows the initial events.
    std::lock_guard lock(events_mutex);
    subs.push_back(sub);
  }
  auto leave = [&] {
    std::lock_guard lock(events_mutex);
    subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
  };
  if (!reply.begin(200, "text/event-stream") || !reply.chunk(": connected\n\n")) {
    leave();
    return;
  }
  if (initial.is_array()) {
    for (auto& e : initial) {
      if (!reply.chunk(sse_event(e))) {
        leave();
        return;
      }
    }
  }
  auto last = Clock::now();
  for (;;) {
    std::deque<std::string> batch;
    bool closed = false;
    {
      std::unique_lock lock(sub->mutex);
      // The limit of 100 ms lets the loop notice a stop, a cancelled reply or a due keep-alive
      // while no event comes.
      sub->cv.wait_for(lock, std::chrono::milliseconds(100),
                       [&] { return !sub->queue.empty() || sub->closed; });
      // The whole queue is taken under the lock and written after it, so a slow client doesn't
      // hold up push_event.
      batch.swap(sub->queue);
      closed = sub->closed;
    }
    bool ok = true;
    for (auto& text : batch) ok = ok && reply.chunk(text);
    if (!ok || stopping || reply.cancelled()) break;
    if (closed) {
      reply.end();
      break;
    }
    // Events don't move `last`, so a busy stream gets the comments too. A quiet one comes by about
    // every 100 ms: with keepalive_ms at 250 the comment leaves at about 300.
    if (Clock::now() - last >= std::chrono::milliseconds(opt.keepalive_ms)) {
      if (!reply.chunk(": keep-alive\n\n")) break;
      last = Clock::now();
    }
  }
  leave();
}

void FixtureHub::Impl::answer_spec(const RouteSpec& route, const Request& r, Reply& reply) {
  const json& s = route.spec;
  Params params = r.params;
  for (auto& p : builtins()) params.push_back(p);
  const int status = s.value("status", 200);
  const int delay = s.value("delayMs", 0);
  if (s.value("drop", false)) {
    if (delay) sleep_ms(delay);
    Response resp;
    resp.drop = true;
    reply.send(resp);
    return;
  }
  // `false` turns the stream off and the spec is answered as a plain one; an array gives the
  // initial events, and `true` or another value opens a stream without them.
  if (s.contains("events") && (s["events"].is_boolean() ? s["events"].get<bool>() : true)) {
    if (delay && !sleep_ms(delay)) return;
    run_events(r.path, s["events"].is_array() ? substitute(s["events"], params) : json(), reply);
    return;
  }
  Response resp;
  resp.status = status;
  resp.delay_ms = delay;
  if (s.value("empty", false)) {
    resp.empty = true;
  } else if (s.contains("text")) {
    resp.body = substitute_text(s["text"].get<std::string>(), params);
    resp.content_type = "text/plain; charset=utf-8";
  } else if (s.contains("base64")) {
    auto bytes = noise::from_base64(s["base64"].get<std::string>());
    resp.body = bytes ? to_string(*bytes) : std::string();
    resp.content_type = "application/octet-stream";
  } else if (s.contains("body")) {
    resp.body = substitute(s["body"], params).dump();
  } else {
    resp.body = status == 204 ? "" : "{}";
    if (status == 204) resp.empty = true;
  }
  if (s.contains("contentType") && s["contentType"].is_string()) resp.content_type = s["contentType"];
  if (s.contains("cutAfter") && s["cutAfter"].is_number_unsigned()) resp.cut_after = s["cutAfter"].get<std::size_t>();
  if (s.contains("headers") && s["headers"].is_object()) {
    for (auto& [k, v] : s["headers"].items())
      if (v.is_string()) resp.headers.emplace_back(k, v.get<std::string>());
  }
  if (s.contains("stream") && s["stream"].is_object()) {
    const json& st = s["stream"];
    // send carries resp.delay_ms, but a streamed answer goes through begin, so the delay is slept
    // here.
    if (delay && !sleep_ms(delay)) return;
    std::vector<std::string> chunks;
    if (st.contains("chunks") && st["chunks"].is_array()) {
      for (auto& c : st["chunks"]) chunks.push_back(c.is_string() ? substitute_text(c.get<std::string>(), params) : c.dump());
    } else {
      // At least 1, or the loop would never advance. A body of 20000 bytes with the default size
      // goes out as 8192, 8192 and 3616.
      const std::size_t size = std::max<std::size_t>(1, st.value("chunkSize", 8192));
      for (std::size_t i = 0; i < resp.body.size(); i += size) chunks.push_back(resp.body.substr(i, size));
    }
    const int interval = st.value("intervalMs", 0);
    if (!reply.begin(status, resp.content_type)) return;
    for (auto& c : chunks) {
      if (interval && !sleep_ms(interval)) return;
      if (reply.cancelled() || !reply.chunk(c)) return;
    }
    if (st.value("hold", false)) {
      while (!reply.cancelled() && sleep_ms(100)) {
      }
      return;
    }
    // "cut": the connection ends after the chunks without the closing empty chunk, as when it drops.
    if (!st.value("cut", false)) reply.end();
    return;
  }
  reply.send(std::move(resp));
}

void FixtureHub::Impl::dispatch(Request& r, ReplyBase& reply) {
  if (r.path.rfind("/__fixture/", 0) == 0) {
    // A control body of the wrong shape is the test's mistake: say so rather than stop the hub.
    try {
      control(r, reply);
    } catch (const std::exception& e) {
      if (!reply.answered()) reply.send(Response::json(400, error_body(std::string("bad control request: ") + e.what())));
    }
    return;
  }
  // Logged before routing, so a request shows in the log while its answer is still held open; seq
  // ties the later status to this entry.
  const std::uint64_t seq = record(r, false);
  reply.on_status = [this, seq](int status) { record_status(seq, status); };
  try {
    route_request(r, reply);
  } catch (const std::exception& e) {
    if (!reply.answered()) reply.send(Response::json(500, error_body(std::string("the fixture route failed: ") + e.what())));
  }
  if (!reply.answered()) reply.send(Response::json(500, error_body("the fixture route gave no answer")));
  record_status(seq, reply.status());
}

void FixtureHub::Impl::route_request(Request& r, Reply& reply) {
  // A client has no token until it has paired, so these two are open.
  const bool open = (r.method == "GET" && r.path == "/api/server") || (r.method == "POST" && r.path == "/api/pair");
  if (!open && r.path.rfind("/api/", 0) == 0 && !authorized(r)) {
    reply.send(Response::json(401, error_body("unauthorized")));
    return;
  }
  if (answer_flood(r, reply)) return;
  {
    std::unique_lock lock(mutex);
    Params params;
    if (const RouteSpec* o = best_route(overrides, r.method, r.path, r.query, params)) {
      // A copy, as the pointer goes into overrides, which a control request may clear or grow once
      // the lock is released; and it is released first because the answer may sleep or stream for
      // long.
      RouteSpec copy = *o;
      // Counted down under the lock, so two requests at once can't take the same use.
      if (o->times > 0) const_cast<RouteSpec*>(o)->times--;
      lock.unlock();
      r.params = params;
      answer_spec(copy, r, reply);
      return;
    }
    const CodeRoute* best = nullptr;
    for (auto& c : code_routes) {
      auto m = c.pattern.match(r.method, r.path, r.query);
      // With >=, the later of two equally specific routes wins.
      if (m && (!best || c.pattern.specificity() >= best->pattern.specificity())) {
        best = &c;
        params = *m;
      }
    }
    if (best) {
      Handler h = best->handler;
      lock.unlock();
      r.params = params;
      h(r, reply);
      return;
    }
  }
  if (builtin(r, reply)) return;
  if (demo) demo->follow_worktree(r);
  if (demo && demo->handle(r, reply)) return;
  Params params;
  RouteSpec found;
  bool have = false;
  {
    std::lock_guard lock(mutex);
    if (const RouteSpec* d = best_route(data_routes, r.method, r.path, r.query, params)) {
      found = *d;
      // A "terminal" route gives a socket's first output, not an HTTP answer: a request whose best
      // match is one gets the 404.
      have = !d->spec.contains("terminal");
    }
  }
  if (have) {
    r.params = params;
    answer_spec(found, r, reply);
    return;
  }
  reply.send(Response::json(404, error_body("no fixture route for " + r.method + " " + r.path)));
}

// Mirrors route_request's choices without answering, so the two must change together. The flood
// needs no check here: it takes only GETs and leaves out /api/server, so it meets none of the
// routes below.
bool FixtureHub::Impl::answers_at_once(const Request& r) {
  if (r.path.rfind("/__fixture/", 0) == 0) return false;
  // As route_request decides: the refusal first, then overrides and code routes, then these.
  const bool open = (r.method == "GET" && r.path == "/api/server") || (r.method == "POST" && r.path == "/api/pair");
  if (!open && r.path.rfind("/api/", 0) == 0 && !authorized(r)) return true;
  const bool own = open || (r.method == "POST" && r.path == "/api/pairing-offers") ||
                   (r.method == "DELETE" && r.path.rfind("/api/pairing-offers/", 0) == 0);
  if (!own) return false;
  std::lock_guard lock(mutex);
  Params params;
  // A spec may sleep or stream and a handler may take its time, so a match in either rules out an
  // answer at once.
  if (best_route(overrides, r.method, r.path, r.query, params)) return false;
  for (auto& c : code_routes)
    if (c.pattern.match(r.method, r.path, r.query)) return false;
  return true;
}

bool FixtureHub::Impl::builtin(const Request& r, Reply& reply) {
  if (r.method == "GET" && r.path == "/api/server") {
    json body = {{"id", opt.server_id}, {"name", opt.name}, {"publicKey", public_key},
                 {"relay", opt.relay ? json{{"url", relay_url()}} : json(nullptr)},
                 {"version", "fixture"}};
    reply.send(Response::json(200, body.dump()));
    return true;
  }
  if (r.method == "GET" && r.path == "/api/events") {
    run_events(r.path, json(), reply);
    return true;
  }
  if (r.method == "POST" && r.path == "/api/pair") {
    pair(r, reply);
    return true;
  }
  if (r.method == "POST" && r.path == "/api/pairing-offers") {
    std::string code = opt.pair_code;
    // Ten characters are shown in two halves, "ABCDEFGHJK" as "ABCDE-FGHJK"; a code of another
    // length stays as it is.
    json body = {{"code", code.size() == 10 ? code.substr(0, 5) + "-" + code.substr(5) : code},
                 {"link", pairing_link()},
                 {"urls", json::array({url()})}};
    reply.send(Response::json(200, body.dump()));
    return true;
  }
  if (r.method == "DELETE" && r.path.rfind("/api/pairing-offers/", 0) == 0) {
    Response resp;
    resp.status = 204;
    resp.empty = true;
    reply.send(resp);
    return true;
  }
  return false;
}

void FixtureHub::Impl::pair(const Request& r, Reply& reply) {
  // Parsing without exceptions makes a malformed body a discarded value, which isn't an object and
  // gets the 400 below.
  json body = json::parse(r.body, nullptr, false);
  if (!body.is_object() || !body.contains("code") || !body["code"].is_string()) {
    reply.send(Response::json(400, error_body("A pairing request needs a code")));
    return;
  }
  const std::string code = bare_code(body["code"].get<std::string>());
  std::string token;
  {
    // Looked up and marked used under one lock: of two requests racing with a one-use code, one
    // gets the token and the other the 403.
    std::lock_guard lock(mutex);
    auto it = pairings.find(code);
    if (it == pairings.end() || (it->second.used && !it->second.reusable)) {
      reply.send(Response::json(403, error_body("This pairing code is not valid")));
      return;
    }
    it->second.used = true;
    token = it->second.token;
    paired.push_back({{"code", code},
                      {"deviceName", body.value("deviceName", "")},
                      {"platform", body.value("platform", "")},
                      {"via", r.via}});
  }
  json answer = {{"token", token},
                 {"server", {{"id", opt.server_id}, {"name", opt.name}, {"publicKey", public_key}}}};
  reply.send(Response::json(200, answer.dump()));
}

}  // namespace fixture_hub
