// Throughput of the transport's readers on large inputs, and relayed request round trips on
// loopback (against the fixture hub named by CORVEX_FIXTURE_HUB; skipped without it).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "remote/http_client.h"
#include "remote/http_stream.h"
#include "remote/relay.h"
#include "remote/sse.h"

using namespace corvex::remote;

namespace {

// Times the transport's parsers on streams held in memory, then request round trips against a
// child process. The parser benchmarks build their input once, outside the timed loop, and cut it
// into fixed pieces for a fresh reader or decoder in each iteration, so no parse state carries
// over. The round trips share one hub process, started when the first of them asks for it and
// ended with the program's statics. Each skips itself when the hub published no address, and
// agents and sessions are set up before the loop, so connecting a session stays out of the
// figures.
std::string chunked_answer(size_t body_size, size_t chunk) {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
  char line[32];
  for (size_t done = 0; done < body_size; done += chunk) {
    // The last chunk takes what remains: a body of 10 in chunks of 4 gives 4, 4 and 2. The chunk
    // size must be above 0, or the loop would never advance.
    size_t n = std::min(chunk, body_size - done);
    // Chunk sizes are hexadecimal on the wire, so 512 goes out as "200". Even a 16-digit size with
    // its line end and terminator fits the 32 bytes.
    std::snprintf(line, sizeof line, "%zx\r\n", n);
    out += line;
    out.append(n, 'x');
    out += "\r\n";
  }
  // A chunk of size 0 ends the body. The loop cannot write one early, since n is at least 1 there.
  return out + "0\r\n\r\n";
}

void BM_HttpStreamChunked(benchmark::State& state) {
  const std::string answer = chunked_answer(16 << 20, static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    size_t got = 0;
    http_stream::AnswerReader reader(nullptr, [&](std::string_view p) {
      got += p.size();
      return corvex::ok();
    });
    for (size_t i = 0; i < answer.size(); i += 8192) (void)reader.feed(std::string_view(answer).substr(i, 8192));
    benchmark::DoNotOptimize(got);
  }
  // Counts the bytes fed, header and chunk framing included, not the body bytes delivered to the
  // callback.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
// At 512 one 8192-byte feed covers many chunks, and at 65536 one chunk spans several feeds, so the
// sizes weigh framing against plain copying.
BENCHMARK(BM_HttpStreamChunked)->Arg(512)->Arg(8192)->Arg(65536);

void BM_HttpStreamLength(benchmark::State& state) {
  // The Content-Length literal has to equal 16 << 20; change the two together.
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 16777216\r\n\r\n" + std::string(16 << 20, 'x');
  for (auto _ : state) {
    size_t got = 0;
    http_stream::AnswerReader reader(nullptr, [&](std::string_view p) {
      got += p.size();
      return corvex::ok();
    });
    for (size_t i = 0; i < answer.size(); i += 8192) (void)reader.feed(std::string_view(answer).substr(i, 8192));
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_HttpStreamLength);

void BM_SseDecoder(benchmark::State& state) {
  std::string stream;
  for (int i = 0; i < 100'000; ++i) {
    stream += ": keep-alive\n";
    stream += "event: change\ndata: {\"type\":\"changed\",\"topic\":\"conversations\",\"n\":" + std::to_string(i) + "}\n";
    // Every tenth event has two data lines, which the decoder must join into one payload.
    if (i % 10 == 0) stream += "data: second line\n";
    stream += "\n";
  }
  const size_t piece = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    sse::SseDecoder d;
    size_t events = 0;
    for (size_t i = 0; i < stream.size(); i += piece) {
      (void)sse::feed(d, std::string_view(stream).substr(i, piece), [&](const std::string&) { ++events; });
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  // The item count repeats the bound of the loop that built the stream, one item for each event.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100'000));
}
// An event takes at least 83 bytes here, so pieces of 64 split every one across feeds, while a
// piece of 8192 holds many whole events.
BENCHMARK(BM_SseDecoder)->Arg(64)->Arg(8192);

void BM_TunnelDecode(benchmark::State& state) {
  std::string stream;
  for (int i = 0; i < 10'000; ++i) {
    TunnelMessage m;
    m.kind = TunnelMessage::Kind::ResBody;
    m.id = static_cast<uint64_t>(i);
    m.b64 = std::string(1024, 'A');
    stream += *m.write_json();
  }
  for (auto _ : state) {
    // Lives across the calls of one iteration, so a message cut at the end of a piece can be
    // completed by the next. Pieces do not line up with messages, each of which carries 1024
    // characters of b64 plus its JSON.
    std::string buf;
    size_t n = 0;
    for (size_t i = 0; i < stream.size(); i += 65519) n += tunnel::decode_frames(buf, std::string_view(stream).substr(i, 65519))->size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_TunnelDecode);

// The fixture hub as a child process, for the relayed round trips.
struct Hub {
  // Stays -1 when no child was started, which the destructor checks. The strings below stay empty
  // until the port file has been read, and the benchmarks take an empty address as "no hub".
  pid_t pid = -1;
  std::string relay_url, key, id, token, url;
  Hub() {
    const char* exe = std::getenv("CORVEX_FIXTURE_HUB");
    if (!exe) return;
    // Named after this process, so two bench runs at once do not read each other's hub.
    std::string file = "/tmp/corvex-bench-hub-" + std::to_string(::getpid()) + ".json";
    pid = ::fork();
    // execl returns only on failure; _exit then ends the child without running the exit handlers
    // and static destructors it inherited from the parent.
    if (pid == 0) {
      std::string parent = std::to_string(::getppid());
      ::execl(exe, exe, "--port-file", file.c_str(), "--parent-pid", parent.c_str(), "--max-seconds", "600",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Polls for about 3 seconds, 300 tries 10 ms apart. A file that is missing or half written
    // does not parse as an object and is simply tried again; if the tries run out, the strings
    // stay empty.
    for (int i = 0; i < 300; ++i) {
      std::ifstream in(file);
      std::stringstream s;
      if (in) s << in.rdbuf();
      if (auto v = json::parse(s.str()); v && v->is_object()) {
        relay_url = *v->find("relayUrl")->get_string();
        key = *v->find("publicKey")->get_string();
        id = *v->find("serverId")->get_string();
        token = *v->find("token")->get_string();
        url = *v->find("url")->get_string();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The values are in memory by now, so the file goes whether or not it was read.
    std::remove(file.c_str());
  }
  ~Hub() {
    // The guard matters: kill with -1 would signal every process this user may signal. waitpid
    // then blocks until the child has ended and reaps it.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Built on the first call, so a run filtered down to the parser benchmarks never forks a hub.
// Callers share it by reference; a copy would signal and reap the same pid twice.
Hub& hub_process() {
  static Hub hub;
  return hub;
}

// The same exchange directly over HTTP, for comparison with the relayed one.
void BM_DirectRoundTrip(benchmark::State& state) {
  Hub& hub = hub_process();
  if (hub.url.empty()) {
    state.SkipWithError("set CORVEX_FIXTURE_HUB to the fixture hub's path");
    return;
  }
  // One agent serves all iterations, so its construction is not timed.
  HttpAgent agent(std::chrono::seconds(5), std::chrono::seconds(45));
  HttpRequest req;
  req.method = "GET";
  req.url = hub.url + "/api/server";
  for (auto _ : state) {
    auto r = agent.send(req);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}
// CORVEX_BENCH_ROUNDS fixes the round trips of each run, so that two runs under callgrind give the
// instructions of one round trip by their difference.
void rounds(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("CORVEX_BENCH_ROUNDS")) b->Iterations(std::atoll(n));
  // Wall time, because a round trip is largely spent waiting for another process, which this
  // thread's CPU time would leave out.
  b->UseRealTime();
}

BENCHMARK(BM_DirectRoundTrip)->Apply(rounds);

// The fixture hub's relayed session, or none with the reason given to the benchmark.
std::optional<RelaySession> relayed_session(benchmark::State& state, const Hub& hub) {
  if (hub.relay_url.empty()) {
    state.SkipWithError("set CORVEX_FIXTURE_HUB to the fixture hub's path");
    return std::nullopt;
  }
  auto session = relay::connect(hub.relay_url, hub.id, *HostKey::from_base64(hub.key));
  if (!session) {
    state.SkipWithError(session.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*session);
}

void BM_RelayRoundTrip(benchmark::State& state) {
  Hub& hub = hub_process();
  auto session = relayed_session(state, hub);
  if (!session) return;
  std::map<std::string, std::string> headers{{"authorization", "Bearer " + hub.token}};
  std::optional<std::string> body;
  // An argument of 0 leaves the body unset, which also makes the request below a GET; 256 << 10
  // sends a POST of 262144 bytes.
  if (state.range(0) > 0) body = std::string(static_cast<size_t>(state.range(0)), 'b');
  for (auto _ : state) {
    auto a = relay::collect_response(*session, body ? "POST" : "GET", "/api/server", headers, body,
                                     std::chrono::seconds(5));
    if (!a) state.SkipWithError(a.error().message.c_str());
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_RelayRoundTrip)->Arg(0)->Arg(256 << 10)->Apply(rounds);

// Converts nanoseconds to microseconds and reorders the caller's vector, as nth_element only
// places the middle element. An even count gives the upper of the two middle samples: 1000, 4000,
// 2000 and 3000 ns give 3. No samples give 0.
double median_us(std::vector<double>& ns) {
  if (ns.empty()) return 0;
  std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(ns.size() / 2), ns.end());
  return ns[ns.size() / 2] / 1000;
}

// A direct and a relayed GET in turn, each iteration, the order alternating: under a changing load
// both meet the same conditions, which two benchmarks run one after the other do not. The counters
// are each route's median round trip and their ratio; the time is that of the pair.
void BM_RelayedAgainstDirect(benchmark::State& state) {
  Hub& hub = hub_process();
  auto session = relayed_session(state, hub);
  if (!session) return;
  HttpAgent agent(std::chrono::seconds(5), std::chrono::seconds(45));
  HttpRequest req;
  req.method = "GET";
  req.url = hub.url + "/api/server";
  std::map<std::string, std::string> headers{{"authorization", "Bearer " + hub.token}};
  std::vector<double> direct, relayed;
  using Clock = std::chrono::steady_clock;
  // The clock stops before the caller's push_back runs, so growth of the sample vectors is in the
  // pair's time but not in either route's median.
  auto timed = [](auto&& f) {
    const auto start = Clock::now();
    f();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  };
  auto direct_trip = [&] {
    direct.push_back(timed([&] {
      auto r = agent.send(req);
      if (!r) state.SkipWithError(r.error().message.c_str());
      benchmark::DoNotOptimize(r);
    }));
  };
  auto relayed_trip = [&] {
    relayed.push_back(timed([&] {
      auto a = relay::collect_response(*session, "GET", "/api/server", headers, std::nullopt, std::chrono::seconds(5));
      if (!a) state.SkipWithError(a.error().message.c_str());
      benchmark::DoNotOptimize(a);
    }));
  };
  bool relayed_first = false;
  for (auto _ : state) {
    // The comma operator finishes its left side before starting the right, so the two trips never
    // overlap.
    if (relayed_first) relayed_trip(), direct_trip();
    else direct_trip(), relayed_trip();
    relayed_first = !relayed_first;
  }
  const double d = median_us(direct), r = median_us(relayed);
  state.counters["direct_us"] = d;
  state.counters["relayed_us"] = r;
  // Above 1 means the relayed route is slower; a direct median of 0 gives 0 instead of a division
  // by zero.
  state.counters["ratio"] = d > 0 ? r / d : 0;
}
BENCHMARK(BM_RelayedAgainstDirect)->Apply(rounds);

}  // namespace
