/*
 * Sends one HTTP/1.1 request over a plain TCP socket and hands the answer on while it arrives.
 * request resolves and connects, writes the head and body, then passes each received piece to an
 * AnswerReader. The reader buffers bytes until the head is whole, then lets a BodyDecoder strip
 * the framing. Success bodies go to the caller's sink, while other bodies are kept, up to a limit,
 * for the result. Both keep their state between calls, so a piece may break off anywhere, and
 * finish judges whether the answer was whole.
 */
#include "remote/http_stream.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <fcntl.h>

#include "remote/text.h"

namespace corvex::remote::http_stream {

namespace {
bool is_success(uint16_t status) { return status >= 200 && status <= 299; }

std::string errno_text(int err) { return std::strerror(err); }
}  // namespace

Result<Address> parse_address(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (url.substr(0, scheme.size()) != scheme) return fail("not an http:// address: " + std::string(url));
  std::string_view rest = url.substr(scheme.size());
  size_t slash = rest.find('/');
  Address a;
  a.authority = std::string(rest.substr(0, slash));
  if (slash != std::string_view::npos) {
    // Trailing slashes go because request puts its own path straight after the base path; "/"
    // alone becomes empty.
    std::string_view path = rest.substr(slash);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    a.base_path = std::string(path);
  }
  std::string_view auth = a.authority;
  size_t bracket = auth.find(']');
  if (bracket != std::string_view::npos) {
    std::string_view host = auth.substr(0, bracket);
    if (!host.empty() && host.front() == '[') host.remove_prefix(1);
    a.host = std::string(host);
    // Searching from the bracket on skips the colons inside an IPv6 address.
    size_t colon = auth.find(':', bracket);
    a.port = colon == std::string_view::npos ? "80" : std::string(auth.substr(colon + 1));
  } else if (size_t colon = auth.rfind(':'); colon != std::string_view::npos) {
    a.host = std::string(auth.substr(0, colon));
    a.port = std::string(auth.substr(colon + 1));
  } else {
    a.host = std::string(auth);
    a.port = "80";
  }
  return a;
}

// Takes the head without its closing blank line. Header names match in any case, lines without a
// colon are skipped, and a repeated header overwrites the earlier one.
Result<Head> parse_head(std::string_view raw) {
  // The views below point into this copy, so it has to outlive them; what is stored in the Head is
  // copied out.
  std::string text = utf8_lossy(raw);
  std::string_view rest = text;
  auto next_line = [&rest]() {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    return line;
  };
  std::string_view status_line = next_line();
  // The status is the second white-space separated word.
  std::string_view words = status_line;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  auto next_word = [&]() {
    while (!words.empty() && is_space(words.front())) words.remove_prefix(1);
    size_t n = 0;
    while (n < words.size() && !is_space(words[n])) ++n;
    std::string_view w = words.substr(0, n);
    words.remove_prefix(n);
    return w;
  };
  // The first word, such as "HTTP/1.1", is dropped unchecked; in "HTTP/1.1 404 Not Found" the next
  // word gives 404.
  next_word();
  std::string_view code = next_word();
  auto status = parse_u64(code);
  // 65535 is the largest value the uint16_t status can hold, so the cast below never truncates.
  if (code.empty() || !status || *status > 65535) {
    return fail("not an HTTP answer: " + std::string(status_line));
  }
  Head head;
  head.status = static_cast<uint16_t>(*status);
  while (!rest.empty()) {
    std::string_view line = next_line();
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = ascii_lower(trim_ascii(line.substr(0, colon)));
    std::string_view value = trim_ascii(line.substr(colon + 1));
    if (name == "content-length") {
      head.content_length = parse_u64(value);
    } else if (name == "content-type") {
      head.content_type = std::string(value);
    } else if (name == "transfer-encoding") {
      head.chunked = ascii_lower(value).find("chunked") != std::string::npos;
    }
  }
  return head;
}

// Chunked framing wins over a Content-Length when both are present. With neither, only the closing
// of the connection ends the body.
BodyDecoder::BodyDecoder(const Head& head) {
  if (head.chunked) {
    mode_ = Mode::Chunked;
  } else if (head.content_length) {
    mode_ = Mode::Length;
    remaining_ = *head.content_length;
    // An empty body is complete at once; otherwise the reader would wait for bytes that never
    // come.
    done_ = remaining_ == 0;
  } else {
    mode_ = Mode::UntilClose;
  }
}

// Passes on the body bytes found in this piece and remembers where the framing stands. Bytes after
// the end of the body are ignored, and an error from the sink is returned at once.
Result<void> BodyDecoder::feed(std::string_view in, const Sink& out) {
  if (done_) return ok();
  switch (mode_) {
    case Mode::UntilClose:
      if (!in.empty()) return out(in);
      return ok();
    case Mode::Length: {
      // The minimum is taken in 64 bits before narrowing, so a huge announced length cannot wrap.
      // With 10 bytes remaining and 12 fed, 10 go out and the other 2 are dropped.
      size_t n = static_cast<size_t>(std::min<uint64_t>(remaining_, in.size()));
      remaining_ -= n;
      done_ = remaining_ == 0;
      if (n) return out(in.substr(0, n));
      return ok();
    }
    case Mode::Chunked:
      break;
  }
  while (!in.empty() && !done_) {
    switch (chunk_) {
      case Chunk::SizeLine: {
        size_t lf = in.find('\n');
        // A size line may be split over several pieces, so it gathers in line_ until its line feed
        // arrives.
        line_.append(in.substr(0, lf == std::string_view::npos ? in.size() : lf + 1));
        // Tested before looking for the line feed, so a host that never sends one cannot grow the
        // buffer without limit.
        if (line_.size() > kMaxChunkLine) return fail("the host's chunk size line has no end");
        if (lf == std::string_view::npos) return ok();
        in.remove_prefix(lf + 1);
        std::string text = utf8_lossy(line_);
        line_.clear();
        std::string_view size = text;
        size.remove_suffix(1);  // the line feed
        if (!size.empty() && size.back() == '\r') size.remove_suffix(1);
        // Chunk extensions after a semicolon are cut off: "1a;x=1" leaves "1a", a chunk of 26
        // bytes.
        size = trim_ascii(size.substr(0, size.find(';')));
        auto n = parse_hex_u64(size);
        if (!n) return fail("a bad chunk size: " + quoted(size));
        if (*n > 0) {
          chunk_ = Chunk::Data;
          count_ = *n;
        } else {
          // A chunk of size zero ends the data, but trailer lines up to an empty one still follow.
          chunk_ = Chunk::Trailer;
        }
        break;
      }
      case Chunk::Data: {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count_, in.size()));
        auto piece = in.substr(0, n);
        in.remove_prefix(n);
        count_ -= n;
        if (count_ == 0) {
          chunk_ = Chunk::AfterData;
          // The two bytes are the CR and LF that close the chunk's data; counting them lets them
          // arrive in separate pieces.
          count_ = 2;
        }
        // The state has already moved past this piece, so the sink is called with the decoder
        // consistent.
        if (auto r = out(piece); !r) return r;
        break;
      }
      case Chunk::AfterData: {
        size_t n = static_cast<size_t>(std::min<uint64_t>(count_, in.size()));
        in.remove_prefix(n);
        count_ -= n;
        if (count_ == 0) chunk_ = Chunk::SizeLine;
        break;
      }
      case Chunk::Trailer: {
        size_t lf = in.find('\n');
        auto piece = in.substr(0, lf == std::string_view::npos ? in.size() : lf + 1);
        // Counts over all trailer lines together, so many short lines reach the limit just as one
        // long line does.
        trailer_bytes_ += piece.size();
        if (trailer_bytes_ > kMaxTrailer) return fail("the host's answer has no end to its trailer");
        line_.append(piece);
        if (lf == std::string_view::npos) return ok();
        in.remove_prefix(lf + 1);
        // The trailer's lines are discarded; only the empty line matters. After "0\r\n", a bare
        // "\r\n" therefore completes the body.
        bool empty = line_ == "\n" || line_ == "\r\n";
        line_.clear();
        if (empty) done_ = true;
        break;
      }
    }
  }
  return ok();
}

AnswerReader::AnswerReader(std::function<void(uint16_t)> on_status, Sink sink)
    : on_status_(std::move(on_status)), sink_(std::move(sink)) {}

// Until the head is complete, everything is buffered. on_status is called once, before any body
// byte reaches the sink.
Result<void> AnswerReader::feed(std::string_view bytes) {
  if (!head_) {
    // Up to three bytes of the blank line may have come with earlier pieces, so the search steps
    // back that far: with 100 bytes buffered it starts at 97, without scanning the whole buffer
    // again.
    size_t from = head_buf_.size() >= 3 ? head_buf_.size() - 3 : 0;
    head_buf_.append(bytes);
    size_t end = head_buf_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
      if (head_buf_.size() >= kMaxHead) return fail("the host's answer has no end to its headers");
      return ok();
    }
    auto head = parse_head(std::string_view(head_buf_).substr(0, end));
    if (!head) return head.take_error();
    head_ = std::move(*head);
    answer_.status = head_->status;
    answer_.content_type = head_->content_type;
    body_.emplace(*head_);
    if (on_status_) on_status_(head_->status);
    std::string rest = head_buf_.substr(end + 4);
    head_buf_.clear();
    head_buf_.shrink_to_fit();
    // Body bytes that came along with the head go through the decoder now; head_ is set, so this
    // recurses only once.
    return feed(rest);
  }
  if (is_success(head_->status)) {
    // Without a sink the body is still decoded and dropped, since only the decoder can tell where
    // it ends.
    return body_->feed(bytes, sink_ ? sink_ : Sink([](std::string_view) { return ok(); }));
  }
  return body_->feed(bytes, [this](std::string_view piece) -> Result<void> {
    // Once the kept body is full, further pieces are discarded but still decoded, so the end of
    // the answer is noticed.
    if (!cut_) cut_ = keep_error_body(answer_.body, piece);
    return ok();
  });
}

// Call it once, at the end: it moves the kept answer out. A close is the regular end only for a
// body without length or chunks.
StreamResult AnswerReader::finish(bool connection_closed) {
  if (!head_) return fail("the host closed the connection before answering");
  if (connection_closed && !done() && body_->mode() != BodyDecoder::Mode::UntilClose) {
    // A body cut short is not a whole answer: a download that stopped here would be damaged.
    return fail("the host closed the connection before the end of its answer");
  }
  if (is_success(head_->status)) return StreamOutcome(Finished{});
  return StreamOutcome(std::move(answer_));
}

namespace {
// Owns one descriptor and closes it when destroyed; -1 means none. Moving leaves the source at -1,
// and move assignment swaps, so the old descriptor is closed by the other object.
class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Socket& operator=(Socket&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects in non-blocking mode so that poll can bound the wait, then restores the flags: the
// later send and recv calls rely on blocking with socket time-outs.
Result<Socket> connect_with_timeout(const addrinfo* ai, int timeout_ms) {
  Socket s(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
  if (s.fd() < 0) return fail(errno_text(errno));
  int flags = ::fcntl(s.fd(), F_GETFL);
  ::fcntl(s.fd(), F_SETFL, flags | O_NONBLOCK);
  if (::connect(s.fd(), ai->ai_addr, ai->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return fail(errno_text(errno));
    pollfd p{s.fd(), POLLOUT, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return fail("connection timed out");
    if (r < 0) return fail(errno_text(errno));
    // poll also reports a failed connection as ready, so SO_ERROR has to tell success from
    // failure.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return fail(errno_text(err));
  }
  ::fcntl(s.fd(), F_SETFL, flags);
  return s;
}

Result<void> set_timeout(int fd, int option, std::chrono::milliseconds d) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(d.count() / 1000);
  // The remainder below a second becomes microseconds: 1500 ms gives 1 s and 500000 µs.
  tv.tv_usec = static_cast<suseconds_t>((d.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return fail(errno_text(errno));
  return ok();
}

// send may take only part of the data, so it loops over the rest. MSG_NOSIGNAL turns a connection
// closed by the peer into an error instead of a SIGPIPE that would end the process.
Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) return fail("failed to write whole buffer");
    data.remove_prefix(static_cast<size_t>(n));
  }
  return ok();
}
}  // namespace

StreamResult request(const Request& req) {
  auto address = parse_address(req.base_url);
  if (!address) return address.take_error();

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(address->host.c_str(), address->port.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    if (found) ::freeaddrinfo(found);
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == 0) return fail(address->authority + " has no address");
    return fail(::gai_strerror(rc));
  }
  std::optional<Socket> sock;
  Error last("connection failed");
  // Addresses are tried in the resolver's order, each for up to five seconds; if none connects,
  // the last one's error is returned.
  for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
    auto s = connect_with_timeout(ai, 5000);
    if (s) {
      sock.emplace(std::move(*s));
      break;
    }
    last = s.take_error();
  }
  ::freeaddrinfo(found);
  if (!sock) return last;
  int fd = sock->fd();
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (auto r = set_timeout(fd, SO_SNDTIMEO, std::chrono::seconds(10)); !r) return r.take_error();

  std::string head = req.method + " " + address->base_path + req.path + " HTTP/1.1\r\nHost: " + address->authority +
                     "\r\nConnection: close\r\n";
  for (const auto& [name, value] : req.headers) head += name + ": " + value + "\r\n";
  if (req.body) head += "Content-Length: " + std::to_string(req.body->size()) + "\r\n";
  head += "\r\n";
  if (auto r = write_all(fd, head); !r) return r.take_error();
  if (req.body) {
    if (auto r = write_all(fd, *req.body); !r) return r.take_error();
  }
  // A short receive time-out wakes the loop below regularly, so that it can check stop and add up
  // the silence.
  if (auto r = set_timeout(fd, SO_RCVTIMEO, req.poll); !r) return r.take_error();

  AnswerReader reader(req.on_status, req.sink);
  std::string buf(8192, '\0');
  const Clock& clock = req.clock ? *req.clock : *system_clock();
  // Only the time spent waiting for bytes counts, not the sink's.
  std::chrono::steady_clock::duration silence{};
  for (;;) {
    // A stop counts as a finished exchange, even when the answer is incomplete or has not begun.
    if (req.stop && req.stop()) return StreamOutcome(Finished{});
    const auto asked = clock.now();
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Each timed-out recv adds its own wait: with a poll of 500 ms and an idle limit of 2 s,
        // the fourth in a row fails. Any received bytes start the count again.
        silence += clock.now() - asked;
        if (silence >= req.idle_limit) return fail("the host stopped answering");
        continue;
      }
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    silence = {};
    if (n == 0) return reader.finish(true);
    if (auto r = reader.feed(std::string_view(buf.data(), static_cast<size_t>(n))); !r) return r.take_error();
    // Ends as soon as the framing says the body is complete, without waiting for the host to
    // close.
    if (reader.done()) return reader.finish(false);
  }
}

}  // namespace corvex::remote::http_stream
