// The fixture hub's control routes ("/__fixture/…"): what tests read and set.
#include "hub_impl.h"

namespace fixture_hub {

// Reads and sets the hub's state for tests while it serves other requests. The body is parsed
// once, an empty one counting as {}, and the first branch whose method and path fit does the work,
// answers and returns; a field of the wrong type throws out of here and dispatch makes it a 400.
// Other threads use the same state, so the routes, pairing and knobs are changed under `mutex`,
// the log under log_mutex and the streams under events_mutex.
void FixtureHub::Impl::control(const Request& r, Reply& reply) {
  json body = r.body.empty() ? json::object() : json::parse(r.body, nullptr, false);
  if (body.is_discarded()) {
    reply.send(Response::json(400, error_body("the body is not JSON")));
    return;
  }
  const std::string& p = r.path;
  const std::string& m = r.method;
  auto ok = [&](json j = json{{"ok", true}}) { reply.send(Response::json(200, j.dump())); };
  if (m == "GET" && p == "/__fixture/info") return ok(info());
  if (m == "GET" && p == "/__fixture/requests") {
    std::uint64_t since = 0;
    // A missing, unreadable or too large number leaves 0, which gives the whole log; since=5 gives
    // the entries from seq 6 on.
    try {
      if (!r.query_value("since").empty()) since = std::stoull(r.query_value("since"));
    } catch (...) {
    }
    // "failed=1": only the requests answered with a status of 400 or more.
    const bool failed = r.query_value("failed") == "1";
    json out = json::array();
    {
      std::lock_guard lock(log_mutex);
      for (auto& e : log)
        if (e["seq"].get<std::uint64_t>() > since && (!failed || e.value("status", 0) >= 400)) out.push_back(e);
    }
    reply.send(Response::json(200, out.dump()));
    return;
  }
  if (m == "DELETE" && p == "/__fixture/requests") {
    std::lock_guard lock(log_mutex);
    // log_seq runs on, so a `since` kept from before the clearing still works.
    log.clear();
    return ok();
  }
  if (m == "POST" && p == "/__fixture/routes") {
    // Read into a list of its own first: with an error in the body no override is added.
    std::vector<RouteSpec> added;
    if (auto err = read_routes(body, "control", added)) {
      reply.send(Response::json(400, error_body(*err)));
      return;
    }
    std::lock_guard lock(mutex);
    for (auto& a : added) overrides.push_back(std::move(a));
    return ok({{"added", added.size()}});
  }
  if (m == "DELETE" && p == "/__fixture/routes") {
    std::lock_guard lock(mutex);
    overrides.clear();
    return ok();
  }
  if (m == "POST" && p == "/__fixture/events") {
    const std::string path = body.value("path", "/api/events");
    push_event(path, sse_event(body));
    // Counts the streams open on the path after the push, not the texts already written to a
    // client.
    return ok({{"delivered", open_streams(path)}});
  }
  if (m == "GET" && p == "/__fixture/events") {
    json open = json::object();
    std::lock_guard lock(events_mutex);
    for (auto& s : subs) open[s->path] = open.value(s->path, 0) + 1;
    return ok({{"open", open}});
  }
  if (m == "POST" && p == "/__fixture/events/close") {
    close_streams(body.value("path", ""));
    return ok();
  }
  if (m == "GET" && p == "/__fixture/terminals") return ok(terminals->describe());
  if (m == "POST" && p == "/__fixture/terminals/output") {
    terminals->inject(body.value("key", ""), body.value("data", ""));
    return ok();
  }
  if (m == "POST" && p == "/__fixture/terminals/close") {
    terminals->close_all(static_cast<std::uint16_t>(body.value("code", 1000)), body.value("reason", ""));
    return ok();
  }
  if (m == "POST" && p == "/__fixture/pairing") {
    const std::string code = bare_code(body.value("code", ""));
    if (code.empty()) {
      reply.send(Response::json(400, error_body("a pairing code is needed")));
      return;
    }
    std::lock_guard lock(mutex);
    // Replaces an entry under the same code, so a used code set again can be used once more.
    pairings[code] = Pairing{body.value("token", pair_token()), body.value("reusable", false), false};
    return ok();
  }
  if (m == "GET" && p == "/__fixture/pairing") {
    std::lock_guard lock(mutex);
    return ok(json(paired));
  }
  if (m == "POST" && p == "/__fixture/relay") {
    std::lock_guard lock(mutex);
    // Knobs left out keep their value. A closeCode that isn't an integer, such as null, clears the
    // code.
    if (body.contains("closeCode"))
      relay.close_code = body["closeCode"].is_number_integer() ? std::optional<int>(body["closeCode"].get<int>()) : std::nullopt;
    relay.answer_delay_ms = body.value("answerDelayMs", relay.answer_delay_ms);
    relay.wrong_key = body.value("wrongKey", relay.wrong_key);
    relay.forged_answer = body.value("forgedAnswer", relay.forged_answer);
    relay.preamble = body.value("preamble", relay.preamble);
    if (body.contains("script") && body["script"].is_array())
      relay.script.assign(body["script"].begin(), body["script"].end());
    return ok();
  }
  if (m == "POST" && p == "/__fixture/flood") {
    set_flood(body);
    return ok();
  }
  if (m == "DELETE" && p == "/__fixture/flood") {
    // An empty object means 0 bytes, which turns the flood off and lets its body go.
    set_flood(json::object());
    return ok();
  }
  if (m == "POST" && p == "/__fixture/reset") {
    reset();
    return ok();
  }
  if (m == "POST" && p == "/__fixture/shutdown") {
    // Answered before the stop is asked for, so the reply goes ahead of the shutdown.
    ok();
    request_stop();
    return;
  }
  reply.send(Response::json(404, error_body("no control endpoint " + m + " " + p)));
}

void FixtureHub::Impl::reset() {
  {
    std::lock_guard lock(mutex);
    overrides.clear();
    {
      std::lock_guard log_lock(log_mutex);
      log.clear();
    }
    paired.clear();
    pairings.clear();
    // The configured code comes back unused, so a test can pair with it again after a reset;
    // data_routes and code_routes stay as they are.
    if (!opt.pair_code.empty()) pairings[bare_code(opt.pair_code)] = Pairing{pair_token(), false, false};
    relay = RelayKnobs{};
    flood = Flood{};
  }
  close_streams("");
  terminals->reset();
  if (demo) demo->reset();
}

void FixtureHub::Impl::request_stop() {
  stop_requested = true;
  // The flag is set before the lock is taken: a waiter that saw it unset under stop_mutex is
  // already waiting once the lock is free, so the notify reaches it.
  std::lock_guard lock(stop_mutex);
  stop_cv.notify_all();
}

}  // namespace fixture_hub
