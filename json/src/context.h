#pragma once
// The reader's shared state: the text being read with its place, the nesting budget, and the
// first failure. Private to the library.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/json.h"

namespace json::detail {

// Texts of the reader's syntax failures.
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidUnicode = "invalid unicode code point";
inline constexpr const char* kControlChar = "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kUnexpectedEndOfHex = "unexpected end of hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";

// The first byte at or after `q` that is a quote, a backslash or a control character (or `end`),
// sixteen or eight bytes at a time; `high` is set when a byte on the way has its top bit set.
inline const char* scan_string(const char* q, const char* end, bool& high) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  while (end - q >= 16) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // A byte below 0x20 is its own minimum with 0x1F.
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, slash)),
                                   _mm_cmpeq_epi8(_mm_min_epu8(w, control), w));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(special));
    unsigned tops = static_cast<unsigned>(_mm_movemask_epi8(w));
    if (m) {
      unsigned at = static_cast<unsigned>(__builtin_ctz(m));
      if (tops & ((1u << at) - 1)) high = true;
      return q + at;
    }
    if (tops) high = true;
    q += 16;
  }
#endif
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t tops = 0x8080808080808080ull;
  while (end - q >= 8) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    std::uint64_t quote = w ^ (ones * '"');
    std::uint64_t slash = w ^ (ones * '\\');
    std::uint64_t m = ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w);
    m &= tops;
    if (m) {
      // Little-endian: the lowest flagged byte is the first in the text.
      std::uint64_t before = (m & (0 - m)) - 1;
      if (w & tops & before) high = true;
      return q + __builtin_ctzll(m) / 8;
    }
    if (w & tops) high = true;
    q += 8;
  }
  while (q < end) {
    unsigned char c = static_cast<unsigned char>(*q);
    if (c == '"' || c == '\\' || c < 0x20) break;
    if (c >= 0x80) high = true;
    ++q;
  }
  return q;
}

// Whether `a` and `b` hold the same bytes. Keys, tags and enumeration strings are mostly short:
// they compare in a word or two, without a call to memcmp.
inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {
    if (n > 16) return std::memcmp(x, y, n) == 0;
    std::uint64_t x0, y0, x1, y1;  // the first and the last eight bytes, overlapping below 16
    std::memcpy(&x0, x, 8);
    std::memcpy(&y0, y, 8);
    std::memcpy(&x1, x + n - 8, 8);
    std::memcpy(&y1, y + n - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (n >= 4) {
    std::uint32_t x0, y0, x1, y1;
    std::memcpy(&x0, x, 4);
    std::memcpy(&y0, y, 4);
    std::memcpy(&x1, x + n - 4, 4);
    std::memcpy(&y1, y + n - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// A number as the text reader classes it.
struct ParsedNumber {
  Number::Repr repr = Number::Repr::UInt;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;
  Number to_number() const {
    switch (repr) {
      case Number::Repr::UInt: return Number::from_uint(u);
      case Number::Repr::Int: return Number::from_int(i);
      case Number::Repr::Float: break;
    }
    return Number::from_double(d);
  }
};

// Elements the reader builds up before moving them, by their bytes, into a block of exactly their
// number; nested lists stand above the list that holds them. The elements stand after room for a
// block's head, so that a large list that fills the whole stack (a long answer's outer list) takes
// the stack's storage as its block, cut to size in place, instead of a copy that would double the
// parse's peak; the stack then starts afresh.
template <typename T>
class Stack {
 public:
  Stack() = default;
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;
  ~Stack() {
    truncate(0);
    std::free(raw_);
  }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  void push(T&& v) {
    if (size_ == capacity_) grow();
    new (data_ + size_) T(std::move(v));
    ++size_;
  }
  template <typename... Args>
  void emplace(Args&&... args) {
    if (size_ == capacity_) grow();
    new (data_ + size_) T(std::forward<Args>(args)...);
    ++size_;
  }
  void truncate(std::size_t n) {
    while (size_ > n) data_[--size_].~T();
  }
  // Moves the elements from `base` up into `out`.
  template <Kind K>
  void take(std::size_t base, Items<T, K>& out) {
    const std::size_t n = size_ - base;
    if (base == 0 && n * sizeof(T) >= kHandOver && n <= UINT32_MAX) {
      // Shrinking keeps the block where it is (a large one gives its tail pages back).
      if (void* r = std::realloc(raw_, sizeof(Block) + n * sizeof(T))) {
        auto* b = static_cast<Block*>(r);
        b->size = b->capacity = static_cast<std::uint32_t>(n);
        out.adopt_block(b);
        raw_ = nullptr;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return;
      }
    }
    out.adopt(data_ + base, n);
    size_ = base;
  }

 private:
  static constexpr std::size_t kHandOver = std::size_t{1} << 20;

  void grow() {
    // realloc moves a large stack by remapping its pages: no copy, and no second stack at the peak.
    std::size_t n = capacity_ ? capacity_ * 2 : 64;
    void* r = std::realloc(raw_, sizeof(Block) + n * sizeof(T));
    if (!r) throw std::bad_alloc();
    raw_ = static_cast<Block*>(r);
    data_ = reinterpret_cast<T*>(raw_ + 1);
    capacity_ = n;
  }
  Block* raw_ = nullptr;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct Context {
  // Text road.
  const char* begin = nullptr;
  const char* p = nullptr;
  const char* end = nullptr;
  const char* outer = nullptr;  // where the text's value begins (run_text), for guess_length
  int remaining_depth = 128;
  std::string scratch;
  // Above zero while a union's variant is read straight from the text rather than from held
  // members: values keep every member and skipped values are parsed whole, as held members are.
  int holding = 0;
  // Elements and members of the values being read (see Stack).
  Stack<Value> values;
  Stack<Member> members;

  // The first failure; `pos` is the byte index its line and column are taken from, or -1 while
  // the failure has no place yet (the enclosing text reader gives it one).
  bool failed = false;
  std::string message;
  std::ptrdiff_t pos = -1;

  // --- failures ---
  bool fail(std::string m) {
    if (!failed) {
      failed = true;
      message = std::move(m);
      pos = -1;
    }
    return false;
  }
  std::size_t index() const { return static_cast<std::size_t>(p - begin); }
  std::size_t length() const { return static_cast<std::size_t>(end - begin); }
  // Caused by a byte already read.
  bool error(const char* m) {
    fail(m);
    pos = static_cast<std::ptrdiff_t>(index());
    return false;
  }
  // Caused by the byte looked at next.
  bool peek_error(const char* m) {
    fail(m);
    std::size_t i = index() + 1;
    pos = static_cast<std::ptrdiff_t>(i < length() ? i : length());
    return false;
  }
  // Gives a failure without a place the reader's current place.
  void fix_position() {
    if (failed && pos < 0 && begin) pos = static_cast<std::ptrdiff_t>(index());
  }
  std::string full_message() const;
  // Puts the text reader back at `at` with `depth` left and no failure, to read again.
  void rewind(const char* at, int depth) {
    p = at;
    remaining_depth = depth;
    failed = false;
    message.clear();
    pos = -1;
  }

  // --- text scanning ---
  int peek() const { return p < end ? static_cast<unsigned char>(*p) : -1; }
  int peek_or_null() const { return p < end ? static_cast<unsigned char>(*p) : 0; }
  void eat() { ++p; }
  int next_char() { return p < end ? static_cast<unsigned char>(*p++) : -1; }
  int ws() {
    while (p < end) {
      char c = *p;
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++p;
      else return static_cast<unsigned char>(c);
    }
    return -1;
  }
  bool enter() {  // before eating '[' or '{'
    if (--remaining_depth == 0) {
      ++remaining_depth;
      return peek_error(kRecursionLimit);
    }
    return true;
  }
  void leave() { ++remaining_depth; }

  // The rest of `null`, `true` or `false` after its first byte: whole when the text holds it,
  // else byte by byte, for the place of the failure.
  bool parse_ident(const char* rest) {
    const std::size_t n = std::char_traits<char>::length(rest);
    if (static_cast<std::size_t>(end - p) >= n && std::memcmp(p, rest, n) == 0) {
      p += n;
      return true;
    }
    return parse_ident_slow(rest);
  }
  bool parse_ident_slow(const char* rest);
  bool parse_integer(bool positive, ParsedNumber& out);
  bool parse_any_number(ParsedNumber& out);  // at '-' or a digit
  bool parse_float(bool positive, const char* start, ParsedNumber& out, bool single);
  bool finish_float(std::string_view text, bool single, double& out);
  // After the opening quote: the unescaped string, borrowed from the text when it holds no
  // escape, else in `scratch`.
  bool parse_str(std::string_view& out) {
    // Most strings hold neither an escape nor a byte above 0x7F.
    bool high = false;
    const char* q = scan_string(p, end, high);
    if (q < end && *q == '"' && !high) {
      out = std::string_view(p, static_cast<std::size_t>(q - p));
      p = q + 1;
      return true;
    }
    return parse_str_slow(out);
  }
  bool parse_str_slow(std::string_view& out);
  bool ignore_str();
  bool parse_escape(std::string& out);
  bool decode_hex(std::uint16_t& out);
  bool ignore_value();
  bool ignore_integer();
  bool parse_object_colon() {
    if (p < end && *p == ':') {  // compact text: the colon right after the key
      ++p;
      return true;
    }
    return parse_object_colon_slow();
  }
  bool parse_object_colon_slow();
  // The end of an array or object; the failure text, or nullptr. Sets `end_pos`.
  const char* end_seq(std::ptrdiff_t& end_pos);
  const char* end_map(std::ptrdiff_t& end_pos);
  // The text road's "invalid type": reads the scalar that stands here to name it.
  bool peek_invalid_type(std::string_view expected);
  bool parse_any(Value& out, bool held);
};

// "integer `5`", "floating point `1.5`", "string \"x\"", "null", "sequence", "map", ...
std::string unexpected_of(const Value& v);
std::string unexpected_of(const ParsedNumber& n);
std::string unexpected_string(std::string_view s);
std::string invalid_type_text(std::string_view unexpected, std::string_view expected);
std::string elements_in_sequence(std::size_t n);

}  // namespace json::detail
