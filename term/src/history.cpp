// The compact scrollback. A stored line:
//   flags (wrapped, has extras, ..., the line size), cells stored, bytes of text, runs of attributes, when
//   flagged the first cell whose text is in 16-bit units,
//   the text (one UTF-8 code per cell; when flagged, from a cell on, one or two 16-bit units per
//   cell instead),
//   the runs (each: which fields differ from the default, length, those fields),
//   when flagged where wide characters start (a bit a cell) and where a row ends in padding,
//   extras when flagged (count, then each: column, which parts, zero-width characters, underline
//   colour, link number within the line).
// A plain line (one byte a cell, all in the default look, nothing else) is only its flags, its
// cells and its text.

#include "history.h"

#include "fast.h"

#include <lz4.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <queue>
#include <utility>

namespace term::detail {

namespace {

constexpr uint32_t kBlockSize = 64 * 1024;
// LZ4 well past its default speed: at 8, sealing blocks took an eighth of the work of printing lines
// that scroll; at 64 it takes half as much, while stored lines still shrink several times (54 bytes a
// coloured 120-column line against 45 at 8; 10,000 such lines in 50 terminals take 27 MB).
constexpr int kAcceleration = 64;
constexpr uint8_t kWrappedLine = 1, kHasExtras = 2, kHasWide = 4, kHasLead = 8, kHasUnits = 16;
constexpr int kLineSizeShift = 5;  // two bits: the line's size
// One byte a cell and every cell in the default look: no text size and no runs are stored.
constexpr uint8_t kPlainLine = 128;
constexpr uint8_t kRunFg = 1, kRunBg = 2, kRunFlags = 4;
constexpr uint8_t kExtraMarks = 1, kExtraUnderline = 2, kExtraLink = 4;
constexpr uint32_t kDefaultFg = Color::named(kForeground).raw();
constexpr uint32_t kDefaultBg = Color::named(kBackground).raw();

uint8_t* put_varint(uint8_t* p, size_t v) {
  while (v >= 0x80) {
    *p++ = uint8_t(v | 0x80);
    v >>= 7;
  }
  *p++ = uint8_t(v);
  return p;
}

const uint8_t* get_varint(const uint8_t* p, size_t& v) {
  v = *p++;
  if (v < 0x80) return p;
  v &= 0x7f;
  for (int shift = 7;; shift += 7) {
    uint8_t b = *p++;
    v |= size_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return p;
  }
}

const uint8_t* get_unit(const uint8_t* p, char32_t& c) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  if ((u & 0xf800) != 0xd800) {
    c = u;
    return p + 2;
  }
  uint16_t low;
  std::memcpy(&low, p + 2, 2);
  c = (char32_t(u - 0xd800) << 16) | low;
  return p + 4;
}

const uint8_t* get_char(const uint8_t* p, char32_t& c) {
  uint8_t b = *p;
  if (b < 0x80) {
    c = b;
    return p + 1;
  }
  if (b < 0xe0) {
    c = (char32_t(b & 0x1f) << 6) | (p[1] & 0x3f);
    return p + 2;
  }
  if (b < 0xf0) {
    c = (char32_t(b & 0x0f) << 12) | (char32_t(p[1] & 0x3f) << 6) | (p[2] & 0x3f);
    return p + 3;
  }
  c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3f) << 12) | (char32_t(p[2] & 0x3f) << 6) | (p[3] & 0x3f);
  return p + 4;
}

uint8_t* put_u32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}
uint32_t get_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

enum Codec : uint8_t { kRaw = 0, kLz4 = 1, kHuffman = 2 };

// Order-0 Huffman coding of a block: 256 code lengths of 4 bits, then the codes, least significant
// bit first. Codes are canonical and at most kMaxBits long, so one table look-up decodes a byte.
namespace huffman {

constexpr int kMaxBits = 12;
constexpr size_t kLengthBytes = 128;

// Lengths (0 for a byte that does not occur) for the counts, none longer than kMaxBits.
void lengths(const uint32_t* count, uint8_t* len) {
  std::vector<uint64_t> weight(count, count + 256);
  for (;;) {
    // Huffman's tree: leaves 0..255, inner nodes after them; parent links give the depths.
    int parent[512];
    uint64_t w[512];
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    for (int s = 0; s < 256; ++s) {
      w[s] = weight[size_t(s)];
      parent[s] = -1;
      if (w[s]) q.push({w[s], s});
    }
    std::memset(len, 0, 256);
    if (q.size() == 1) {
      len[q.top().second] = 1;
      return;
    }
    int next = 256;
    while (q.size() > 1) {
      auto [wa, a] = q.top();
      q.pop();
      auto [wb, b] = q.top();
      q.pop();
      parent[a] = parent[b] = next;
      parent[next] = -1;
      w[next] = wa + wb;
      q.push({w[next], next});
      ++next;
    }
    uint8_t depth[512];
    depth[next - 1] = 0;
    for (int i = next - 2; i >= 256; --i) depth[i] = uint8_t(depth[parent[i]] + 1);
    int longest = 0;
    for (int s = 0; s < 256; ++s) {
      if (!weight[size_t(s)]) continue;
      len[s] = uint8_t(std::min(depth[parent[s]] + 1, 255));
      longest = std::max(longest, int(len[s]));
    }
    if (longest <= kMaxBits) return;
    // Too deep: flatter weights, until the codes fit.
    for (uint64_t& v : weight)
      if (v) v = (v >> 1) | 1;
  }
}

// The canonical code of each byte, its bits reversed (they are written least significant first).
void codes(const uint8_t* len, uint16_t* code) {
  uint16_t count[kMaxBits + 1] = {}, next[kMaxBits + 2] = {};
  for (int s = 0; s < 256; ++s) ++count[len[s]];
  count[0] = 0;
  for (int l = 1; l <= kMaxBits; ++l) next[l + 1] = uint16_t((next[l] + count[l]) << 1);
  for (int s = 0; s < 256; ++s) {
    const int l = len[s];
    if (l == 0) continue;
    uint16_t c = next[l]++, r = 0;
    for (int i = 0; i < l; ++i) r = uint16_t(r << 1 | ((c >> i) & 1));
    code[s] = r;
  }
}

// Codes n bytes into out (room for kLengthBytes + n bytes); the size, or 0 when it would be no smaller.
size_t encode(const uint8_t* in, size_t n, uint8_t* out) {
  // Four counts a byte, so that a run of one byte does not wait on its own last increment.
  uint32_t counts[4][256] = {}, count[256];
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++counts[0][in[i]];
    ++counts[1][in[i + 1]];
    ++counts[2][in[i + 2]];
    ++counts[3][in[i + 3]];
  }
  for (; i < n; ++i) ++counts[0][in[i]];
  for (int s = 0; s < 256; ++s) count[s] = counts[0][s] + counts[1][s] + counts[2][s] + counts[3][s];
  uint8_t len[256];
  lengths(count, len);
  uint64_t bits = 0;
  for (int s = 0; s < 256; ++s) bits += uint64_t(count[s]) * len[s];
  const size_t size = kLengthBytes + size_t((bits + 7) / 8);
  if (size >= n) return 0;
  uint16_t code[256] = {};
  codes(len, code);
  for (size_t i = 0; i < kLengthBytes; ++i) out[i] = uint8_t(len[2 * i] | len[2 * i + 1] << 4);
  // Code and length in one word; two bytes (at most 24 bits) go in between two writes.
  uint32_t entry[256];
  for (int s = 0; s < 256; ++s) entry[s] = uint32_t(code[s]) | uint32_t(len[s]) << 16;
  uint8_t* o = out + kLengthBytes;
  uint8_t* const o_end = out + size;
  uint64_t acc = 0;
  unsigned held = 0;
  auto put = [&](uint8_t b) {
    acc |= uint64_t(entry[b] & 0xffff) << held;
    held += entry[b] >> 16;
  };
  for (i = 0; i + 2 <= n; i += 2) {
    put(in[i]);
    put(in[i + 1]);
    if (held >= 32) {
      // Four whole bytes are due; the bound is for the last ones, which the loop after writes.
      if (o + 4 <= o_end) {
        const uint32_t v = uint32_t(acc);
        for (int k = 0; k < 4; ++k) o[k] = uint8_t(v >> (8 * k));
      }
      o += 4;
      acc >>= 32;
      held -= 32;
    }
  }
  if (i < n) put(in[i]);
  for (; held > 0 && o < o_end; held = held > 8 ? held - 8 : 0, acc >>= 8) *o++ = uint8_t(acc);
  return size;
}

// Decodes n bytes; false when the data is not what encode wrote.
bool decode(const uint8_t* in, size_t size, uint8_t* out, size_t n) {
  if (size < kLengthBytes) return false;
  uint8_t len[256];
  for (size_t i = 0; i < kLengthBytes; ++i) {
    len[2 * i] = in[i] & 15;
    len[2 * i + 1] = in[i] >> 4;
  }
  for (int s = 0; s < 256; ++s)
    if (len[s] > kMaxBits) return false;
  uint16_t code[256] = {};
  codes(len, code);
  // Each entry: the byte and its code's length, for every way the bits after the code may go.
  std::vector<uint16_t> table(size_t(1) << kMaxBits, 0);
  for (int s = 0; s < 256; ++s) {
    if (len[s] == 0) continue;
    for (size_t j = code[s]; j < table.size(); j += size_t(1) << len[s]) table[j] = uint16_t(s | len[s] << 8);
  }
  const uint8_t *p = in + kLengthBytes, *end = in + size;
  uint64_t acc = 0;
  int held = 0;
  for (size_t i = 0; i < n; ++i) {
    while (held <= 56 && p < end) {
      acc |= uint64_t(*p++) << held;
      held += 8;
    }
    const uint16_t e = table[acc & ((1u << kMaxBits) - 1)];
    const int l = e >> 8;
    if (l == 0 || l > held) return false;
    out[i] = uint8_t(e);
    acc >>= l;
    held -= l;
  }
  return true;
}

}  // namespace huffman

const CellExtra* extra_of(const Row& r, const std::vector<CellExtra>& extras, size_t x) {
  uint16_t e = r[x].extra;
  if (e == 0 || e > extras.size() || extras[e - 1].empty()) return nullptr;
  return &extras[e - 1];
}

}  // namespace

void History::clear() {
  blocks_.clear();
  first_block_ = blocks_made_;
  for (Unpacked& u : unpacked_) u = Unpacked{};
  index_ = {};
  start_ = size_ = 0;
  links_.clear();
  scratch_ = {};
}

const uint8_t* History::data(size_t i) const {
  size_t k = start_ + i;
  if (k >= index_.size()) k -= index_.size();
  const Entry& e = index_[k];
  const uint32_t block = e.block(first_block_);
  const Block& b = blocks_[block - first_block_];
  if (b.codec == kRaw) return b.data.get() + e.offset();
  for (const Unpacked& u : unpacked_)
    if (u.valid && u.block == block) return u.bytes.data() + e.offset();
  Unpacked& u = unpacked_[unpacked_next_];
  unpacked_next_ ^= 1;
  u.bytes.resize(b.used);
  const bool ok = b.codec == kHuffman
                      ? huffman::decode(b.data.get(), b.size, u.bytes.data(), b.used)
                      : LZ4_decompress_safe(reinterpret_cast<const char*>(b.data.get()),
                                            reinterpret_cast<char*>(u.bytes.data()), int(b.size), int(b.used)) == int(b.used);
  if (!ok) std::memset(u.bytes.data(), 0, b.used);  // cannot happen; reads stay bounded
  u.block = block;
  u.valid = true;
  return u.bytes.data() + e.offset();
}

History::Buffer History::allocate(size_t n) {
  void* p = std::malloc(std::max<size_t>(n, 1));
  if (!p) throw std::bad_alloc();
  return Buffer(static_cast<uint8_t*>(p));
}

History::Buffer History::seal(Block& b) {
  // The block is full: its lines are compressed, or kept as they are, trimmed, when that is no smaller.
  const bool reusable = b.size == kBlockSize;
  const size_t lz4_limit = b.used >= 32 ? b.used - b.used / 16 - 1 : 0;  // LZ4's form is kept when no larger
  // LZ4 saving less than an eighth of a block: the text has few repeats, and the next blocks
  // probably as few. They skip LZ4 and take the form that block ended in.
  auto poor = [&](size_t n) { return n > b.used - b.used / 8; };
  auto remember = [&](Codec kept, size_t lz4_size) {
    last_lz4_ = kept == kLz4 ? uint32_t(lz4_size) : 0;
    if (kept != kLz4 || poor(lz4_size)) {
      skip_lz4_ = kSkipLz4;
      skipped_form_ = kept == kHuffman ? kHuffman : kRaw;
    }
  };
  if (skip_lz4_ == 0 && last_lz4_ > 0 && lz4_limit > 0) {
    // Straight into a buffer of what the last block took and a little more, shrunk in place to
    // what LZ4 wrote: no copy of the block. One that comes out larger takes the way below.
    const size_t cap = std::min<size_t>(last_lz4_ + last_lz4_ / 8 + 256, lz4_limit);
    Buffer direct = allocate(cap);
    const int got = LZ4_compress_fast(reinterpret_cast<const char*>(b.data.get()), reinterpret_cast<char*>(direct.get()),
                                      int(b.used), int(cap), kAcceleration);
    if (got > 0) {
      if (void* shrunk = std::realloc(direct.get(), size_t(got))) {
        direct.release();
        direct.reset(static_cast<uint8_t*>(shrunk));
      }
      std::swap(b.data, direct);
      b.size = uint32_t(got);
      b.codec = kLz4;
      remember(kLz4, size_t(got));
      if (!reusable) direct.reset();
      return direct;
    }
  }
  thread_local std::vector<uint8_t> out;  // the line being stored is in scratch_
  const int bound = LZ4_compressBound(int(b.used));
  if (out.size() < size_t(bound) + huffman::kLengthBytes) out.resize(size_t(bound) + huffman::kLengthBytes);
  Codec codec = kRaw;
  size_t n = b.used;
  const bool probe = skip_lz4_ == 0;
  if (probe) {
    const int got = LZ4_compress_fast(reinterpret_cast<const char*>(b.data.get()), reinterpret_cast<char*>(out.data()),
                                      int(b.used), bound, kAcceleration);
    if (got > 0 && size_t(got) <= lz4_limit) {
      codec = kLz4;
      n = size_t(got);
    }
  } else {
    --skip_lz4_;
  }
  const size_t lz4_size = n;
  if (codec == kRaw && (probe || skipped_form_ == kHuffman) && lz4_limit > 0) {
    // Next to no repeats (random text, source code LZ4 finds little in): the bytes may still take
    // fewer bits each. Tried only here, as coding them takes several times LZ4's work.
    const size_t h = huffman::encode(b.data.get(), b.used, out.data());
    if (h > 0 && h < b.used - b.used / 16) {
      codec = kHuffman;
      n = h;
    }
  }
  if (probe) remember(codec, lz4_size);
  b.codec = codec;
  if (codec == kRaw) {
    // Kept as they are: in the block's own buffer, shrunk in place; the next block takes a new one.
    if (void* shrunk = std::realloc(b.data.get(), std::max<size_t>(b.used, 1))) {
      b.data.release();
      b.data.reset(static_cast<uint8_t*>(shrunk));
    }
    b.size = b.used;
    return {};
  }
  Buffer data = allocate(n);
  std::memcpy(data.get(), out.data(), n);
  std::swap(b.data, data);
  b.size = uint32_t(n);
  // The full-size buffer it leaves is the next block's: no 64 KiB block freed and taken again per
  // block, which left many terminals' heaps holding freed memory.
  if (!reusable) data.reset();
  return data;
}

size_t History::stored_cells(size_t i) const {
  size_t n;
  get_varint(data(i) + 1, n);
  return n;
}

bool History::wrapped(size_t i) const { return data(i)[0] & kWrappedLine; }

// Inlined into append, which calls it for nearly every line once the history is full.
__attribute__((always_inline)) inline void History::drop_oldest() {
  if (!links_.empty() && links_.front().line == first()) links_.pop_front();
  start_ = start_ + 1 == index_.size() ? 0 : start_ + 1;
  --size_;
  // Blocks before the oldest line's are free now; the newest is kept for what comes next.
  uint32_t keep = size_ > 0 ? index_[start_].block(first_block_) : first_block_ + uint32_t(blocks_.size()) - 1;
  while (first_block_ != keep && blocks_.size() > 1) {
    blocks_.pop_front();
    ++first_block_;
  }
  if (size_ == 0 && !blocks_.empty()) blocks_.back().used = 0;
}

void History::append(const uint8_t* bytes, size_t n, std::vector<std::shared_ptr<const Hyperlink>>&& links) {
  if (max_ == 0) return;
  if (size_ == max_) drop_oldest();
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < n) {
    // Only so many blocks fit the index's numbering: lines that each nearly fill one drop sooner.
    while (blocks_.size() >= kMaxBlocks && size_ > 0) drop_oldest();
    Buffer spare;
    if (!blocks_.empty()) spare = seal(blocks_.back());
    Block b;
    b.size = uint32_t(std::max<size_t>(kBlockSize, n));
    b.data = spare && b.size == kBlockSize ? std::move(spare) : allocate(b.size);
    if (blocks_.empty()) first_block_ = blocks_made_;
    ++blocks_made_;
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  std::memcpy(b.data.get() + b.used, bytes, n);
  Entry e{first_block_ + uint32_t(blocks_.size()) - 1, b.used};
  b.used += uint32_t(n);
  // The index grows until the history is full, then turns as a ring (only a full one drops lines).
  if (size_ < index_.size()) {
    size_t k = start_ + size_;
    index_[k >= index_.size() ? k - index_.size() : k] = e;
  } else {
    if (index_.size() == index_.capacity()) index_.reserve(std::min(max_, std::max<size_t>(64, 2 * index_.capacity())));
    index_.push_back(e);
  }
  ++size_;
  if (!links.empty()) links_.push_back(Links{next_, std::move(links)});
  ++next_;
}

TERM_HOT_CLONES void History::push(const Row& row) {
  if (max_ == 0) {
    ++next_;
    return;
  }
  const Cell* c = row.cells().data();
  const auto& extras = row.extras_;
  size_t n = row.cells_.used();  // the cells past it are default blanks
  // The header goes in front of the body once its numbers are known, so the body starts past the
  // longest header.
  constexpr size_t kHeader = 16;
  // The header, written at header[kHeader..), goes right before the body in one fixed-size copy
  // (the bytes it puts before the header are never read).
  auto place_header = [this](const uint8_t* header, size_t size) {
    std::memcpy(scratch_.data(), header + size, kHeader);
  };

  // A plain line (the most common of all) in one pass: its text, less the spaces at its end.
  if (scratch_.size() < kHeader + n + 16) scratch_.resize(kHeader + n + 16);
  if (n == 0 || (c[0].ch < 0x80 && plain_text(c, n, scratch_.data() + kHeader))) {
    n = trim_spaces(scratch_.data() + kHeader, n);
    uint8_t header[2 * kHeader] = {};
    uint8_t* h = header + kHeader;
    *h++ = uint8_t((row.wrapped() ? kWrappedLine : 0) | (int(row.size_) << kLineSizeShift) | kPlainLine);
    h = put_varint(h, n);
    const size_t header_size = size_t(h - header) - kHeader;
    place_header(header, header_size);
    append(scratch_.data() + kHeader - header_size, header_size + n, {});
    return;
  }

  // Plain default blanks at the end are not stored.
  n = trim_blanks(c, n, [&](size_t x) { return extra_of(row, extras, x) == nullptr; });

  // Worst case: 4 bytes a character and 15 a run.
  // The bits of the wide characters' cells wait apart until the runs are written: on the stack for
  // lines up to 248 cells, zeroed and copied with a fixed number of stores.
  const size_t worst = kHeader + n * 21 + 32, wide_bytes = (n + 7) / 8;
  constexpr size_t kShortBits = 32;
  if (scratch_.size() < worst + wide_bytes + 1) scratch_.resize(worst + wide_bytes + 1);
  uint8_t short_bits[kShortBits] = {};
  uint8_t* const wide_bits = wide_bytes < kShortBits ? short_bits : scratch_.data() + worst;
  if (wide_bits != short_bits) std::memset(wide_bits, 0, wide_bytes + 1);
  uint8_t* const body = scratch_.data() + kHeader;
  uint8_t* p = body;
  uint16_t all_flags, any_extra;
  size_t units_from, same_attrs;
  p = put_text(p, c, n, units_from, all_flags, any_extra, same_attrs, wide_bits);
  const size_t text_bytes = size_t(p - body);

  // Runs of equal attributes.
  size_t runs = 0;
  if (same_attrs == n && c[0].fg.raw() == kDefaultFg && c[0].bg.raw() == kDefaultBg && !(c[0].flags & ~kLayoutFlags)) {
    // All in the default look (most lines beyond ASCII): one run, of nothing but its length.
    *p++ = 0;
    p = put_varint(p, n);
    runs = 1;
  }
  for (size_t x = runs ? n : 0; x < n;) {
    const Cell& cell = c[x];
    size_t y = attr_run_end(c, x, n, x == 0 ? same_attrs : 0);
    const uint32_t fg = cell.fg.raw(), bg = cell.bg.raw();
    const uint16_t flags = uint16_t(cell.flags & ~kLayoutFlags);
    const uint8_t mask =
        uint8_t((fg != kDefaultFg ? kRunFg : 0) | (bg != kDefaultBg ? kRunBg : 0) | (flags ? kRunFlags : 0));
    *p++ = mask;
    p = put_varint(p, y - x);
    if (mask & kRunFg) p = put_u32(p, fg);
    if (mask & kRunBg) p = put_u32(p, bg);
    if (mask & kRunFlags) {
      std::memcpy(p, &flags, 2);
      p += 2;
    }
    ++runs;
    x = y;
  }
  const bool plain = (runs == 0 || (runs == 1 && body[text_bytes] == 0)) && text_bytes == n && units_from >= n &&
                     !(all_flags & (kWideChar | kLeadingWideSpacer)) && !any_extra;
  if (plain) p = body + text_bytes;

  // Where wide characters start, one bit a cell (their spacers follow them); where a row ends in
  // the padding of a wide character that went on to the next row; the cells with extras.
  const bool wide = (all_flags & kWideChar) != 0, lead = (all_flags & kLeadingWideSpacer) != 0;
  if (wide) {
    // The body has room for kShortBits bytes past the bits (the 32 spare in `worst`).
    if (wide_bits == short_bits) std::memcpy(p, short_bits, kShortBits);
    else std::memcpy(p, wide_bits, wide_bytes);
    p += wide_bytes;
  }
  if (lead) {
    size_t count = 0;
    for (size_t x = 0; x < n; ++x) count += (c[x].flags & kLeadingWideSpacer) != 0;
    p = put_varint(p, count);
    size_t last = 0;
    for (size_t x = 0; x < n; ++x) {
      if (!(c[x].flags & kLeadingWideSpacer)) continue;
      p = put_varint(p, x - last);
      last = x;
    }
  }
  std::vector<std::shared_ptr<const Hyperlink>> links;
  size_t extra_count = 0;
  if (any_extra) {
    marked_.clear();
    size_t more = 8;
    for_each_extra(c, n, [&](size_t x) {
      if (const CellExtra* e = extra_of(row, extras, x)) {
        marked_.push_back(uint16_t(x));
        more += 24 + 4 * e->zerowidth.size();
      }
    });
    extra_count = marked_.size();
    size_t used = size_t(p - scratch_.data());
    if (scratch_.size() < used + more) scratch_.resize(used + more);
    p = scratch_.data() + used;
    if (extra_count) {
      p = put_varint(p, extra_count);
      for (uint16_t x : marked_) {
        const CellExtra* e = extra_of(row, extras, x);
        p = put_varint(p, x);
        uint8_t mask = uint8_t((e->zerowidth.empty() ? 0 : kExtraMarks) | (e->underline_color ? kExtraUnderline : 0) |
                               (e->hyperlink ? kExtraLink : 0));
        *p++ = mask;
        if (mask & kExtraMarks) {
          p = put_varint(p, e->zerowidth.size());
          for (char32_t z : e->zerowidth) p = put_char(p, z);
        }
        if (mask & kExtraUnderline) p = put_u32(p, e->underline_color->raw());
        if (mask & kExtraLink) {
          size_t k = 0;
          while (k < links.size() && links[k] != e->hyperlink) ++k;
          if (k == links.size()) links.push_back(e->hyperlink);
          p = put_varint(p, k);
        }
      }
    }
  }

  uint8_t header[2 * kHeader] = {};
  uint8_t* h = header + kHeader;
  *h++ = uint8_t((row.wrapped() ? kWrappedLine : 0) | (extra_count ? kHasExtras : 0) | (wide ? kHasWide : 0) |
                 (lead ? kHasLead : 0) | (units_from < n ? kHasUnits : 0) | (int(row.size_) << kLineSizeShift) |
                 (plain ? kPlainLine : 0));
  h = put_varint(h, n);
  if (!plain) {
    h = put_varint(h, text_bytes);
    h = put_varint(h, runs);
    if (units_from < n) h = put_varint(h, units_from);
  }
  const size_t header_size = size_t(h - header) - kHeader;
  place_header(header, header_size);
  uint8_t* begin = scratch_.data() + kHeader - header_size;
  append(begin, size_t(p - begin), std::move(links));
}

void History::push_packed(const History& from, size_t i) {
  if (max_ == 0) {
    ++next_;
    return;
  }
  // A line runs to where the next one in its block starts, or to the block's end.
  auto entry = [&](size_t k) {
    size_t at = from.start_ + k;
    return from.index_[at >= from.index_.size() ? at - from.index_.size() : at];
  };
  const Entry e = entry(i);
  const uint32_t block = e.block(from.first_block_);
  size_t end = from.blocks_[block - from.first_block_].used;
  if (i + 1 < from.size_ && entry(i + 1).block(from.first_block_) == block) end = entry(i + 1).offset();
  const uint8_t* start = from.data(i);
  std::vector<std::shared_ptr<const Hyperlink>> links;
  if (start[0] & kHasExtras) {
    uint64_t line = from.first() + i;
    auto it = std::lower_bound(from.links_.begin(), from.links_.end(), line,
                               [](const Links& l, uint64_t v) { return l.line < v; });
    if (it != from.links_.end() && it->line == line) links = it->links;
  }
  append(start, end - e.offset(), std::move(links));
}

void History::unpack(size_t i, Row& out, size_t cols) const {
  const uint8_t* p = data(i);
  uint8_t flags = *p++;
  size_t n, text_bytes, runs;
  p = get_varint(p, n);
  const bool plain = flags & kPlainLine;
  if (plain) {
    text_bytes = n;
    runs = 0;
  } else {
    p = get_varint(p, text_bytes);
    p = get_varint(p, runs);
  }
  size_t units_from = n;
  if (flags & kHasUnits) p = get_varint(p, units_from);
  const uint8_t* text = p;
  p += text_bytes;
  out.cells_.resize(cols);
  Cell* c = out.cells_.data();
  out.extras_.clear();
  out.wrapped_ = flags & kWrappedLine;
  out.size_ = LineSize((flags >> kLineSizeShift) & 3);
  size_t x = 0;
  if (plain) {
    for (const size_t end = std::min(n, cols); x < end; ++x) {
      c[x] = Cell{};
      c[x].ch = text[x];
    }
    x = n;
  }
  for (size_t r = 0; r < runs; ++r) {
    uint8_t mask = *p++;
    size_t len;
    p = get_varint(p, len);
    Cell t;
    if (mask & kRunFg) {
      t.fg = std::bit_cast<Color>(get_u32(p));
      p += 4;
    }
    if (mask & kRunBg) {
      t.bg = std::bit_cast<Color>(get_u32(p));
      p += 4;
    }
    if (mask & kRunFlags) {
      std::memcpy(&t.flags, p, 2);
      p += 2;
    }
    for (size_t k = 0; k < len; ++k, ++x) {
      char32_t ch;
      text = x < units_from ? get_char(text, ch) : get_unit(text, ch);
      if (x < cols) {
        t.ch = ch;
        c[x] = t;
      }
    }
  }
  for (; x < cols; ++x) c[x] = Cell{};
  if (flags & kHasWide) {
    for (size_t byte = 0; byte < (n + 7) / 8; ++byte) {
      for (unsigned bits = p[byte]; bits != 0; bits &= bits - 1) {
        size_t at = byte * 8 + size_t(__builtin_ctz(bits));
        if (at < cols) c[at].flags |= kWideChar;
        if (at + 1 < cols) c[at + 1].flags |= kWideCharSpacer;
      }
    }
    p += (n + 7) / 8;
  }
  if (flags & kHasLead) {
    size_t count, at = 0;
    p = get_varint(p, count);
    for (size_t k = 0; k < count; ++k) {
      size_t d;
      p = get_varint(p, d);
      at += d;
      if (at < cols) c[at].flags |= kLeadingWideSpacer;
    }
  }
  if (!(flags & kHasExtras)) return;
  const std::vector<std::shared_ptr<const Hyperlink>>* links = nullptr;
  uint64_t line = first() + i;
  auto it = std::lower_bound(links_.begin(), links_.end(), line, [](const Links& l, uint64_t v) { return l.line < v; });
  if (it != links_.end() && it->line == line) links = &it->links;
  size_t count;
  p = get_varint(p, count);
  for (size_t k = 0; k < count; ++k) {
    size_t col;
    p = get_varint(p, col);
    uint8_t mask = *p++;
    CellExtra e;
    if (mask & kExtraMarks) {
      size_t marks;
      p = get_varint(p, marks);
      for (size_t m = 0; m < marks; ++m) {
        char32_t z;
        p = get_char(p, z);
        e.zerowidth.push_back(z);
      }
    }
    if (mask & kExtraUnderline) {
      e.underline_color = std::bit_cast<Color>(get_u32(p));
      p += 4;
    }
    if (mask & kExtraLink) {
      size_t v;
      p = get_varint(p, v);
      if (links && v < links->size()) e.hyperlink = (*links)[v];
    }
    if (col >= cols || out.extras_.size() >= 0xfff0) continue;
    out.extras_.push_back(std::move(e));
    c[col].extra = uint16_t(out.extras_.size());
  }
}

size_t History::memory() const {
  size_t n = index_.capacity() * sizeof(Entry) + scratch_.capacity();
  for (const Unpacked& u : unpacked_) n += u.bytes.capacity();
  for (const Block& b : blocks_) n += b.size;
  for (const Links& l : links_) n += sizeof(Links) + l.links.capacity() * sizeof(l.links[0]);
  return n;
}

}  // namespace term::detail
