/*
 * Turns JSON messages into length-prefixed frames and a byte stream back into messages. Sending
 * dumps the JSON and puts its size in front. Receiving collects bytes in a buffer that lives
 * across calls, cuts out each complete frame, and tries a cheap parser before falling back to the
 * full one. Both directions hold the same size limit, so a frame built here is never refused for
 * its length.
 */
#include "tunnel.h"

namespace fixture_hub::tunnel {

std::optional<std::string> encode(const Json& message) { return frame(message.dump()); }

std::optional<std::string> frame(std::string_view text) {
  if (text.size() > kMaxFrame) return std::nullopt;
  std::string out;
  out.reserve(4 + text.size());
  const auto n = static_cast<std::uint32_t>(text.size());
  // Most significant byte first, which feed() reassembles: a 300-byte text gets the prefix 00 00
  // 01 2c.
  out += static_cast<char>(n >> 24);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
  out += text;
  return out;
}

namespace {
// A parser for the plain JSON the client writes: objects, unescaped ASCII strings, unsigned
// integers, booleans and null. Anything else (escapes, other bytes, signs, fractions, arrays) makes
// it give up, and the frame goes to the full parser, which also gives the errors; what it does take
// it reads as the full parser would, ten times cheaper.
class PlainParser {
 public:
  PlainParser(const char* p, const char* end) : p_(p), end_(end) {}
  bool parse(Json& out) {
    if (!object(out, 0)) return false;
    space();
    return p_ == end_;
  }

 private:
  // The outermost object is depth 0, so nine nested levels are read here; deeper input goes to the
  // full parser, which keeps this recursion bounded.
  static constexpr int kMaxDepth = 8;
  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool string(std::string& out) {
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = ++p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.assign(start, p_);
        ++p_;
        return true;
      }
      // The cast to unsigned matters: with a signed char, bytes from 0x80 up would compare as
      // negative.
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
      ++p_;
    }
    return false;
  }
  bool value(Json& out, int depth) {
    space();
    if (p_ == end_) return false;
    const char c = *p_;
    if (c == '{') return object(out, depth + 1);
    if (c == '"') {
      std::string s;
      if (!string(s)) return false;
      out = std::move(s);
      return true;
    }
    if (c >= '0' && c <= '9') {
      const char* start = p_;
      std::uint64_t n = 0;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') n = n * 10 + static_cast<std::uint64_t>(*p_++ - '0');
      const auto digits = p_ - start;
      // Nineteen digits at most reach 9999999999999999999, which fits 64 bits. A longer run may
      // have wrapped n, but its value is dropped here. A lone 0 passes, 01 does not.
      if (digits > 19 || (digits > 1 && *start == '0')) return false;
      if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
      out = n;
      return true;
    }
    auto word = [&](std::string_view w) {
      if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
      p_ += w.size();
      return true;
    };
    if (word("true")) return out = true, true;
    if (word("false")) return out = false, true;
    if (word("null")) return out = nullptr, true;
    return false;
  }
  bool object(Json& out, int depth) {
    space();
    if (depth > kMaxDepth || p_ == end_ || *p_ != '{') return false;
    ++p_;
    out = Json::object();
    space();
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    for (;;) {
      space();
      std::string key;
      if (!string(key)) return false;
      space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      Json v;
      if (!value(v, depth)) return false;
      out[key] = std::move(v);  // a repeated key keeps its first place and its last value
      space();
      if (p_ == end_) return false;
      if (*p_ == '}') return ++p_, true;
      if (*p_++ != ',') return false;
    }
  }
  const char* p_;
  const char* end_;
};
}  // namespace

std::optional<std::string> Decoder::feed(std::string_view bytes, std::vector<Json>& out) {
  buffer_.append(bytes);
  std::size_t p = 0;
  // Messages wait here until the whole buffer has been walked, so a bad frame makes the call
  // return its error without handing over the good frames before it.
  std::vector<Json> found;
  while (buffer_.size() - p >= 4) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[p + i])); };
    const std::uint32_t n = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    if (n > kMaxFrame) return "a tunnel message is over 16 MiB";
    // The rest of this frame has not arrived; its prefix stays in the buffer and is read again on
    // the next call.
    if (buffer_.size() - p - 4 < n) break;
    const char* start = buffer_.data() + p + 4;
    Json value;
    // A failed quick parse can leave value half filled, and this assignment replaces it. A
    // zero-length frame fails both parsers and ends as an error.
    if (!PlainParser(start, start + n).parse(value)) value = Json::parse(start, start + n, nullptr, false);
    if (value.is_discarded()) return "a tunnel frame is not JSON";
    // Valid JSON without a string "t" is skipped silently, not reported as an error.
    if (value.is_object() && value.contains("t") && value["t"].is_string()) found.push_back(std::move(value));
    p += 4 + n;
  }
  // Erased once after the loop, since start points into the buffer while frames are parsed.
  buffer_.erase(0, p);
  for (auto& m : found) out.push_back(std::move(m));
  return std::nullopt;
}

}  // namespace fixture_hub::tunnel
