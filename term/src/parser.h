#pragma once
// The DEC/ANSI escape-sequence state machine with a UTF-8 decoder in the ground state. It is a
// template over its handler so that the hot path (runs of printable ASCII) is inlined into the
// terminal. Every byte sequence leads to a defined state; strings are bounded. Besides its
// dispatches the handler hears end_sequence() whenever a control function ends, done, ignored or
// cancelled, so that it knows the last thing was no printed character.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fast.h"

namespace term::detail {

struct Params {
  static constexpr size_t kMax = 32;
  uint16_t value[kMax];
  bool sub[kMax];  // this value follows a ':' (a sub-parameter of the one before)
  size_t count = 0;

  uint16_t get(size_t i, uint16_t fallback) const {
    return i < count && value[i] != 0 ? value[i] : fallback;
  }
  uint16_t raw(size_t i) const { return i < count ? value[i] : 0; }
};

struct Intermediates {
  char c[2] = {0, 0};
  uint8_t n = 0;
  char prefix = 0;  // private marker: '?', '>', '<', '='
  bool is(char a) const { return n == 1 && c[0] == a; }
  bool none() const { return n == 0; }
};

// Decodes the sequence at p into `cp` and returns its end, or nullptr when it is incomplete or
// invalid (overlong, a surrogate, beyond U+10FFFF). The checks are made on the decoded value:
// fewer branches than byte by byte.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline const uint8_t* decode_utf8(const uint8_t* p, const uint8_t* end, char32_t& cp) {
  const uint32_t b = p[0];
  auto cont = [](uint32_t c) { return (c & 0xc0) == 0x80; };
  if (b < 0xc2) return nullptr;
  if (b < 0xe0) {
    if (end - p < 2 || !cont(p[1])) return nullptr;
    cp = ((b & 0x1f) << 6) | (p[1] & 0x3f);
    return p + 2;
  }
  if (b < 0xf0) {
    if (end - p < 3) return nullptr;
    const uint32_t c1 = p[1], c2 = p[2];
    if (((c1 | (c2 << 8)) & 0xc0c0) != 0x8080) return nullptr;
    const uint32_t v = ((b & 0x0f) << 12) | ((c1 & 0x3f) << 6) | (c2 & 0x3f);
    if (v < 0x800 || (v & 0xf800) == 0xd800) return nullptr;
    cp = v;
    return p + 3;
  }
  if (b < 0xf5) {
    if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return nullptr;
    const uint32_t v = ((b & 0x07) << 18) | (uint32_t(p[1] & 0x3f) << 12) | (uint32_t(p[2] & 0x3f) << 6) | (p[3] & 0x3f);
    if (v < 0x10000 || v > 0x10ffff) return nullptr;
    cp = v;
    return p + 4;
  }
  return nullptr;
}

template <class Handler>
class Parser {
 public:
  static constexpr size_t kOscMax = 1 << 20;
  static constexpr size_t kDcsMax = 1 << 16;

  void reset() { *this = Parser(); }

  // Returns where it stopped: at `end`, or just after a sequence on which the handler asked to pause.
  const uint8_t* advance(Handler& h, const uint8_t* p, const uint8_t* end) {
    while (p < end) {
      if (state_ == State::Ground) {
        if (utf8_need_ == 0) {
          // Hot path: a run of printable ASCII.
          const uint8_t* run = p;
          p = scan_printable(p, end);
          if (p != run) h.print_ascii(run, size_t(p - run));
          if (p == end) break;
          // A control sequence that is whole in the buffer is parsed in one go.
          if (*p == 0x1b && end - p >= 3 && p[1] == '[') {
            if (const uint8_t* q = fast_csi(h, p + 2, end)) {
              p = q;
              if (h.pause) return p;
              continue;
            }
          }
          // Complete, valid UTF-8 sequences are decoded at once, with the ASCII between them, and
          // printed as one run; anything else goes byte by byte.
          if (*p >= 0xc2) {
            // The handler decodes and prints in one pass when its modes allow.
            if (const uint8_t* q = h.print_utf8(p, end); q != nullptr && q != p) {
              p = q;
              continue;
            }
            char32_t text[128];
            size_t n = 0;
            while (p < end && n < std::size(text)) {
              const uint32_t b = *p;
              if (b - 0x20 < 0x5f) {
                text[n++] = b;
                ++p;
                continue;
              }
              char32_t cp;
              const uint8_t* q = detail::decode_utf8(p, end, cp);
              if (q == nullptr || cp < 0xa0) break;  // broken, or a C1 control
              text[n++] = cp;
              p = q;
            }
            if (n > 0) {
              h.print_text(text, n);
              continue;
            }
            if (const uint8_t* q = decode_utf8(p, end)) {
              p = q;
              code_point(h, utf8_cp_);
              continue;
            }
          }
          // A line's end, the commonest pair of controls, in one trip rather than two.
          if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
            h.execute('\r');
            h.execute('\n');
            p += 2;
            continue;
          }
        }
        ground_byte(h, *p++);
        continue;
      }
      if (state_ == State::OscString && *p >= 0x20) {
        // The text of a string goes in at once, up to its bound.
        const uint8_t* run = p;
        while (p < end && *p >= 0x20) ++p;
        size_t k = size_t(p - run), room = kOscMax - std::min(kOscMax, data_.size());
        if (k > room) {
          overflow_ = true;
          k = room;
        }
        data_.append(reinterpret_cast<const char*>(run), k);
        continue;
      }
      byte(h, *p++);
      if (h.pause) return p;
    }
    return p;
  }

 private:
  enum class State : uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CsiEntry,
    CsiParam,
    CsiIntermediate,
    CsiIgnore,
    DcsEntry,
    DcsParam,
    DcsIntermediate,
    DcsPassthrough,
    DcsIgnore,
    OscString,
    IgnoreString,  // SOS, PM, APC
  };

  // A whole control sequence from p (just after ESC [) to its final byte: parameters,
  // intermediates and the final parsed and dispatched as the state machine would. Returns where it
  // ends, or nullptr, having done nothing, when the sequence is not whole in the buffer or holds
  // anything the state machine treats specially (controls, DEL, too many parameters, misplaced
  // bytes).
#if defined(__GNUC__)
  [[gnu::always_inline]]
#endif
  const uint8_t* fast_csi(Handler& h, const uint8_t* p, const uint8_t* end) {
    Intermediates in;
    size_t count = 0;
    // The parameter being read stays in a register; it is stored when the next one starts or at
    // the end.
    uint32_t value = 0;
    bool started = false;
    if (p < end && *p >= '<' && *p <= '?') in.prefix = char(*p++);
    for (;; ++p) {
      if (p == end) return nullptr;
      const uint8_t b = *p;
      if (uint8_t(b - '0') <= 9) {
        if (!started) {
          if (count == Params::kMax) return nullptr;
          params_.sub[count] = false;
          ++count;
          started = true;
          value = 0;
        }
        value = value * 10 + (b - '0');
        if (value > 0xffff) value = 0xffff;
        continue;
      }
      if (b == ';' || b == ':') {
        if (!started) {
          if (count == Params::kMax) return nullptr;
          params_.sub[count] = false;
          ++count;
          value = 0;
        }
        params_.value[count - 1] = uint16_t(value);
        if (count == Params::kMax) return nullptr;
        params_.sub[count] = b == ':';
        ++count;
        started = true;
        value = 0;
        continue;
      }
      break;
    }
    if (started) params_.value[count - 1] = uint16_t(value);
    while (*p >= 0x20 && *p <= 0x2f) {
      if (in.n == 2) return nullptr;
      in.c[in.n++] = char(*p++);
      if (p == end) return nullptr;
    }
    const uint8_t f = *p;
    if (f < 0x40 || f > 0x7e) return nullptr;
    params_.count = count;
    // SGR, by far the most common, goes straight to its handler.
    if (f == 'm' && in.n == 0 && in.prefix == 0) h.sgr(params_);
    else h.csi_dispatch(params_, in, char(f));
    h.end_sequence();
    return p + 1;
  }

  const uint8_t* decode_utf8(const uint8_t* p, const uint8_t* end) {
    char32_t cp;
    const uint8_t* q = detail::decode_utf8(p, end, cp);
    if (q) utf8_cp_ = cp;
    return q;
  }

  void ground_byte(Handler& h, uint8_t b) {
    if (utf8_need_ != 0) {
      if (b >= utf8_lo_ && b <= utf8_hi_) {
        utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3f);
        utf8_lo_ = 0x80;
        utf8_hi_ = 0xbf;
        if (--utf8_need_ == 0) code_point(h, utf8_cp_);
        return;
      }
      // A broken sequence: replace the part seen so far and look at this byte afresh.
      utf8_need_ = 0;
      h.print(0xfffd);
    }
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7f) control(h, b);
      else {
        uint8_t c = b;
        h.print_ascii(&c, 1);
      }
      return;
    }
    utf8_lo_ = 0x80;
    utf8_hi_ = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      utf8_need_ = 1;
      utf8_cp_ = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      utf8_need_ = 2;
      utf8_cp_ = b & 0x0f;
      if (b == 0xe0) utf8_lo_ = 0xa0;
      if (b == 0xed) utf8_hi_ = 0x9f;  // no surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
      utf8_need_ = 3;
      utf8_cp_ = b & 0x07;
      if (b == 0xf0) utf8_lo_ = 0x90;
      if (b == 0xf4) utf8_hi_ = 0x8f;
    } else {
      h.print(0xfffd);
    }
  }

  void code_point(Handler& h, uint32_t cp) {
    if (cp >= 0x80 && cp < 0xa0) {
      c1(h, uint8_t(cp));
      return;
    }
    h.print(char32_t(cp));
  }

  // C1 controls arrive as U+0080..U+009F (their UTF-8 form), never as raw bytes.
  void c1(Handler& h, uint8_t c) {
    // Those that open a string or a sequence end nothing yet; the rest are control functions done.
    if (c != 0x90 && c != 0x9b && c != 0x9d && c != 0x98 && c != 0x9e && c != 0x9f) h.end_sequence();
    switch (c) {
      case 0x84: h.esc_dispatch(Intermediates{}, 'D'); break;
      case 0x85: h.esc_dispatch(Intermediates{}, 'E'); break;
      case 0x88: h.esc_dispatch(Intermediates{}, 'H'); break;
      case 0x8d: h.esc_dispatch(Intermediates{}, 'M'); break;
      case 0x8e: h.esc_dispatch(Intermediates{}, 'N'); break;
      case 0x8f: h.esc_dispatch(Intermediates{}, 'O'); break;
      case 0x90: enter_dcs(); break;
      case 0x9b: enter_csi(); break;
      case 0x9d: enter_osc(); break;
      case 0x98: case 0x9e: case 0x9f: state_ = State::IgnoreString; break;
      default: break;  // ST outside a string and the rest: nothing
    }
  }

  void control(Handler& h, uint8_t b) {
    if (b == 0x1b) {
      enter_escape();
      return;
    }
    if (b == 0x18 || b == 0x1a) {  // CAN, SUB: abort any sequence
      state_ = State::Ground;
      h.end_sequence();
      return;
    }
    if (b != 0x7f) h.execute(b);
  }

  void enter_escape() {
    state_ = State::Escape;
    inter_ = Intermediates{};
  }
  void enter_csi() {
    state_ = State::CsiEntry;
    inter_ = Intermediates{};
    params_.count = 0;
    param_started_ = false;
    too_many_ = false;
  }
  void enter_dcs() {
    state_ = State::DcsEntry;
    inter_ = Intermediates{};
    params_.count = 0;
    param_started_ = false;
    too_many_ = false;
    data_.clear();
    overflow_ = false;
  }
  void enter_osc() {
    state_ = State::OscString;
    data_.clear();
    overflow_ = false;
  }

  void collect(uint8_t b) {
    if (inter_.n < 2) inter_.c[inter_.n] = char(b);
    if (inter_.n < 3) ++inter_.n;  // 3 marks "too many": the sequence is ignored
  }

  void param_digit(uint8_t b) {
    if (!param_started_) {
      if (params_.count < Params::kMax) {
        params_.value[params_.count] = 0;
        params_.sub[params_.count] = false;
        ++params_.count;
      } else {
        too_many_ = true;
      }
      param_started_ = true;
    }
    if (too_many_) return;
    uint32_t v = uint32_t(params_.value[params_.count - 1]) * 10 + (b - '0');
    params_.value[params_.count - 1] = uint16_t(v > 0xffff ? 0xffff : v);
  }
  void param_separator(bool colon) {
    if (!param_started_) param_digit('0');
    param_started_ = false;
    if (params_.count < Params::kMax) {
      params_.value[params_.count] = 0;
      params_.sub[params_.count] = colon;
      ++params_.count;
      param_started_ = true;
    } else {
      too_many_ = true;
    }
  }

  // Shared handling of bytes every state treats the same.
  bool anywhere(Handler& h, uint8_t b) {
    if (b == 0x1b) {
      enter_escape();
      return true;
    }
    if (b == 0x18 || b == 0x1a) {
      state_ = State::Ground;
      h.end_sequence();
      return true;
    }
    if (b >= 0x80) {  // a non-ASCII byte cancels a control sequence; it is text again
      state_ = State::Ground;
      h.end_sequence();
      ground_byte(h, b);
      return true;
    }
    return false;
  }

  void byte(Handler& h, uint8_t b) {
    switch (state_) {
      case State::Ground: ground_byte(h, b); return;

      case State::Escape:
        if (anywhere(h, b)) return;
        if (b < 0x20) { h.execute(b); return; }
        if (b == 0x7f) return;
        if (b < 0x30) { collect(b); state_ = State::EscapeIntermediate; return; }
        if (b == '[') { enter_csi(); return; }
        if (b == ']') { enter_osc(); return; }
        if (b == 'P') { enter_dcs(); return; }
        if (b == 'X' || b == '^' || b == '_') { state_ = State::IgnoreString; return; }
        state_ = State::Ground;
        h.esc_dispatch(inter_, char(b));
        h.end_sequence();
        return;

      case State::EscapeIntermediate:
        if (anywhere(h, b)) return;
        if (b < 0x20) { h.execute(b); return; }
        if (b < 0x30) { collect(b); return; }
        state_ = State::Ground;
        if (b != 0x7f && inter_.n <= 2) h.esc_dispatch(inter_, char(b));
        h.end_sequence();
        return;

      case State::CsiEntry:
      case State::CsiParam:
        if (anywhere(h, b)) return;
        if (b < 0x20) { h.execute(b); return; }
        if (b == 0x7f) return;
        if (b >= '0' && b <= '9') { param_digit(b); state_ = State::CsiParam; return; }
        if (b == ';' || b == ':') { param_separator(b == ':'); state_ = State::CsiParam; return; }
        if (b >= '<' && b <= '?') {
          if (state_ == State::CsiEntry) { inter_.prefix = char(b); state_ = State::CsiParam; }
          else state_ = State::CsiIgnore;
          return;
        }
        if (b < 0x30) { collect(b); state_ = State::CsiIntermediate; return; }
        csi_final(h, b);
        return;

      case State::CsiIntermediate:
        if (anywhere(h, b)) return;
        if (b < 0x20) { h.execute(b); return; }
        if (b == 0x7f) return;
        if (b < 0x30) { collect(b); return; }
        if (b < 0x40) { state_ = State::CsiIgnore; return; }
        csi_final(h, b);
        return;

      case State::CsiIgnore:
        if (anywhere(h, b)) return;
        if (b < 0x20) { h.execute(b); return; }
        if (b >= 0x40 && b != 0x7f) {
          state_ = State::Ground;
          h.end_sequence();
        }
        return;

      case State::DcsEntry:
      case State::DcsParam:
        if (anywhere(h, b)) return;
        if (b < 0x20 || b == 0x7f) return;
        if (b >= '0' && b <= '9') { param_digit(b); state_ = State::DcsParam; return; }
        if (b == ';' || b == ':') { param_separator(b == ':'); state_ = State::DcsParam; return; }
        if (b >= '<' && b <= '?') {
          if (state_ == State::DcsEntry) { inter_.prefix = char(b); state_ = State::DcsParam; }
          else state_ = State::DcsIgnore;
          return;
        }
        if (b < 0x30) { collect(b); state_ = State::DcsIntermediate; return; }
        dcs_final_ = char(b);
        state_ = inter_.n > 2 ? State::DcsIgnore : State::DcsPassthrough;
        return;

      case State::DcsIntermediate:
        if (anywhere(h, b)) return;
        if (b < 0x20 || b == 0x7f) return;
        if (b < 0x30) { collect(b); return; }
        if (b < 0x40) { state_ = State::DcsIgnore; return; }
        dcs_final_ = char(b);
        state_ = inter_.n > 2 ? State::DcsIgnore : State::DcsPassthrough;
        return;

      case State::DcsPassthrough:
        if (b == 0x1b) {
          if (!overflow_) h.dcs_dispatch(params_, inter_, dcs_final_, data_);
          h.end_sequence();
          data_.clear();
          enter_escape();
          return;
        }
        if (b == 0x18 || b == 0x1a) { state_ = State::Ground; data_.clear(); h.end_sequence(); return; }
        if (data_.size() < kDcsMax) data_.push_back(char(b));
        else overflow_ = true;
        return;

      case State::DcsIgnore:
      case State::IgnoreString:
        if (b == 0x1b) { enter_escape(); return; }
        if (b == 0x18 || b == 0x1a) { state_ = State::Ground; h.end_sequence(); }
        return;

      case State::OscString:
        if (b == 0x07 || b == 0x1b) {
          if (!overflow_) h.osc_dispatch(std::string_view(data_), b == 0x07);
          data_.clear();
          if (data_.capacity() > 4096) data_.shrink_to_fit();
          h.end_sequence();
          if (b == 0x1b) enter_escape();
          else state_ = State::Ground;
          return;
        }
        if (b == 0x18 || b == 0x1a) { state_ = State::Ground; data_.clear(); h.end_sequence(); return; }
        if (b < 0x20) return;
        if (data_.size() < kOscMax) data_.push_back(char(b));
        else overflow_ = true;
        return;
    }
  }

  void csi_final(Handler& h, uint8_t b) {
    state_ = State::Ground;
    if (!too_many_ && inter_.n <= 2) h.csi_dispatch(params_, inter_, char(b));
    h.end_sequence();
  }

  State state_ = State::Ground;
  uint8_t utf8_need_ = 0;
  uint8_t utf8_lo_ = 0x80, utf8_hi_ = 0xbf;
  uint32_t utf8_cp_ = 0;
  bool param_started_ = false;
  bool too_many_ = false;
  bool overflow_ = false;
  char dcs_final_ = 0;
  Params params_;
  Intermediates inter_;
  std::string data_;
};

}  // namespace term::detail
