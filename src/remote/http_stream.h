#pragma once
// A small HTTP/1.1 client for streamed answers from plain "http://" addresses: one connection per
// request, a stop check at least every poll interval, an idle limit that counts only silence, and
// each decoded piece of a success body handed on as soon as it arrives.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "remote/clock.h"
#include "remote/hub_answer.h"

namespace corvex::remote::http_stream {

using Sink = ChunkSink;

// The head, a chunk size line and a chunked body's trailer are each read into memory whole; a
// host that never ends one fails the request at these sizes.
inline constexpr size_t kMaxHead = 65'537;
inline constexpr size_t kMaxChunkLine = 4096;
inline constexpr size_t kMaxTrailer = 65'537;

struct Address {
  std::string authority;  // as written in the URL; goes into the Host line
  std::string base_path;  // without trailing slashes; may be empty
  std::string host;       // to resolve (brackets removed)
  std::string port;
};

Result<Address> parse_address(std::string_view base_url);

struct Head {
  uint16_t status = 0;
  std::string content_type;
  std::optional<uint64_t> content_length;
  bool chunked = false;
};

// Parses the head without its blank line.
Result<Head> parse_head(std::string_view head);

class BodyDecoder {
 public:
  enum class Mode { Chunked, Length, UntilClose };

  explicit BodyDecoder(const Head& head);
  // Decodes one run of received bytes, passing body bytes to `out`; its error ends the decoding.
  Result<void> feed(std::string_view bytes, const Sink& out);
  bool done() const { return done_; }
  Mode mode() const { return mode_; }

 private:
  enum class Chunk { SizeLine, Data, AfterData, Trailer };
  Mode mode_;
  uint64_t remaining_ = 0;
  Chunk chunk_ = Chunk::SizeLine;
  uint64_t count_ = 0;
  std::string line_;
  size_t trailer_bytes_ = 0;
  bool done_ = false;
};

// The whole answer, head and body, fed with received bytes; independent of any socket.
class AnswerReader {
 public:
  AnswerReader(std::function<void(uint16_t)> on_status, Sink sink);

  Result<void> feed(std::string_view bytes);
  // Done at the body's end, or once an error answer's body holds all that is kept of it.
  bool done() const { return cut_ || (body_ && body_->done()); }
  // The outcome once the body is done or the host closed the connection.
  StreamResult finish(bool connection_closed);

 private:
  std::function<void(uint16_t)> on_status_;
  Sink sink_;
  std::string head_buf_;
  std::optional<Head> head_;
  std::optional<BodyDecoder> body_;
  HubAnswer answer_;
  bool cut_ = false;  // an error answer's kept body is full
};

struct Request {
  std::string base_url;
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds idle_limit{45'000};
  std::function<bool()> stop;            // true ends the call with finished
  std::function<void(uint16_t)> on_status;
  Sink sink;                             // its error ends the call with that error
  std::chrono::milliseconds poll{250};   // the receive time-out; tests shorten it
  std::shared_ptr<const Clock> clock;    // measures the silence; the system clocks when none
};

StreamResult request(const Request& req);

}  // namespace corvex::remote::http_stream
