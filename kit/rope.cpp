/*
 * Keeps the text as a row of shared strings and answers questions about positions by searching
 * running totals. An edit goes through replace, which joins the touched chunks and the new text
 * into one string, cuts that up again with insert_chunks and then calls rebuild_sums. chunks_ and
 * sums_ change together, and the totals in bytes_, breaks_ and utf16_ must be rebuilt before the
 * next lookup, since size() and chunk_for_offset read them. No chunk is empty: an empty rope has
 * no chunks, so a lookup must rule that out before it reads one.
 */
#include "kit/rope.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

// Text longer than kChunkMax is cut near kChunkTarget until the rest fits: 3000 ASCII bytes become
// chunks of 1024 and 1976.
constexpr std::size_t kChunkTarget = 1024;
constexpr std::size_t kChunkMax = 2048;
constexpr std::size_t kChunkMin = 256;

std::size_t utf16_units(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    // Lead bytes stand for their whole character. One from 0xF0 up starts a four-byte sequence,
    // which UTF-16 writes as a surrogate pair, hence 2.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// A cut near `at` that does not split a character (or, when possible, a "\r\n").
std::size_t boundary_near(std::string_view s, std::size_t at) {
  at = std::min(at, s.size());
  while (at > 0 && at < s.size() && is_utf8_continuation(s[at])) --at;
  return at;
}

}  // namespace

std::size_t utf8_char_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += !is_utf8_continuation(c);
  return n;
}

Rope::Summary Rope::summarize(std::string_view s) {
  Summary r;
  r.bytes = s.size();
  r.breaks = static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
  r.utf16 = utf16_units(s);
  return r;
}

void Rope::assign(std::string_view text) {
  chunks_.clear();
  sums_.clear();
  insert_chunks(0, text);
  rebuild_sums(0);
}

// Leaves the running totals stale, so the caller must follow with rebuild_sums(at) or an earlier
// index.
void Rope::insert_chunks(std::size_t at, std::string_view text) {
  std::vector<Chunk> made;
  std::vector<Summary> sums;
  while (!text.empty()) {
    std::size_t cut = text.size() <= kChunkMax ? text.size() : boundary_near(text, kChunkTarget);
    // A cut of zero would remove nothing from `text`, and the loop would never end.
    if (cut == 0) cut = text.size();  // not UTF-8 at all: take it whole
    auto chunk = std::make_shared<const std::string>(text.substr(0, cut));
    sums.push_back(summarize(*chunk));
    made.push_back(std::move(chunk));
    text.remove_prefix(cut);
  }
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
  sums_.insert(sums_.begin() + static_cast<std::ptrdiff_t>(at), sums.begin(), sums.end());
}

// Totals before `from` must still be right, as the sum resumes from entry from - 1. Chunks of 1024
// and 1976 bytes give bytes_ = {1024, 3000}.
void Rope::rebuild_sums(std::size_t from) {
  bytes_.resize(chunks_.size());
  breaks_.resize(chunks_.size());
  utf16_.resize(chunks_.size());
  std::size_t b = from ? bytes_[from - 1] : 0, n = from ? breaks_[from - 1] : 0, u = from ? utf16_[from - 1] : 0;
  for (std::size_t i = from; i < chunks_.size(); ++i) {
    b += sums_[i].bytes;
    n += sums_[i].breaks;
    u += sums_[i].utf16;
    bytes_[i] = b;
    breaks_[i] = n;
    utf16_[i] = u;
  }
}

std::size_t Rope::chunk_for_offset(std::size_t offset) const {
  // The first total greater than `offset` marks the chunk, so an offset on a seam belongs to the
  // later one. With totals {1024, 3000}, 1023 is in chunk 0 and 1024 in chunk 1; 3000 finds none
  // and falls to the last chunk.
  auto it = std::upper_bound(bytes_.begin(), bytes_.end(), offset);
  if (it == bytes_.end()) return chunks_.empty() ? 0 : chunks_.size() - 1;
  return static_cast<std::size_t>(it - bytes_.begin());
}

std::size_t Rope::clip(std::size_t offset) const {
  if (offset >= size()) return size();
  std::size_t ix = chunk_for_offset(offset);
  const std::string& c = *chunks_[ix];
  std::size_t local = offset - chunk_start(ix);
  while (local > 0 && is_utf8_continuation(c[local])) --local;
  return chunk_start(ix) + local;
}

char Rope::byte_at(std::size_t offset) const {
  if (offset >= size()) return 0;
  std::size_t ix = chunk_for_offset(offset);
  return (*chunks_[ix])[offset - chunk_start(ix)];
}

std::size_t Rope::next_char(std::size_t offset) const {
  // Clipping first makes an offset inside a character count as that character: in "aか",
  // next_char(2) starts again from 1 and returns 4.
  offset = clip(offset);
  if (offset >= size()) return size();
  ++offset;
  while (offset < size() && is_utf8_continuation(byte_at(offset))) ++offset;
  return offset;
}

std::size_t Rope::prev_char(std::size_t offset) const {
  offset = clip(offset);
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && is_utf8_continuation(byte_at(offset))) --offset;
  return offset;
}

char32_t Rope::char_at(std::size_t offset) const {
  offset = clip(offset);
  std::size_t end = next_char(offset);
  if (end == offset) return 0;
  std::string s = slice(offset, end - offset);
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80 || s.size() == 1) return b0;
  // The lead byte keeps 5, 4 or 3 payload bits by sequence length, and each later byte adds 6. For
  // か (E3 81 8B) that gives 3, then 0xC1, then 0x304B.
  char32_t cp = b0 & (s.size() == 2 ? 0x1F : s.size() == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < s.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

void Rope::insert(std::size_t offset, std::string_view text) { replace(offset, 0, text); }
void Rope::erase(std::size_t offset, std::size_t len) { replace(offset, len, {}); }

void Rope::replace(std::size_t offset, std::size_t len, std::string_view text) {
  offset = clip(offset);
  // Capping `len` at size() keeps the addition from overflowing when a caller passes a huge
  // length. The end also moves back to a boundary, so erase(1, 1) on "aか" removes nothing.
  std::size_t end = clip(std::min(size(), offset + std::min(len, size())));
  if (chunks_.empty()) {
    insert_chunks(0, text);
    rebuild_sums(0);
    return;
  }
  std::size_t a = chunk_for_offset(offset), b = chunk_for_offset(end);
  // A small neighbour joins the rewritten stretch so that chunks do not fragment.
  if (a > 0 && sums_[a - 1].bytes < kChunkMin) --a;
  if (b + 1 < chunks_.size() && sums_[b + 1].bytes < kChunkMin) ++b;
  std::string joined;
  joined.reserve((offset - chunk_start(a)) + text.size() + (bytes_[b] - end));
  for (std::size_t i = a; i <= b; ++i) {
    const std::string& c = *chunks_[i];
    std::size_t cs = chunk_start(i);
    // Keep the part of the stretch before `offset`.
    if (cs < offset) joined.append(c, 0, std::min(c.size(), offset - cs));
  }
  joined.append(text);
  // And the part after `end`.
  for (std::size_t i = a; i <= b; ++i) {
    const std::string& c = *chunks_[i];
    std::size_t cs = chunk_start(i);
    // A chunk that starts after `end` is kept whole. With chunks starting at 0 and 1024, replacing
    // 100 bytes at 1000 keeps the first 1000 bytes of one and the other from its byte 76.
    if (cs + c.size() > end) joined.append(c, end > cs ? end - cs : 0, std::string::npos);
  }
  // Only the pointers go; a copy of the rope still holds the old strings.
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(a), chunks_.begin() + static_cast<std::ptrdiff_t>(b + 1));
  sums_.erase(sums_.begin() + static_cast<std::ptrdiff_t>(a), sums_.begin() + static_cast<std::ptrdiff_t>(b + 1));
  insert_chunks(a, joined);
  rebuild_sums(a);
}

// Works on raw bytes and does not clip, so a range that starts or ends inside a character returns
// part of it.
std::string Rope::slice(std::size_t offset, std::size_t len) const {
  std::string out;
  if (offset >= size() || len == 0) return out;
  std::size_t end = std::min(size(), offset + std::min(len, size()));
  out.reserve(end - offset);
  for (std::size_t ix = chunk_for_offset(offset); ix < chunks_.size() && chunk_start(ix) < end; ++ix) {
    const std::string& c = *chunks_[ix];
    std::size_t cs = chunk_start(ix);
    std::size_t from = offset > cs ? offset - cs : 0;
    std::size_t to = std::min(c.size(), end - cs);
    out.append(c, from, to - from);
  }
  return out;
}

std::size_t Rope::line_start(std::size_t line) const {
  if (line == 0) return 0;
  if (line >= line_count()) return size();
  // The first chunk whose running count of breaks reaches `line`.
  auto it = std::lower_bound(breaks_.begin(), breaks_.end(), line);
  std::size_t ix = static_cast<std::size_t>(it - breaks_.begin());
  std::size_t seen = ix ? breaks_[ix - 1] : 0;
  const std::string& c = *chunks_[ix];
  const char* p = c.data();
  const char* end = p + c.size();
  while (p < end) {
    auto* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    if (!nl) break;
    if (++seen == line) return chunk_start(ix) + std::size_t(nl - c.data()) + 1;
    p = nl + 1;
  }
  return size();
}

std::size_t Rope::line_end(std::size_t line) const {
  if (line + 1 >= line_count()) return size();
  // Steps back over the '\n' alone, so a '\r' before it still belongs to the line.
  return line_start(line + 1) - 1;
}

TextPoint Rope::point_for_offset(std::size_t offset) const {
  offset = std::min(offset, size());
  if (chunks_.empty()) return {};
  std::size_t ix = chunk_for_offset(offset);
  std::size_t cs = chunk_start(ix);
  const std::string& c = *chunks_[ix];
  std::size_t local = offset - cs;
  std::size_t line = (ix ? breaks_[ix - 1] : 0) + static_cast<std::size_t>(std::count(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(local), '\n'));
  // line_start searches afresh because the line may have begun in an earlier chunk.
  return {line, offset - line_start(line)};
}

std::size_t Rope::offset_for_point(TextPoint p) const {
  if (p.line >= line_count()) return size();
  std::size_t start = line_start(p.line);
  // A column past the end of the line stops at its '\n' instead of running into the next line.
  return clip(std::min(start + p.column, line_end(p.line)));
}

std::size_t Rope::utf16_for_offset(std::size_t offset) const {
  offset = clip(offset);
  if (chunks_.empty()) return 0;
  std::size_t ix = chunk_for_offset(offset);
  std::size_t cs = chunk_start(ix);
  return (ix ? utf16_[ix - 1] : 0) + utf16_units(std::string_view(*chunks_[ix]).substr(0, offset - cs));
}

std::size_t Rope::offset_for_utf16(std::size_t u) const {
  if (u >= utf16_size()) return size();
  auto it = std::upper_bound(utf16_.begin(), utf16_.end(), u);
  std::size_t ix = static_cast<std::size_t>(it - utf16_.begin());
  std::size_t seen = ix ? utf16_[ix - 1] : 0;
  const std::string& c = *chunks_[ix];
  for (std::size_t i = 0; i < c.size(); ++i) {
    auto b = static_cast<unsigned char>(c[i]);
    if ((b & 0xC0) == 0x80) continue;
    // A position between the halves of a surrogate pair moves on to the next character: with a
    // four-byte character first, u = 1 gives byte 4.
    if (seen >= u) return chunk_start(ix) + i;
    seen += b >= 0xF0 ? 2 : 1;
  }
  // Reached when `u` splits a pair that ends the chunk; the next character then starts at the
  // chunk's end.
  return bytes_[ix];
}

}  // namespace kit
