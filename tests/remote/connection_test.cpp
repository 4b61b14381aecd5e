#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hub_process.h"
#include "json/json.h"
#include "loopback.h"
#include "manual_clock.h"
#include "remote/connection.h"
#include "remote/events.h"
#include "remote/http_client.h"

using namespace corvex::remote;
using namespace std::chrono_literals;
using corvex::test::HubProcess;
using corvex::test::ManualClock;

namespace {
struct Recorder : HostRecorder {
  std::mutex m;
  std::vector<std::pair<std::string, Host>> calls;
  corvex::Result<void> update_host(const std::string& key, const Host& host) override {
    std::lock_guard lock(m);
    calls.emplace_back(key, host);
    return corvex::ok();
  }
};

ConnectionOptions options(std::shared_ptr<HostRecorder> rec, std::shared_ptr<const Clock> clock) {
  ConnectionOptions o;
  o.recorder = std::move(rec);
  o.clock = std::move(clock);
  return o;
}

// A loopback address where nothing listens.
std::string dead_url() {
  int port;
  {
    corvex::test::LoopbackServer s([](int) {});
    port = s.port();
  }
  return "http://127.0.0.1:" + std::to_string(port);
}

// How often the hub was asked for `path` with `method`, a dropped connection included.
int times_asked(const HubProcess& hub, const std::string& method, const std::string& path) {
  int n = 0;
  const json::Value log = hub.requests();
  for (const auto& e : log.as_array()) {
    n += *e.find("method")->get_string() == method && *e.find("path")->get_string() == path;
  }
  return n;
}

class HubTest : public corvex::test::HubSuite {
 protected:
  Host paired(std::vector<std::string> urls) const {
    Host h;
    h.id = hub_->server_id();
    h.name = "Studio";
    h.urls = std::move(urls);
    h.token = hub_->token();
    h.public_key = hub_->public_key();
    h.relay_url = hub_->relay_url();
    return h;
  }
};
}  // namespace

TEST(HostRecord, Helpers) {
  Host h;
  h.id = "a b/c";
  h.via = "http://hub:4780//";
  EXPECT_EQ(*h.via_url(), "http://hub:4780/h/a%20b%2Fc");
  h.urls = {"http://x", "http://y", "http://x"};
  h.last_url = "http://old";
  EXPECT_EQ(h.candidate_urls(), (std::vector<std::string>{"http://old", "http://x", "http://y"}));
  EXPECT_EQ(h.key(), "a b/c");
  h.id.clear();
  EXPECT_EQ(h.key(), "http://x");
  h.urls.clear();
  EXPECT_EQ(h.key(), "");

  auto host = json::from_text<Host>(
      R"({"id":"h","name":"N","urls":["http://a"],"customName":null,"appearance":{"source":"custom","draw":{"type":"letter"}},"extra":1})");
  ASSERT_TRUE(host.ok()) << host.error().message;
  EXPECT_FALSE(host->custom_name.has_value());
  EXPECT_EQ(json::to_text(*host), R"({"id":"h","name":"N","urls":["http://a"],"appearance":{"custom":null,"source":"custom","draw":{"type":"letter"},"color":null}})");
  EXPECT_EQ(json::from_text<Host>(R"({"id":"h","name":"N"})").error().message.substr(0, 20), "missing field `urls`");

  auto info = read_server_info(R"({"id":"s1","name":"N","relay":null,"version":"9"})");
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_FALSE(info->relay.has_value());
  EXPECT_EQ(read_server_info(R"({"name":"N"})").error().message.substr(0, 18), "missing field `id`");
}

TEST(ConnectionRoutes, LocalAndVia) {
  Host local;
  local.id = "local";
  auto c = Connection::create(local);
  EXPECT_EQ(std::get<DirectRoute>(*c->resolve_route()).base_url, "http://127.0.0.1:4780");
  local.urls = {""};
  c = Connection::create(local);
  EXPECT_EQ(std::get<DirectRoute>(*c->resolve_route()).base_url, "");

  Host via;
  via.id = "h~1";
  via.via = "http://hub/";
  c = Connection::create(via);
  EXPECT_EQ(std::get<DirectRoute>(*c->resolve_route()).base_url, "http://hub/h/h~1");
}

TEST_F(HubTest, ProbesAndRemembersTheAddressThatAnswers) {
  auto rec = std::make_shared<Recorder>();
  std::string dead = dead_url();
  auto c = Connection::create(paired({dead, hub_->url()}), options(rec, nullptr));
  auto a = c->send("GET", "/api/server", std::nullopt, std::nullopt);
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->content_type, "application/json");
  EXPECT_EQ(std::get<DirectRoute>(*c->resolve_route()).base_url, hub_->url());
  ASSERT_EQ(rec->calls.size(), 1u);
  EXPECT_EQ(rec->calls[0].first, hub_->server_id());
  EXPECT_EQ(*rec->calls[0].second.last_url, hub_->url());
  EXPECT_EQ(*c->host().last_url, hub_->url());

  // A host known only by its address takes the hub's id, name, key and relay.
  Host fresh;
  fresh.name = "127.0.0.1";
  fresh.urls = {hub_->url()};
  c = Connection::create(fresh, options(rec, nullptr));
  ASSERT_TRUE(c->resolve_route().ok());
  Host learned = c->host();
  EXPECT_EQ(learned.id, hub_->server_id());
  EXPECT_EQ(learned.name, "Fixture hub");
  EXPECT_EQ(*learned.public_key, hub_->public_key());
  EXPECT_EQ(*learned.relay_url, hub_->relay_url());
  EXPECT_EQ(rec->calls.back().first, hub_->url());
}

TEST_F(HubTest, AnotherHostAndUnreachable) {
  HubProcess other({"--server-id", "other-hub", "--no-relay"});
  ASSERT_TRUE(other.started());
  auto c = Connection::create(paired({other.url(), hub_->url()}));
  auto r = c->resolve_route();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(std::get<DirectRoute>(*r).base_url, hub_->url());

  Host h = paired({other.url(), dead_url()});
  h.relay_url.reset();
  c = Connection::create(h);
  r = c->resolve_route();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Studio is unreachable (" + other.url() + " is another host; " + h.urls[1] + ": ", 0), 0u)
      << r.error().message;

  // The right id is not enough when the hub reports another key than the one we paired with.
  Host spoof = paired({hub_->url()});
  spoof.public_key = std::string(43, 'A');
  spoof.relay_url.reset();
  r = Connection::create(spoof)->resolve_route();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Studio is unreachable (" + hub_->url() + " is another host)");

  Host none = paired({});
  none.relay_url.reset();
  EXPECT_EQ(Connection::create(none)->resolve_route().error().message, "Studio is unreachable ()");
  none.relay_url = "ws://x";
  none.public_key = "not a key!";
  EXPECT_NE(Connection::create(none)->resolve_route().error().message.find("invalid base64"), std::string::npos);
}

// Exchanges that wait while a route is chosen share that choice, a failed one too: a host that does
// not answer is not probed once more for every exchange in the queue.
TEST_F(HubTest, WaitingExchangesShareAFailedRouteChoice) {
  hub_->add_route(R"({"method":"GET","path":"/api/server","status":503,"delayMs":300})");
  Host h = paired({hub_->url()});
  h.relay_url.reset();
  auto c = Connection::create(h);
  std::vector<std::thread> callers;
  std::atomic<int> failed{0};
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&] { failed += !c->request("POST", "/api/x", std::nullopt, std::nullopt).ok(); });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(failed.load(), 6);
  const int probes = times_asked(*hub_, "GET", "/api/server");
  EXPECT_LE(probes, 2);

  // An exchange that comes after the choice chooses again.
  EXPECT_FALSE(c->request("POST", "/api/x", std::nullopt, std::nullopt).ok());
  EXPECT_EQ(times_asked(*hub_, "GET", "/api/server"), probes + 1);
}

TEST_F(HubTest, RevokedFlag) {
  Host h = paired({hub_->url()});
  h.token = "wrong";
  auto c = Connection::create(h);
  auto a = c->send("GET", "/api/terminals", std::nullopt, std::nullopt);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->status, 401);
  EXPECT_TRUE(c->revoked());
  EXPECT_EQ(c->send("GET", "/api/server", std::nullopt, std::nullopt)->status, 200);
  EXPECT_FALSE(c->revoked());

  h.id = "local";
  c = Connection::create(h);
  EXPECT_EQ(c->send("GET", "/api/terminals", std::nullopt, std::nullopt)->status, 401);
  EXPECT_FALSE(c->revoked());
}

TEST_F(HubTest, GetIsTriedTwicePostOnce) {
  // The override added last is matched first.
  hub_->add_route(R"({"method":"GET","path":"/api/flaky","body":{"ok":true}})");
  hub_->add_route(R"({"method":"GET","path":"/api/flaky","drop":true,"times":1})");
  hub_->add_route(R"({"method":"POST","path":"/api/flaky","drop":true,"times":1})");
  hub_->add_route(R"({"method":"GET","path":"/api/broken","status":500,"text":"no"})");
  // The local host is not probed, so its first GET opens the connection that the hub drops.
  Host local = paired({hub_->url()});
  local.id = "local";
  auto g = Connection::create(local)->request("GET", "/api/flaky", std::nullopt, std::nullopt);
  ASSERT_TRUE(g.ok()) << g.error().message;
  EXPECT_EQ(g->body, R"({"ok":true})");
  EXPECT_EQ(times_asked(*hub_, "GET", "/api/flaky"), 2);

  // A write dropped on a connection kept from the probe is not sent again, by curl either.
  auto c = Connection::create(paired({hub_->url()}));
  ASSERT_TRUE(c->request("GET", "/api/server", std::nullopt, std::nullopt).ok());
  EXPECT_FALSE(c->request("POST", "/api/flaky", "application/json", "{}").ok());
  EXPECT_EQ(times_asked(*hub_, "POST", "/api/flaky"), 1);

  auto b = c->request("GET", "/api/broken", std::nullopt, std::nullopt);
  EXPECT_EQ(b->status, 500);
  EXPECT_EQ(b->content_type, "text/plain");
  EXPECT_EQ(times_asked(*hub_, "GET", "/api/broken"), 1);
}

TEST_F(HubTest, HealthGate) {
  auto clock = std::make_shared<ManualClock>();
  Host h = paired({dead_url()});
  h.relay_url.reset();
  auto c = Connection::create(h, options(nullptr, clock));
  EXPECT_FALSE(c->health().stalled);
  EXPECT_FALSE(c->send("GET", "/api/x", std::nullopt, std::nullopt).ok());  // down now
  EXPECT_TRUE(c->health().stalled);
  // The probe is let through and fails: the next retry is 1 to 2 s ahead.
  auto probe = c->send("GET", "/api/x", std::nullopt, std::nullopt);
  EXPECT_EQ(probe.error().message.rfind("Studio is unreachable", 0), 0u);
  EXPECT_EQ(c->send("GET", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  clock->advance(999ms);
  EXPECT_EQ(c->send("GET", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  // POSTs are never refused.
  EXPECT_NE(c->send("POST", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  clock->advance(2s);
  EXPECT_NE(c->send("GET", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  // That probe came after three failures (the POST counts too): the next one waits 4 to 8 s.
  clock->advance(3900ms);
  EXPECT_EQ(c->send("GET", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  clock->advance(4200ms);
  EXPECT_NE(c->send("GET", "/api/x", std::nullopt, std::nullopt).error().message, "Studio is not answering");

  // While a probe is in flight every other GET is refused at once; its answer ends the stall.
  hub_->add_route(R"({"method":"POST","path":"/api/fail","drop":true})");
  hub_->add_route(R"({"method":"GET","path":"/api/slow","delayMs":400,"body":{}})");
  c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  EXPECT_FALSE(c->send("POST", "/api/fail", std::nullopt, std::nullopt).ok());
  std::thread slow([&] { EXPECT_EQ(c->send("GET", "/api/slow", std::nullopt, std::nullopt)->status, 200); });
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(c->send("GET", "/api/server", std::nullopt, std::nullopt).error().message, "Studio is not answering");
  slow.join();
  EXPECT_FALSE(c->health().stalled);
  EXPECT_TRUE(c->health().last_success.has_value());

  // A read waiting 4 s or more makes the host look stalled; an upload that long does not.
  hub_->add_route(R"({"method":"POST","path":"/api/upload","delayMs":400,"body":{}})");
  for (bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "upload" : "read");
    c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
    std::thread waiting([&] {
      auto a = upload ? c->send("POST", "/api/upload", "application/octet-stream", std::string(1000, 'u'))
                      : c->send("GET", "/api/slow", std::nullopt, std::nullopt);
      EXPECT_TRUE(a.ok());
    });
    std::this_thread::sleep_for(150ms);
    clock->advance(5s);
    auto read = c->send("GET", "/api/server", std::nullopt, std::nullopt);
    if (upload) {
      EXPECT_TRUE(read.ok()) << read.error().message;
    } else {
      EXPECT_EQ(read.error().message, "Studio is not answering");
    }
    waiting.join();
  }
}

TEST_F(HubTest, StreamsOverPlainHttp) {
  auto c = Connection::create(paired({hub_->url()}));
  std::string got;
  std::atomic<bool> stop{false};
  std::thread pusher([&] {
    for (int i = 0; i < 200 && hub_->control("GET", "/__fixture/events").find("/api/events") == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    hub_->push_event(R"({"type":"changed","topic":"tabs"})");
  });
  auto r = c->stream("GET", "/api/events", std::nullopt, 45s, [&] { return stop.load(); },
                     [&](std::string_view p) {
                       got.append(p);
                       if (got.find("tabs") != std::string::npos) stop = true;
                       return corvex::ok();
                     });
  pusher.join();
  EXPECT_TRUE(is_finished(r));
  EXPECT_NE(got.find("data: {\"type\":\"changed\",\"topic\":\"tabs\"}"), std::string::npos) << got;

  // A POST stream says its body is JSON; a GET stream sends no content type.
  hub_->add_route(R"({"method":"POST","path":"/api/writing/generate","text":"ok"})");
  std::string answer;
  r = c->stream("POST", "/api/writing/generate", std::string("{}"), 5s, [] { return false; },
                [&](std::string_view p) {
                  answer.append(p);
                  return corvex::ok();
                });
  EXPECT_TRUE(is_finished(r));
  EXPECT_EQ(answer, "ok");
  const json::Value log = hub_->requests();
  for (const auto& e : log.as_array()) {
    std::string path = *e.find("path")->get_string();
    if (path != "/api/events" && path != "/api/writing/generate") continue;  // not streams
    const json::Value* h = e.find("headers");
    const json::Value* type = h ? h->find("content-type") : nullptr;
    const json::Value* accept = h ? h->find("accept") : nullptr;
    if (*e.find("method")->get_string() == "POST") {
      EXPECT_TRUE(type && type->is_string() && type->as_string() == "application/json");
    } else {
      EXPECT_EQ(type, nullptr);
    }
    EXPECT_TRUE(accept && accept->is_string() && accept->as_string() == "text/event-stream");
  }

  // A refused stream revokes a paired device like any other answer.
  Host stale = paired({hub_->url()});
  stale.token = "wrong";
  auto revoked = Connection::create(stale);
  r = revoked->stream("GET", "/api/events", std::nullopt, 5s, [] { return false; },
                      [](std::string_view) { return corvex::ok(); });
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(std::get<HubAnswer>(*r).status, 401);
  EXPECT_TRUE(revoked->revoked());

  hub_->add_route(R"({"method":"GET","path":"/api/files/x","status":404,"text":"gone"})");
  auto d = http_stream::get(*c, "/api/files/x", [] { return false; }, [](std::string_view) {});
  EXPECT_EQ(d.error().message, "/api/files/x answered 404");
}

// A stream that fails leaves no route behind: a host that moved is looked for again.
TEST_F(HubTest, AFailedStreamForgetsItsRoute) {
  hub_->add_route(R"({"method":"GET","path":"/api/events","drop":true})");
  auto c = Connection::create(paired({hub_->url()}));
  for (int i = 0; i < 2; ++i) {
    auto r = c->stream("GET", "/api/events", std::nullopt, 5s, [] { return false; },
                       [](std::string_view) { return corvex::ok(); });
    EXPECT_FALSE(r.ok());
  }
  EXPECT_EQ(times_asked(*hub_, "GET", "/api/server"), 2);
}

TEST_F(HubTest, EventStreamBacksOffAndReconnects) {
  hub_->add_route(R"({"method":"GET","path":"/api/events","status":503,"times":3})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  std::vector<std::string> events;
  std::atomic<bool> stopped{false};
  // After three failures the stream opens; one event, then the hub ends it cleanly.
  std::thread driver([&] {
    for (int i = 0; i < 300 && hub_->control("GET", "/__fixture/events").find("/api/events") == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    hub_->push_event("hello");
    std::this_thread::sleep_for(100ms);
    hub_->control("POST", "/__fixture/events/close", "{}");
  });
  clock->on_sleep([&] {
    if (clock->sleeps().size() >= 4) stopped = true;
  });
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string& d) { events.push_back(d); }};
  in.stop_check = 1h;  // each wait in one sleep
  events::run_event_stream(in);
  driver.join();
  auto sleeps = clock->sleeps();
  ASSERT_EQ(sleeps.size(), 4u);
  EXPECT_GE(sleeps[0], 500ms);
  EXPECT_LE(sleeps[0], 1s);
  EXPECT_GE(sleeps[1], 1s);
  EXPECT_LE(sleeps[1], 2s);
  EXPECT_GE(sleeps[2], 2s);
  EXPECT_LE(sleeps[2], 4s);
  EXPECT_EQ(sleeps[3], 200ms);  // after the clean end
  EXPECT_EQ(events, std::vector<std::string>{"hello"});
}

// Connected but silent past the idle limit: the stream is dead, and is opened again after a
// failure's back-off (not the short pause of a clean end). The silence is measured on the
// connection's clock, which the test moves on once the first event is in.
TEST_F(HubTest, StalledEventStreamIsOpenedAgain) {
  hub_->add_route(
      R"({"method":"GET","path":"/api/events","times":1,"stream":{"chunks":["data: before\n\n"],"hold":true}})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  std::vector<std::string> events;
  std::atomic<bool> heard{false}, stopped{false};
  clock->on_sleep([&] { stopped = true; });
  std::thread silence([&] {
    while (!heard) std::this_thread::sleep_for(5ms);
    while (!stopped) {
      clock->advance(1s);
      std::this_thread::sleep_for(5ms);
    }
  });
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string& d) {
                         events.push_back(d);
                         heard = true;
                       }};
  in.stop_check = 1h;
  events::run_event_stream(in);
  silence.join();
  auto sleeps = clock->sleeps();
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_GE(sleeps[0], 500ms);
  EXPECT_EQ(events, std::vector<std::string>{"before"});
}

// A hub that ends every stream at once is backed off like a failing one; a stream that stayed
// open a while starts the pauses afresh.
TEST_F(HubTest, StreamsThatEndAtOnceAreOpenedAgainMoreSlowly) {
  hub_->add_route(R"({"method":"GET","path":"/api/events","stream":{"chunks":["data: hi\n\n"]}})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  int streams = 0;
  std::atomic<bool> stopped{false};
  clock->on_sleep([&] {
    if (clock->sleeps().size() >= 5) stopped = true;
  });
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string&) {
                         // The fourth stream is open for a minute before it ends.
                         if (++streams == 4) clock->advance(60s);
                       }};
  in.stop_check = 1h;
  events::run_event_stream(in);
  auto sleeps = clock->sleeps();
  ASSERT_EQ(sleeps.size(), 5u);
  EXPECT_EQ(sleeps[0], 200ms);
  EXPECT_GE(sleeps[1], 500ms);
  EXPECT_LE(sleeps[1], 1s);
  EXPECT_GE(sleeps[2], 1s);
  EXPECT_LE(sleeps[2], 2s);
  EXPECT_EQ(sleeps[3], 200ms);  // after the settled stream
  EXPECT_GE(sleeps[4], 500ms);
  int opened = 0;
  const json::Value log = hub_->requests();
  for (const auto& e : log.as_array()) opened += *e.find("path")->get_string() == "/api/events";
  EXPECT_EQ(opened, 5);
}

// A hub that ends each stream after some seconds is not ending it at once: every end is followed
// by the short pause, so that few of its changes fall between two streams.
TEST_F(HubTest, StreamsThatStayedOpenAreOpenedAgainAtOnce) {
  hub_->add_route(R"({"method":"GET","path":"/api/events","stream":{"chunks":["data: hi\n\n"]}})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  std::atomic<bool> stopped{false};
  clock->on_sleep([&] {
    if (clock->sleeps().size() >= 4) stopped = true;
  });
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string&) { clock->advance(10s); }};
  in.stop_check = 1h;
  events::run_event_stream(in);
  EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::nanoseconds>(4, 200ms));
}

// The hub comes back while the stream waits out its back-off: as soon as a request gets through
// again, the stream is opened again, not when the pause would have ended.
TEST_F(HubTest, EventStreamReturnsWhenTheHostAnswersAgain) {
  hub_->add_route(R"({"method":"GET","path":"/api/gone","drop":true})");
  hub_->add_route(R"({"method":"GET","path":"/api/events","status":503,"times":1})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  ASSERT_FALSE(c->send("GET", "/api/gone", std::nullopt, std::nullopt));
  ASSERT_TRUE(c->health().stalled);
  std::atomic<bool> stopped{false};
  clock->on_sleep([&] {
    if (clock->sleeps().size() == 1) {
      EXPECT_TRUE(c->send("GET", "/api/server", std::nullopt, std::nullopt));
    }
    if (clock->sleeps().size() >= 40) stopped = true;
  });
  std::vector<std::string> events;
  std::thread driver([&] {
    for (int i = 0; i < 300 && hub_->control("GET", "/__fixture/events").find("/api/events") == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    hub_->push_event("back");
    std::this_thread::sleep_for(100ms);
    stopped = true;
    hub_->control("POST", "/__fixture/events/close", "{}");
  });
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string& d) { events.push_back(d); }};
  in.stop_check = 100ms;
  events::run_event_stream(in);
  driver.join();
  // One slice of the 0.5 to 1 s pause, then the stream that hears the hub again.
  EXPECT_EQ(clock->sleeps(), std::vector<std::chrono::nanoseconds>{100ms});
  EXPECT_EQ(events, std::vector<std::string>{"back"});
}

// A stream that stayed open and then broke is opened again after the shortest pause, whatever the
// failures before it had built up.
TEST_F(HubTest, EventStreamThatWasOpenStartsItsBackOffAfresh) {
  // Among equal routes the later is matched first: three refusals, then the stream.
  hub_->add_route(R"({"method":"GET","path":"/api/events","times":1,"stream":{"chunks":["data: up\n\n"],"cut":true}})");
  hub_->add_route(R"({"method":"GET","path":"/api/events","status":503,"times":3})");
  auto clock = std::make_shared<ManualClock>();
  auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
  std::atomic<bool> stopped{false};
  clock->on_sleep([&] {
    if (clock->sleeps().size() >= 4) stopped = true;
  });
  // The stream is open for an hour before the hub goes.
  EventStreamInputs in{c, [&] { return stopped.load(); }, [&](const std::string&) { clock->advance(1h); }};
  in.stop_check = 1h;
  events::run_event_stream(in);
  auto sleeps = clock->sleeps();
  ASSERT_EQ(sleeps.size(), 4u);
  EXPECT_GE(sleeps[2], 2s);  // three failures in a row
  EXPECT_GE(sleeps[3], 500ms);
  EXPECT_LE(sleeps[3], 1s);
}

// A stop during a wait between connections ends the loop within one stop check, however long the
// back-off would have been.
TEST_F(HubTest, EventStreamWaitEndsOnStop) {
  hub_->add_route(R"({"method":"GET","path":"/api/events","status":503})");
  for (bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "after a clean end" : "after a failure");
    if (clean) {
      hub_->reset();
      hub_->add_route(R"({"method":"GET","path":"/api/events","stream":{"chunks":[": x\n\n"]}})");
    }
    auto clock = std::make_shared<ManualClock>();
    auto c = Connection::create(paired({hub_->url()}), options(nullptr, clock));
    std::atomic<bool> stopped{false};
    clock->on_sleep([&] { stopped = true; });  // the stop comes during the first slice
    EventStreamInputs in{c, [&] { return stopped.load(); }, [](const std::string&) {}};
    in.stop_check = 100ms;
    events::run_event_stream(in);
    auto sleeps = clock->sleeps();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_LE(sleeps[0], 100ms);
  }
}

// An answer over the bound fails its GET once: sending it again would only fetch it all again.
TEST_F(HubTest, AGetTooLargeIsSentOnce) {
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with its length");
    hub_->reset();
    hub_->control("POST", "/__fixture/flood",
                  std::string(R"({"status":200,"bytes":70000000,"stream":)") + (chunked ? "true" : "false") + "}");
    auto c = Connection::create(paired({hub_->url()}));
    auto a = c->request("GET", "/api/huge", std::nullopt, std::nullopt);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, kAnswerTooLarge);
    int sent = 0;
    const json::Value log = hub_->requests();
    for (const auto& e : log.as_array()) sent += *e.find("path")->get_string() == "/api/huge";
    EXPECT_EQ(sent, 1);
  }
  hub_->control("DELETE", "/__fixture/flood");
}

TEST_F(HubTest, CurlStreamedExchange) {
  // The streamed exchange used for https routes, run here over plain http.
  hub_->add_route(R"({"method":"GET","path":"/api/dl","text":"","stream":{"chunks":["ab","cd"],"intervalMs":20}})");
  HttpRequest req;
  req.method = "GET";
  req.url = hub_->url() + "/api/dl";
  req.headers = {{"authorization", "Bearer " + hub_->token()}};
  std::string got;
  uint16_t head = 0;
  HttpStreamCallbacks cb;
  cb.on_head = [&](uint16_t s, const std::string&) { head = s; };
  cb.sink = [&](std::string_view p) { got.append(p); };
  auto r = http_stream_exchange(req, 5s, 5s, cb);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, 200);
  EXPECT_EQ(head, 200);
  EXPECT_EQ(got, "abcd");

  // A stop request ends the transfer without an error.
  int pieces = 0;
  cb.sink = [&](std::string_view) { ++pieces; };
  cb.stop = [&] { return pieces >= 1; };
  r = http_stream_exchange(req, 5s, 5s, cb);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(pieces, 1);
}
