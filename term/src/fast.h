#pragma once
// The loops that every byte or cell goes through, written for the machine: SSE2 (every x86-64 has
// it) where it pays, plain loops elsewhere.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TERM_AVX2_UNITS 1
#endif

#include "term/terminal.h"

namespace term::detail {

// The end of the run of printable ASCII (0x20..0x7e) that starts at p.
inline const uint8_t* scan_printable(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  // b + 0x60 lands in 0x80..0xde, the signed bytes below -33, exactly for the printable ones.
  const __m128i bias = _mm_set1_epi8(char(0x60));
  const __m128i limit = _mm_set1_epi8(-33);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned m = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, bias), limit)));
    if (m != 0xffff) return p + __builtin_ctz(~m);
    p += 16;
  }
#endif
  while (p < end && *p >= 0x20 && *p < 0x7f) ++p;
  return p;
}

// A cell as two machine words: character and foreground, then background, flags and extras slot.
struct CellWords {
  uint64_t lo, hi;
};
inline CellWords words_of(const Cell& c) {
  CellWords w;
  std::memcpy(&w, &c, sizeof w);
  return w;
}
static_assert(sizeof(Cell) == 16 && sizeof(CellWords) == 16);

inline void fill_cells(Cell* c, size_t n, const Cell& v) {
#if defined(__SSE2__)
  __m128i t;
  std::memcpy(&t, &v, 16);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), t);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 1), t);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 2), t);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 3), t);
  }
  for (; i < n; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), t);
#else
  for (size_t i = 0; i < n; ++i) c[i] = v;
#endif
}

// Cells for the ASCII bytes s[0..n), each the template with its character.
inline void store_ascii(Cell* c, const uint8_t* s, size_t n, const Cell& tmpl) {
  CellWords w = words_of(tmpl);
  const uint64_t lo = w.lo & ~uint64_t(0xffffffff), hi = w.hi;
  auto put = [&](size_t i) {
    CellWords x{lo | s[i], hi};
    std::memcpy(static_cast<void*>(c + i), &x, 16);
  };
  if (n < 4) {
    for (size_t i = 0; i < n; ++i) put(i);
    return;
  }
  for (size_t i = 0; i + 4 <= n; i += 4) {
    put(i);
    put(i + 1);
    put(i + 2);
    put(i + 3);
  }
  // The last four again rather than a loop over the rest, whose length is as random as a word's.
  put(n - 4);
  put(n - 3);
  put(n - 2);
  put(n - 1);
}

// Cells before n that are not plain default blanks: the length without the blanks at the end. A
// cell whose only difference is its extras slot counts as blank when `blank_extra(x)` says so.
template <class BlankExtra>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline size_t trim_blanks(const Cell* c, size_t n, BlankExtra&& blank_extra) {
#if defined(__SSE2__)
  {
    const Cell blank{};
    __m128i d;
    std::memcpy(&d, &blank, 16);
    auto same = [&](size_t k) {
      return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)), d)));
    };
    while (n >= 4 && (same(n - 1) & same(n - 2) & same(n - 3) & same(n - 4)) == 0xffff) n -= 4;
    // The blanks left at the end of the last four, counted rather than stepped over: their number
    // is as random as the line's length. The loop below then stops at once but for an extras slot.
    if (n >= 4) {
      const unsigned m = unsigned(same(n - 1) == 0xffff) << 31 | unsigned(same(n - 2) == 0xffff) << 30 |
                         unsigned(same(n - 3) == 0xffff) << 29;
      n -= size_t(std::countl_one(m));
    }
  }
#endif
  const CellWords d = words_of(Cell{});
  while (n > 0) {
    CellWords w = words_of(c[n - 1]);
    if (w.lo != d.lo) break;
    if (w.hi != d.hi && ((w.hi & 0x0000ffffffffffffull) != d.hi || !blank_extra(n - 1))) break;
    --n;
  }
  return n;
}

// Calls f(x) for each cell before n that has an extras slot.
template <class F>
inline void for_each_extra(const Cell* c, size_t n, F&& f) {
  size_t x = 0;
#if defined(__SSE2__)
  // Eight cells or-ed together a step (few cells have extras); the slot is the last 16-bit lane.
  auto load = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)); };
  for (; x + 8 <= n; x += 8) {
    const __m128i low = _mm_or_si128(_mm_or_si128(load(x), load(x + 1)), _mm_or_si128(load(x + 2), load(x + 3)));
    const __m128i high = _mm_or_si128(_mm_or_si128(load(x + 4), load(x + 5)), _mm_or_si128(load(x + 6), load(x + 7)));
    const __m128i any = _mm_or_si128(low, high);
    if (_mm_extract_epi16(any, 7) == 0) continue;
    for (size_t k = x; k < x + 8; ++k)
      if (c[k].extra) f(k);
  }
#endif
  for (; x < n; ++x)
    if (c[x].extra) f(x);
}

// Flags that only tell how a wide character lies in its two cells.
inline constexpr uint16_t kLayoutFlags = kWideChar | kWideCharSpacer | kLeadingWideSpacer;

#if defined(__SSE2__)
// The bytes of a cell that make its attributes: the colours and the flags, the layout bits (bits
// 4-6 of byte 13) left out.
inline __m128i attr_bytes() {
  return _mm_set_epi8(0, 0, char(~(kLayoutFlags >> 8)), -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0);
}
#endif

// The end of the run of cells from x on with the attributes (colours and flags but those of
// layout) of c[x], when the cells before `from` are known to have them.
inline size_t attr_run_end(const Cell* c, size_t x, size_t n, size_t from = 0) {
  size_t y = std::max(x + 1, from);
#if defined(__SSE2__)
  const __m128i keep = attr_bytes();
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
  // The bytes that differ from c[x]'s, of one cell or of four or-ed together: none among the kept.
  auto differ = [&](size_t k) { return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)), t); };
  auto none = [&](__m128i d) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(d, keep), _mm_setzero_si128())) == 0xffff;
  };
  while (y + 4 <= n &&
         none(_mm_or_si128(_mm_or_si128(differ(y), differ(y + 1)), _mm_or_si128(differ(y + 2), differ(y + 3)))))
    y += 4;
  while (y < n && none(differ(y))) ++y;
#else
  const Cell& a = c[x];
  while (y < n && c[y].fg == a.fg && c[y].bg == a.bg && ((c[y].flags ^ a.flags) & ~kLayoutFlags) == 0) ++y;
#endif
  return y;
}

// UTF-8 bytes for the characters of c[0..n) (any value up to 0x1fffff in the UTF-8 pattern);
// returns the end. ASCII is the fast case.
inline uint8_t* put_char(uint8_t* p, char32_t c) {
  if (c < 0x80) {
    *p++ = uint8_t(c);
  } else if (c < 0x800) {
    *p++ = uint8_t(0xc0 | (c >> 6));
    *p++ = uint8_t(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    *p++ = uint8_t(0xe0 | (c >> 12));
    *p++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
    *p++ = uint8_t(0x80 | (c & 0x3f));
  } else {
    if (c > 0x1fffff) c = 0xfffd;
    *p++ = uint8_t(0xf0 | (c >> 18));
    *p++ = uint8_t(0x80 | ((c >> 12) & 0x3f));
    *p++ = uint8_t(0x80 | ((c >> 6) & 0x3f));
    *p++ = uint8_t(0x80 | (c & 0x3f));
  }
  return p;
}

// A character as one 16-bit unit, or, beyond 0xffff or in 0xd800..0xdfff, as two: 0xd800 plus its
// bits above the 16th, then its low 16 bits (values beyond 0x7ffffff become U+FFFD). Little-endian.
inline uint8_t* put_unit(uint8_t* p, char32_t c) {
  if (c <= 0xffff && (c & 0xf800) != 0xd800) {
    const uint16_t u = uint16_t(c);
    std::memcpy(p, &u, 2);
    return p + 2;
  }
  if (c > 0x7ffffff) c = 0xfffd;
  const uint32_t v = (0xd800 + (c >> 16)) | (c << 16);
  std::memcpy(p, &v, 4);
  return p + 4;
}

#if defined(TERM_AVX2_UNITS)
inline const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// For the four 32-bit words of a half of put_units_avx2's step, one unit (its low half) or, where
// its bit in the index is set, two: the shuffle that packs them together.
struct UnitPacks {
  alignas(16) uint8_t shuffle[16][16];
  uint8_t bytes[16];
};
inline constexpr UnitPacks kUnitPacks = [] {
  UnitPacks t{};
  for (unsigned m = 0; m < 16; ++m) {
    unsigned k = 0;
    for (unsigned i = 0; i < 4; ++i)
      for (unsigned b = 0; b < ((m >> i & 1) ? 4u : 2u); ++b) t.shuffle[m][k++] = uint8_t(4 * i + b);
    t.bytes[m] = uint8_t(k);
    for (; k < 16; ++k) t.shuffle[m][k] = 0x80;
  }
  return t;
}();

// put_text's cells beyond ASCII, eight a step in AVX2, from x while eight remain: their units to p,
// their wide characters marked, all of them or-ed into `any` and, when `alike`, and-ed into `all`.
// Gives where it stopped. Does what four steps of put_text's own loop do, in half the instructions.
__attribute__((target("avx2"), noinline)) inline size_t put_units_avx2(const Cell* c, size_t x, size_t n,
                                                                       uint8_t*& out, __m128i& any, __m128i& all,
                                                                       bool alike, uint8_t* wide) {
  uint8_t* p = out;
  __m256i any8 = _mm256_setzero_si256(), all8 = _mm256_set1_epi8(-1);
  const __m256i unit_top = _mm256_set1_epi32(0xffff);
  const __m256i surrogate_bits = _mm256_set1_epi32(int(0xfffff800u)), surrogate = _mm256_set1_epi32(0xd800);
  // The words taken from pairs of cells come in the order x, x+2, x+4, x+6, x+1, x+3, x+5, x+7.
  const __m256i in_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  constexpr int kWideShift = 31 - std::countr_zero(unsigned(kWideChar));
  for (; x + 8 <= n; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x + 2));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x + 4));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x + 6));
    any8 = _mm256_or_si256(any8, _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(d, e)));
    if (alike) all8 = _mm256_and_si256(all8, _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(d, e)));
    const __m256i chars = _mm256_unpacklo_epi64(_mm256_unpacklo_epi32(a, b), _mm256_unpacklo_epi32(d, e));
    const __m256i last = _mm256_unpackhi_epi64(_mm256_unpackhi_epi32(a, b), _mm256_unpackhi_epi32(d, e));
    const unsigned bits = unsigned(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_permutevar8x32_epi32(last, in_order), kWideShift))));
    uint16_t v;
    std::memcpy(&v, wide + x / 8, 2);
    v = uint16_t(v | (bits << (x % 8)));
    std::memcpy(wide + x / 8, &v, 2);
    const __m256i two = _mm256_or_si256(_mm256_cmpgt_epi32(chars, unit_top),
                                        _mm256_cmpeq_epi32(_mm256_and_si256(chars, surrogate_bits), surrogate));
    if (_mm256_movemask_epi8(two) != 0) {
      // Some take two units (emoji beyond the basic plane): the words in the cells' order, each
      // one unit or two as put_unit makes them, packed half by half. Values past 0x7ffffff, which
      // put_unit replaces, go one by one.
      if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_srli_epi32(chars, 27), _mm256_setzero_si256())) != 0) {
        for (size_t k = x; k < x + 8; ++k) p = put_unit(p, c[k].ch);
        continue;
      }
      const __m256i ordered = _mm256_permutevar8x32_epi32(chars, in_order);
      const __m256i pair = _mm256_or_si256(_mm256_add_epi32(_mm256_srli_epi32(ordered, 16), surrogate),
                                           _mm256_slli_epi32(ordered, 16));
      const __m256i twos = _mm256_permutevar8x32_epi32(two, in_order);
      const __m256i words = _mm256_blendv_epi8(ordered, pair, twos);
      const unsigned m = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(twos)));
      // (Written out twice: a lambda would not take the function's AVX2 target.)
      const __m128i low = _mm256_castsi256_si128(words), high = _mm256_extracti128_si256(words, 1);
      const unsigned ml = m & 15, mh = m >> 4;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_shuffle_epi8(low, _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitPacks.shuffle[ml]))));
      p += kUnitPacks.bytes[ml];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_shuffle_epi8(high, _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitPacks.shuffle[mh]))));
      p += kUnitPacks.bytes[mh];
      continue;
    }
    // 0..0xffff to 16 bits, then the two halves' words interleaved back into the cells' order.
    const __m256i packed = _mm256_packus_epi32(chars, chars);
    const __m128i units = _mm_unpacklo_epi16(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), units);
    p += 16;
  }
  any = _mm_or_si128(any, _mm_or_si128(_mm256_castsi256_si128(any8), _mm256_extracti128_si256(any8, 1)));
  if (alike) all = _mm_and_si128(all, _mm_and_si128(_mm256_castsi256_si128(all8), _mm256_extracti128_si256(all8, 1)));
  out = p;
  return x;
}
#endif

// The characters of c[0..n): one byte a cell while they are ASCII, and from the first that is not
// (`from`, n when there is none) on, one 16-bit unit a cell (put_unit). Fixed sizes are what makes
// a line of wide characters quick to store: four cells at a time, as for ASCII. Also gives all the
// cells' flags and extras slots or-ed together, n in `same_attrs` when all cells are known to have
// the first one's attributes (most lines that start beyond ASCII: the runs of attributes need no
// more looking; 0 otherwise), and sets in `wide` (zeroed, (n + 7) / 8 + 1 bytes) a bit for each cell
// that starts a wide character: in the same pass, with no loop of its own to leave.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline uint8_t* put_text(uint8_t* p, const Cell* c, size_t n, size_t& from, uint16_t& flags, uint16_t& slots,
                         size_t& same_attrs, uint8_t* wide) {
  size_t x = 0, same = 0;
  auto mark = [&](size_t k, unsigned bits) {
    uint16_t v;
    std::memcpy(&v, wide + k / 8, 2);
    v = uint16_t(v | (bits << (k % 8)));
    std::memcpy(wide + k / 8, &v, 2);
  };
  auto mark_one = [&](size_t k) { mark(k, (c[k].flags & kWideChar) != 0); };
  uint64_t any_hi = 0;  // background, flags and extras slot, or-ed together
  auto hi_of = [&](size_t k) {
    uint64_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(c + k) + 8, 8);
    return v;
  };
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  const __m128i keep = attr_bytes();
  const __m128i first = n > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(c)) : _mm_setzero_si128();
  // Whether all cells have the first one's attributes: a bit is the same in all of them where
  // their AND and OR agree.
  bool alike = false;
  __m128i all = first;
  auto load4 = [&](size_t k, bool mark_wide) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k + 1));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k + 2));
    __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k + 3));
    any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e)));
    if (alike) all = _mm_and_si128(all, _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(d, e)));
    // The last word of each cell (flags, extras slot), the wide flag's bit moved to the top.
    constexpr int kWideShift = 31 - std::countr_zero(unsigned(kWideChar));
    if (mark_wide) {
      const __m128i last = _mm_unpackhi_epi64(_mm_unpackhi_epi32(a, b), _mm_unpackhi_epi32(d, e));
      mark(k, unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(last, kWideShift)))));
    }
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(d, e));
  };
  const __m128i ascii_top = _mm_set1_epi32(0x7f);
  __m128i ascii_any = any;  // of the groups of four cells found all ASCII
  for (; x + 4 <= n; x += 4) {
    const __m128i chars = load4(x, false);
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(chars, ascii_top)) != 0) break;
    ascii_any = any;
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(chars, chars), chars);
    uint32_t four = uint32_t(_mm_cvtsi128_si32(bytes));
    std::memcpy(p, &four, 4);
    p += 4;
  }
#endif
  for (; x < n && c[x].ch < 0x80; ++x) {
    any_hi |= hi_of(x);
    *p++ = uint8_t(c[x].ch);
  }
  from = x;
  // An ASCII character is never wide: the cells before `from` are marked only if one says it is.
#if defined(__SSE2__)
  const uint64_t ascii_hi = any_hi | uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ascii_any, ascii_any)));
#else
  const uint64_t ascii_hi = any_hi;
#endif
  if (ascii_hi & (uint64_t(kWideChar) << 32))
    for (size_t k = 0; k < from; ++k) mark_one(k);
#if defined(__SSE2__)
  // Lines of ASCII find their runs apart (they are quick to); a line that starts beyond ASCII has
  // its attributes compared with its first cell's as the text is stored.
  alike = x <= 1;
  const __m128i unit_top = _mm_set1_epi32(0xffff);
  const __m128i surrogate_bits = _mm_set1_epi32(int(0xfffff800u)), surrogate = _mm_set1_epi32(0xd800);
  const __m128i bias32 = _mm_set1_epi32(0x8000), bias16 = _mm_set1_epi16(short(0x8000));
#if defined(TERM_AVX2_UNITS)
  if (kHasAvx2 && x + 8 <= n) x = put_units_avx2(c, x, n, p, any, all, alike, wide);
#endif
  for (; x + 4 <= n; x += 4) {
    const __m128i chars = load4(x, true);
    const __m128i two = _mm_or_si128(_mm_cmpgt_epi32(chars, unit_top),
                                     _mm_cmpeq_epi32(_mm_and_si128(chars, surrogate_bits), surrogate));
    if (_mm_movemask_epi8(two) != 0) {
      for (size_t k = x; k < x + 4; ++k) p = put_unit(p, c[k].ch);
      continue;
    }
    // 0..0xffff to 16 bits: moved into the signed range, packed, moved back.
    const __m128i units = _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(chars, bias32), chars), bias16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), units);
    p += 8;
  }
  any_hi |= uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(any, any)));
  if (alike) {
    __m128i all_or = _mm_or_si128(any, first);
    for (size_t k = x; k < n; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
      all = _mm_and_si128(all, v);
      all_or = _mm_or_si128(all_or, v);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(_mm_xor_si128(all, all_or), keep), _mm_setzero_si128())) == 0xffff)
      same = n;
  }
#endif
  for (; x < n; ++x) {
    any_hi |= hi_of(x);
    mark_one(x);
    p = put_unit(p, c[x].ch);
  }
  flags = uint16_t(any_hi >> 32);
  slots = uint16_t(any_hi >> 48);
  same_attrs = same;
  return p;
}

// Whether every cell of c[0..n) is ASCII in the default look (colours, no flags, no extras), the
// most common line of all; its characters go to out (n bytes, and up to 16 more are written).
inline bool plain_text(const Cell* c, size_t n, uint8_t* out) {
  size_t x = 0;
#if defined(__SSE2__)
  __m128i tmpl;
  const Cell blank{};
  std::memcpy(&tmpl, &blank, 16);
  tmpl = _mm_insert_epi16(tmpl, 0, 0);  // the character's low bytes are free; the rest must match
  // Of the character only its top bit of the low byte and its other bytes are compared.
  const __m128i mask = _mm_set_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0x80));
  for (; x + 4 <= n; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x + 1));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x + 2));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x + 3));
    const __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, tmpl), _mm_xor_si128(b, tmpl)),
                                        _mm_or_si128(_mm_xor_si128(d, tmpl), _mm_xor_si128(e, tmpl)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(differ, mask), _mm_setzero_si128())) != 0xffff) return false;
    const __m128i chars = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(d, e));
    const uint32_t four = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(chars, chars), chars)));
    std::memcpy(out + x, &four, 4);
  }
#endif
  const CellWords d = words_of(Cell{});
  for (; x < n; ++x) {
    const CellWords w = words_of(c[x]);
    if (w.hi != d.hi || (w.lo >> 32) != (d.lo >> 32) || (w.lo & 0xffffffff) >= 0x80) return false;
    out[x] = uint8_t(w.lo);
  }
  return true;
}

// The length of s[0..n) without the spaces at its end.
inline size_t trim_spaces(const uint8_t* s, size_t n) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  while (n >= 16 &&
         _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)), space)) == 0xffff)
    n -= 16;
#endif
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

}  // namespace term::detail
