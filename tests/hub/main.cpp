// The fixture hub as a program: see tests/hub/README.md for the command line.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "fixture_hub.h"
#include "noise.h"

namespace {

// The demo data was written as of this moment; served as of now, its ages read as written
// ("2 minutes ago", "running for 5m") instead of growing older every day.
constexpr std::int64_t kDemoWrittenAtMs = 1'766'120'040'000;

std::int64_t demo_time_shift_ms() {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return now - kDemoWrittenAtMs;
}

const char* kUsage =
    "usage: corvex_fixture_hub [options]\n"
    "  --port N             port on 127.0.0.1 (default 0: a free one)\n"
    "  --port-file F        write the hub's info as JSON to F once it listens\n"
    "  --data DIR|demo      route files; \"demo\" is the built-in demo data set\n"
    "  --demo               the demo: demo data held in memory and changed by every write,\n"
    "                       no token, a real shell, scripted agents, no time limit\n"
    "  --demo-scale N       the demo with N times its spaces, agents, issues, pull requests,\n"
    "                       documents and messages\n"
    "  --token T            bearer token (default fixture-token)\n"
    "  --no-token           accept every request without a token\n"
    "  --server-id ID       server id (default fixture-hub)\n"
    "  --name NAME          server name (default \"Fixture hub\")\n"
    "  --no-relay           no relay endpoint\n"
    "  --static-key HEX     the relay's 32-byte X25519 private key (default: random)\n"
    "  --pair-code CODE     pairing code (default FX7H2B9K4M)\n"
    "  --pair-token T       token that pairing gives out (default: the token)\n"
    "  --shell [CMD]        terminals run a real shell in a pty (default $SHELL)\n"
    "  --parent-pid P       exit when process P ends\n"
    "  --stdin              exit when standard input closes\n"
    "  --max-seconds N      exit after N seconds (default 900; 0: never)\n"
    "  --max-connections N  open connections at once (default 64)\n"
    "  --max-terminals N    terminal sessions at once (default 32)\n"
    "  --idle-ms N          close idle keep-alive connections after N ms (default 30000)\n"
    "  --keepalive-ms N     comment lines on event streams every N ms (default 15000)\n";

bool number(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return errno == 0 && end && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  fixture_hub::Options opt;
  std::string port_file;
  long parent = 0, max_seconds = 900;
  bool watch_stdin = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "corvex_fixture_hub: %s needs a value\n%s", name, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    auto num = [&](const char* name) {
      long n = 0;
      if (!number(value(name), n)) {
        std::fprintf(stderr, "corvex_fixture_hub: %s needs a number\n", name);
        std::exit(2);
      }
      return n;
    };
    if (a == "--port") {
      long n = num("--port");
      if (n > 65535) return std::fprintf(stderr, "corvex_fixture_hub: bad port\n"), 2;
      opt.port = static_cast<std::uint16_t>(n);
    } else if (a == "--port-file") {
      port_file = value("--port-file");
    } else if (a == "--data") {
      opt.data_dir = value("--data");
      if (opt.data_dir == "demo") opt.data_dir = CORVEX_FIXTURE_HUB_DATA;
    } else if (a == "--demo" || a == "--demo-scale") {
      if (a == "--demo-scale") {
        long n = num("--demo-scale");
        if (n < 1 || n > 100) return std::fprintf(stderr, "corvex_fixture_hub: --demo-scale takes 1 to 100\n"), 2;
        opt.demo_scale = static_cast<int>(n);
      }
      opt.data_dir = CORVEX_FIXTURE_HUB_DATA;
      opt.token.clear();
      opt.shell = true;
      opt.demo = true;
      max_seconds = 0;
      opt.time_shift_ms = demo_time_shift_ms();
    } else if (a == "--token") {
      opt.token = value("--token");
    } else if (a == "--no-token") {
      opt.token.clear();
    } else if (a == "--server-id") {
      opt.server_id = value("--server-id");
    } else if (a == "--name") {
      opt.name = value("--name");
    } else if (a == "--no-relay") {
      opt.relay = false;
    } else if (a == "--static-key") {
      auto bytes = fixture_hub::noise::from_hex(value("--static-key"));
      if (!bytes || bytes->size() != 32) {
        std::fprintf(stderr, "corvex_fixture_hub: --static-key takes 64 hexadecimal digits\n");
        return 2;
      }
      std::array<std::uint8_t, 32> key;
      std::copy(bytes->begin(), bytes->end(), key.begin());
      opt.static_secret = key;
    } else if (a == "--pair-code") {
      opt.pair_code = value("--pair-code");
    } else if (a == "--pair-token") {
      opt.pair_token = value("--pair-token");
    } else if (a == "--shell") {
      opt.shell = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') opt.shell_command = argv[++i];
    } else if (a == "--parent-pid") {
      parent = num("--parent-pid");
    } else if (a == "--stdin") {
      watch_stdin = true;
    } else if (a == "--max-seconds") {
      max_seconds = num("--max-seconds");
    } else if (a == "--max-connections") {
      opt.max_connections = static_cast<int>(num("--max-connections"));
    } else if (a == "--max-terminals") {
      opt.max_terminals = static_cast<int>(num("--max-terminals"));
    } else if (a == "--idle-ms") {
      opt.idle_ms = static_cast<int>(num("--idle-ms"));
    } else if (a == "--keepalive-ms") {
      opt.keepalive_ms = static_cast<int>(std::max(10L, num("--keepalive-ms")));
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "corvex_fixture_hub: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  // Signals are taken by the main loop below, never by the serving threads.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (parent > 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (kill(static_cast<pid_t>(parent), 0) != 0) return 1;
  }

  fixture_hub::FixtureHub hub(opt);
  std::string error;
  if (!hub.start(&error)) {
    std::fprintf(stderr, "corvex_fixture_hub: %s\n", error.c_str());
    return 1;
  }
  if (!port_file.empty()) {
    const std::string tmp = port_file + ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << hub.info_json() << "\n";
      if (!out) {
        std::fprintf(stderr, "corvex_fixture_hub: cannot write %s\n", tmp.c_str());
        return 1;
      }
    }
    if (std::rename(tmp.c_str(), port_file.c_str()) != 0) {
      std::fprintf(stderr, "corvex_fixture_hub: cannot write %s\n", port_file.c_str());
      return 1;
    }
  }
  std::printf("corvex_fixture_hub: listening on %s (server id %s, %s)\n", hub.url().c_str(),
              opt.server_id.c_str(), opt.token.empty() ? "no token" : ("token " + opt.token).c_str());
  std::fflush(stdout);

  std::atomic<bool> done{false};
  std::thread([&] {
    hub.wait();
    done = true;
  }).detach();
  if (watch_stdin) {
    std::thread([&] {
      char buf[256];
      while (::read(0, buf, sizeof buf) > 0) {
      }
      done = true;
    }).detach();
  }
  const auto started = std::chrono::steady_clock::now();
  timespec tick{0, 250 * 1000 * 1000};
  while (!done) {
    if (sigtimedwait(&signals, nullptr, &tick) > 0) break;
    if (parent > 0 && (kill(static_cast<pid_t>(parent), 0) != 0 || getppid() == 1)) break;
    if (max_seconds > 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(max_seconds)) {
      std::fprintf(stderr, "corvex_fixture_hub: stopping after %ld seconds\n", max_seconds);
      break;
    }
  }
  hub.stop();
  if (!port_file.empty()) std::remove(port_file.c_str());
  std::_Exit(0);
}
