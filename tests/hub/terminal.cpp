#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace fixture_hub {

using nlohmann::json;

std::uint64_t utf16_length(std::string_view s) {
  // Like a lossy decoder: a broken sequence counts as one replacement character for its valid
  // prefix (at least one byte).
  std::uint64_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    std::size_t k = 1;
    while (len && k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) >> 6) == 2) ++k;
    if (len && k == len) {
      n += len == 4 ? 2 : 1;
      i += len;
    } else {
      n += 1;
      i += len ? k : 1;
    }
  }
  return n;
}

struct Terminals::Session {
  std::string key;
  std::string stream;
  std::string history;
  // Offsets (UTF-16 units, bytes) at the end of every output piece: where a resume may start.
  std::vector<std::pair<std::uint64_t, std::size_t>> marks{{0, 0}};
  std::uint64_t offset = 0;
  std::uint16_t cols = 80, rows = 24;
  std::vector<std::shared_ptr<TerminalSink>> sinks;
  std::vector<std::string> inputs;
  std::string line;
  int master = -1;  // open until the session goes, so a writer never meets a reused fd; non-blocking
  int status = -1;  // the program's descriptor 3, read by the reader thread
  int wake = -1;    // an eventfd that stops the reader's wait (the pty's reading changed hands)
  bool claimed = false;  // an OutputReader reads the pty, not the reader thread
  bool gone = false;     // the pty said the program ended
  std::string status_line;
  std::function<void(const std::string&)> on_status;
  pid_t pid = -1;
  bool ended = false;
  bool scripted = true;  // a line echo instead of a shell
  ~Session() {
    if (master >= 0) ::close(master);
    if (status >= 0) ::close(status);
    if (wake >= 0) ::close(wake);
  }
};

namespace {
constexpr std::size_t kHistoryLimit = 1 << 20;

// Stream ids travel in a query value; keep them to characters that need no encoding.
std::string sanitize(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    out.push_back(std::isalnum(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_');
  return out;
}

std::string header(const std::string& stream, std::uint64_t offset, std::uint16_t cols,
                   std::uint16_t rows, bool resumed) {
  json h = {{"stream", stream}, {"offset", offset}, {"size", {{"cols", cols}, {"rows", rows}}},
            {"resumed", resumed}};
  return std::string("\x1b_corvex-attach;") + h.dump() + "\x1b\\";
}
}  // namespace

Terminals::Terminals(bool shell, std::string shell_command, std::size_t max_sessions)
    : shell_(shell), shell_command_(std::move(shell_command)), max_sessions_(max_sessions) {
  if (shell_command_.empty()) {
    const char* sh = std::getenv("SHELL");
    shell_command_ = sh && *sh ? sh : "/bin/sh";
  }
}

Terminals::~Terminals() {
  reset();
  // Reader threads notice the end within their poll interval.
  for (int i = 0; i < 100 && readers_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void Terminals::append(Session& s, const std::string& bytes) {
  if (bytes.empty()) return;
  s.history += bytes;
  s.offset += utf16_length(bytes);
  s.marks.emplace_back(s.offset, s.history.size());
  if (s.history.size() > kHistoryLimit) {
    // Forget the oldest half; resumes from before the cut start afresh.
    const std::size_t cut = s.history.size() - kHistoryLimit / 2;
    s.history.erase(0, cut);
    std::vector<std::pair<std::uint64_t, std::size_t>> kept;
    for (auto& [o, b] : s.marks)
      if (b >= cut) kept.emplace_back(o, b - cut);
    s.marks = std::move(kept);
  }
  for (auto& sink : s.sinks) sink->send(bytes);
}

void Terminals::attach(const std::string& key, std::uint16_t cols, std::uint16_t rows,
                       const std::optional<Resume>& resume,
                       const std::shared_ptr<TerminalSink>& sink,
                       const std::optional<std::string>& banner) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(key);
    if (it == sessions_.end() || it->second->ended) {
      if (sessions_.size() >= max_sessions_ && it == sessions_.end()) {
        sink->close(1013, "too many terminals");
        return;
      }
      s = std::make_shared<Session>();
      s->key = key;
      s->stream = "t" + std::to_string(++generation_) + "-" + sanitize(key);
      s->cols = cols ? cols : 80;
      s->rows = rows ? rows : 24;
      sessions_[key] = s;
      // A path with its own first output (an agent's screen) stays scripted even beside real shells.
      s->scripted = !shell_ || banner.has_value();
      if (s->scripted) append(*s, banner ? *banner : "\x1b[1mfixture terminal " + key + "\x1b[0m\r\n$ ");
      // Before the header goes out: what the client types once it has it finds the shell's pty.
      else start_program(s, {shell_command_});
    } else {
      s = it->second;
    }
    // The first message: the header and what this client has not seen yet.
    bool resumed = false;
    std::size_t from = 0;
    if (resume && resume->stream == s->stream) {
      for (auto& [o, b] : s->marks) {
        if (o == resume->offset) {
          resumed = true;
          from = b;
          break;
        }
      }
    }
    sink->send(header(s->stream, s->offset, s->cols, s->rows, resumed) + s->history.substr(from));
    s->sinks.push_back(sink);
  }
}

void Terminals::detach(const std::string& key, const TerminalSink* sink) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it == sessions_.end()) return;
  auto& sinks = it->second->sinks;
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [&](auto& p) { return p.get() == sink; }),
              sinks.end());
}

void Terminals::message(const std::string& key, const std::string& text) {
  json m = json::parse(text, nullptr, false);
  // Control messages of another shape are logged (in `inputs`) and otherwise ignored.
  if (m.is_object()) {
    const auto type = m.find("type");
    if (type == m.end() || !type->is_string()) m = json::object();
  }
  std::shared_ptr<Session> held;
  std::string to_shell;
  {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it == sessions_.end() || !m.is_object()) return;
  held = it->second;
  Session& s = *held;
  s.inputs.push_back(text);
  if (s.inputs.size() > 1000) s.inputs.erase(s.inputs.begin());
  const std::string type = m.value("type", "");
  auto dim = [&](const char* k) {
    return m.contains(k) && m[k].is_number_unsigned() && m[k].get<std::uint64_t>() <= 65535;
  };
  if (type == "resize" && dim("cols") && dim("rows")) {
    s.cols = m["cols"].get<std::uint16_t>();
    s.rows = m["rows"].get<std::uint16_t>();
    if (s.master >= 0) {
      winsize ws{};
      ws.ws_col = s.cols;
      ws.ws_row = s.rows;
      ioctl(s.master, TIOCSWINSZ, &ws);
    }
  } else if (type == "input" && m.contains("data") && m["data"].is_string()) {
    input(s, m["data"].get<std::string>(), to_shell);
  }
  }
  // Written without the lock: a shell that is slow to read must not stall its own output.
  write_all(held->master, to_shell);
}

void Terminals::input(Session& s, const std::string& data, std::string& to_program) {
  if (s.master >= 0 && !s.ended) {
    to_program = data;
    return;
  }
  if (!s.scripted) return;
  // A tiny line discipline: echo, backspace, and a fresh prompt on Enter.
  std::string out;
  for (char c : data) {
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (!s.line.empty()) out += "you typed: " + s.line + "\r\n";
      out += "$ ";
      s.line.clear();
    } else if (c == 0x7f || c == 0x08) {
      if (!s.line.empty()) {
        s.line.pop_back();
        out += "\b \b";
      }
    } else {
      s.line += c;
      out += c;
    }
  }
  append(s, out);
}

void Terminals::write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // the program has not read what it was given yet
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 200);
      continue;
    }
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Terminals::type(const std::string& key, const std::string& bytes) {
  std::shared_ptr<Session> held;
  std::string to_program;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(key);
    if (it == sessions_.end()) return;
    held = it->second;
    input(*held, bytes, to_program);
  }
  write_all(held->master, to_program);
}

bool Terminals::spawn(const std::string& key, const std::vector<std::string>& argv, std::uint16_t cols,
                      std::uint16_t rows, std::function<void(const std::string&)> on_status) {
  auto s = std::make_shared<Session>();
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(key);
    if (sessions_.size() >= max_sessions_ && it == sessions_.end()) return false;
    if (it != sessions_.end() && !it->second->ended) {
      // The earlier program ends; its reader closes the sockets that were attached to it.
      it->second->ended = true;
      if (it->second->pid > 0) kill(it->second->pid, SIGHUP);
    }
    s->key = key;
    s->stream = "t" + std::to_string(++generation_) + "-" + sanitize(key);
    s->cols = cols ? cols : 80;
    s->rows = rows ? rows : 24;
    s->scripted = false;
    s->on_status = std::move(on_status);
    sessions_[key] = s;
    return start_program(s, argv);
  }
}

void Terminals::end(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it != sessions_.end() && it->second->pid > 0 && !it->second->ended) kill(it->second->pid, SIGHUP);
}

void Terminals::inject(const std::string& key, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  for (auto& [k, s] : sessions_)
    if (key.empty() || k == key) append(*s, bytes);
}

void Terminals::close_all(std::uint16_t code, const std::string& reason) {
  std::vector<std::shared_ptr<TerminalSink>> sinks;
  {
    std::lock_guard lock(mutex_);
    for (auto& [k, s] : sessions_) {
      sinks.insert(sinks.end(), s->sinks.begin(), s->sinks.end());
      s->sinks.clear();
    }
  }
  for (auto& sink : sinks) sink->close(code, reason);
}

void Terminals::reset() {
  close_all(1001, "the fixture hub was reset");
  std::map<std::string, std::shared_ptr<Session>> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(sessions_);
    for (auto& [k, s] : old) s->ended = true;
  }
  for (auto& [k, s] : old) {
    if (s->pid > 0) {
      kill(s->pid, SIGHUP);
      kill(s->pid, SIGKILL);
    }
  }
}

json Terminals::describe() const {
  std::lock_guard lock(mutex_);
  json out = json::array();
  for (auto& [k, s] : sessions_) {
    out.push_back({{"key", k}, {"stream", s->stream}, {"offset", s->offset},
                   {"cols", s->cols}, {"rows", s->rows}, {"attached", s->sinks.size()},
                   {"inputs", s->inputs}, {"ended", s->ended}});
  }
  return out;
}

bool Terminals::start_program(const std::shared_ptr<Session>& s, const std::vector<std::string>& argv) {
  winsize ws{};
  ws.ws_col = s->cols;
  ws.ws_row = s->rows;
  // The status pipe exists only for programs that report; a shell gets no descriptor 3.
  int status[2] = {-1, -1};
  if (s->on_status && ::pipe2(status, O_CLOEXEC) != 0) status[0] = status[1] = -1;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    if (status[0] >= 0) ::close(status[0]), ::close(status[1]);
    append(*s, "fixture hub: could not start a shell\r\n");
    s->ended = true;
    return false;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    if (status[1] >= 0) {
      ::dup2(status[1], 3);  // dup2 clears close-on-exec on the copy
    }
    // The program gets its terminal (and its status descriptor) and nothing else of the hub:
    // no listening socket, no client's connection, no other session's terminal.
    const int keep = status[1] >= 0 ? 3 : 2;
    if (::syscall(SYS_close_range, keep + 1, ~0U, 0) != 0) {
      const long top = ::sysconf(_SC_OPEN_MAX);
      for (long fd = keep + 1; fd < (top > 0 ? top : 1024); ++fd) ::close(static_cast<int>(fd));
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (status[1] >= 0) ::close(status[1]);
  // Non-blocking: the reader thread and an OutputReader may both find it readable once, as the
  // reading changes hands; the one that comes second reads nothing.
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  s->master = master;
  s->status = status[0];
  s->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s->pid = pid;
  ++readers_;
  std::thread([this, s] {
    reader(s);
    --readers_;
  }).detach();
  return true;
}

bool Terminals::read_program(Session& s) {
  if (s.gone) return false;
  char buf[8192];
  ssize_t n = ::read(s.master, buf, sizeof buf);
  if (n > 0) {
    append(s, std::string(buf, static_cast<std::size_t>(n)));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  s.gone = true;
  return false;
}

Terminals::OutputReader::Read Terminals::drain_program(Session& s, std::size_t limit) {
  using Read = OutputReader::Read;
  if (s.gone) return Read::Ended;
  std::string got;
  char buf[16384];
  Read result = Read::More;
  while (got.size() < limit) {
    ssize_t n = ::read(s.master, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      result = Read::Drained;
    } else {
      s.gone = true;
      result = Read::Ended;
    }
    break;
  }
  append(s, got);  // one message for what came at once
  return result;
}

void Terminals::wake_reader(Session& s) {
  const std::uint64_t one = 1;
  if (s.wake >= 0) (void)!::write(s.wake, &one, sizeof one);
}

std::unique_ptr<Terminals::OutputReader> Terminals::read_output_here(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(key);
  if (it == sessions_.end()) return nullptr;
  Session& s = *it->second;
  if (s.master < 0 || s.ended || s.gone || s.claimed) return nullptr;
  s.claimed = true;
  wake_reader(s);
  return std::unique_ptr<OutputReader>(new OutputReader(*this, it->second));
}

Terminals::OutputReader::~OutputReader() {
  std::lock_guard lock(t_.mutex_);
  s_->claimed = false;
  wake_reader(*s_);
}

int Terminals::OutputReader::fd() const { return s_->master; }

Terminals::OutputReader::Read Terminals::OutputReader::pump() {
  Read r;
  {
    std::lock_guard lock(t_.mutex_);
    if (s_->ended) return Read::Ended;
    r = t_.drain_program(*s_, 256 * 1024);
  }
  if (r == Read::Ended) wake_reader(*s_);  // it closes the sockets
  return r;
}

void Terminals::reader(std::shared_ptr<Session> s) {
  for (;;) {
    bool claimed;
    {
      std::lock_guard lock(mutex_);
      if (s->ended || s->gone) break;
      claimed = s->claimed;
    }
    // A negative descriptor is not polled: the pty while another thread reads it.
    pollfd p[3] = {{claimed ? -1 : s->master, POLLIN, 0}, {s->status, POLLIN, 0}, {s->wake, POLLIN, 0}};
    int r = ::poll(p, 3, 200);
    {
      std::lock_guard lock(mutex_);
      if (s->ended || s->gone) break;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    if (p[2].revents & POLLIN) {
      std::uint64_t n = 0;
      (void)!::read(s->wake, &n, sizeof n);
    }
    char buf[8192];
    if (s->status >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::read(s->status, buf, sizeof buf);
      std::vector<std::string> lines;
      {
        std::lock_guard lock(mutex_);
        if (n <= 0) {
          ::close(s->status);
          s->status = -1;
        } else {
          s->status_line.append(buf, static_cast<std::size_t>(n));
          for (auto nl = s->status_line.find('\n'); nl != std::string::npos; nl = s->status_line.find('\n')) {
            lines.push_back(s->status_line.substr(0, nl));
            s->status_line.erase(0, nl + 1);
          }
        }
      }
      // Outside the lock: the listener may type into this very session.
      for (auto& line : lines) s->on_status(line);
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::lock_guard lock(mutex_);
    if (!read_program(*s)) break;
  }
  std::vector<std::shared_ptr<TerminalSink>> sinks;
  {
    std::lock_guard lock(mutex_);
    s->ended = true;
    sinks.swap(s->sinks);
  }
  if (s->pid > 0) {
    kill(s->pid, SIGHUP);
    waitpid(s->pid, nullptr, 0);
  }
  for (auto& sink : sinks) sink->close(1000, "the shell ended");
}

}  // namespace fixture_hub
