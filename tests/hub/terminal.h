// Terminal sessions behind the terminal WebSockets: a scripted echo terminal, or a real shell
// in a pty. Each session keeps its output so a reconnect can resume where it stopped.
#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fixture_hub {

// Where a session's output goes: one attached socket.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void send(std::string bytes) = 0;
  virtual void close(std::uint16_t code, std::string reason) = 0;
};

struct Resume {
  std::string stream;
  std::uint64_t offset = 0;
};

// Counts UTF-16 code units of UTF-8 bytes, an invalid byte counting as one replacement character.
std::uint64_t utf16_length(std::string_view bytes);

class Terminals {
 public:
  // At most `max_sessions` sessions live at once; one more is refused.
  Terminals(bool shell, std::string shell_command, std::size_t max_sessions = 32);
  ~Terminals();

  // Attaches `sink` to the session `key`, creating it when needed; the sink gets the first
  // message (attach header and what the client has not seen) before any later output.
  // `banner` replaces the scripted session's first output when it is made.
  void attach(const std::string& key, std::uint16_t cols, std::uint16_t rows,
              const std::optional<Resume>& resume, const std::shared_ptr<TerminalSink>& sink,
              const std::optional<std::string>& banner = std::nullopt);
  void detach(const std::string& key, const TerminalSink* sink);
  // A text message from the client: {"type":"input","data":…} or {"type":"resize",…}.
  void message(const std::string& key, const std::string& text);
  // Output written by a test into one session (or every session when `key` is empty).
  void inject(const std::string& key, const std::string& bytes);
  // Starts `argv` in a pty at once as the session `key` (the program of an earlier session of that
  // key ends), before any socket attaches, so input typed in the meantime waits for it. Each line
  // the program writes to its descriptor 3 goes to `on_status`, on the session's reader thread.
  // False when no pty could be made or there are too many sessions.
  bool spawn(const std::string& key, const std::vector<std::string>& argv, std::uint16_t cols,
             std::uint16_t rows, std::function<void(const std::string&)> on_status);
  // Bytes typed into the session as a keyboard would (the scripted echo, or the program's pty).
  void type(const std::string& key, const std::string& bytes);
  // Ends the session's program; its sockets close as when it exits.
  void end(const std::string& key);
  // Closes every attached socket; the sessions stay (so a reconnect can resume).
  void close_all(std::uint16_t code, const std::string& reason);
  // Ends every session and its shell.
  void reset();
  nlohmann::json describe() const;

 private:
  struct Session;

 public:
  // A session's program output, read on a thread of the caller's (the thread of the socket it goes
  // to) instead of the session's reader: output then reaches that socket without a thread between.
  // While one exists, the reader leaves the pty alone; destroying it gives the reading back.
  class OutputReader {
   public:
    ~OutputReader();
    OutputReader(const OutputReader&) = delete;
    OutputReader& operator=(const OutputReader&) = delete;
    int fd() const;  // readable when the program wrote something (the pty, non-blocking)
    // Reads what the program wrote (all of it, up to a bound) and sends it to the session's
    // sockets. Drained: wait for `fd` again (the pty was read until it had nothing, as an
    // edge-triggered wait needs); More: the bound was reached, call again; Ended: the program has
    // ended (the reader then closes the sockets).
    enum class Read { Drained, More, Ended };
    Read pump();

   private:
    friend class Terminals;
    OutputReader(Terminals& t, std::shared_ptr<Terminals::Session> s) : t_(t), s_(std::move(s)) {}
    Terminals& t_;
    std::shared_ptr<Terminals::Session> s_;
  };
  // None for a session without a program, or one whose output another socket reads already.
  std::unique_ptr<OutputReader> read_output_here(const std::string& key);

 private:
  void append(Session& s, const std::string& bytes);  // with the lock held
  // Starts `argv` in a pty for `s`, with the lock held: input that comes after finds the pty.
  bool start_program(const std::shared_ptr<Session>& s, const std::vector<std::string>& argv);
  void input(Session& s, const std::string& data, std::string& to_program);  // with the lock held
  static void write_all(int fd, const std::string& bytes);
  void reader(std::shared_ptr<Session> s);
  // Reads the program's output once, with the lock held: false once the program has ended.
  bool read_program(Session& s);
  // Reads and sends the program's output until the pty has none or `limit` bytes came, with the
  // lock held.
  OutputReader::Read drain_program(Session& s, std::size_t limit);
  static void wake_reader(Session& s);

  bool shell_;
  std::string shell_command_;
  std::size_t max_sessions_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::uint64_t generation_ = 0;
  std::atomic<int> readers_{0};  // shell reader threads still running
};

}  // namespace fixture_hub
