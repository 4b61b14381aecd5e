#pragma once
// A terminal-emulation core: VT parser, cell grid with scrollback, modes, selection, hyperlinks and
// the program-set colour table. It draws nothing and knows nothing of the program that hosts it.
//
// Typical use, all on one thread:
//   auto listener = std::make_shared<MyListener>();   // answers, title, clipboard, colour queries
//   term::Terminal t(80, 24, settings, listener);
//   t.feed(bytes);                                     // output of the program, any chunking
//   for (size_t row = 0; row < t.screen_lines(); ++row) draw(t.viewport_row(row));
//   cursor: t.cursor() is a grid line; its viewport row is t.cursor().line + t.display_offset().
//   t.take_damage() tells which viewport rows changed since the last call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace term {

namespace detail {
class History;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Palette slots: 0-255 are the indexed colours; the named colours follow.
enum NamedColor : uint16_t {
  kBlack = 0, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite,
  kBrightBlack, kBrightRed, kBrightGreen, kBrightYellow, kBrightBlue, kBrightMagenta, kBrightCyan,
  kBrightWhite,
  kForeground = 256,
  kBackground = 257,
  kCursorColor = 258,
  kDimBlack = 259, kDimRed, kDimGreen, kDimYellow, kDimBlue, kDimMagenta, kDimCyan, kDimWhite,
  kBrightForeground = 267,
  kDimForeground = 268,
};
inline constexpr size_t kColorCount = 269;

// A cell colour: a named palette slot, one of the 256 indexed colours, or direct RGB. Packed in 32 bits.
class Color {
 public:
  enum class Kind : uint8_t { Named = 0, Indexed = 1, Rgb = 2 };
  constexpr Color() : v_(kForeground) {}
  static constexpr Color named(uint16_t n) { return Color(n); }
  static constexpr Color indexed(uint8_t i) { return Color((1u << 24) | i); }
  static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Color((2u << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
  }
  constexpr Kind kind() const { return Kind(v_ >> 24); }
  constexpr uint16_t named_index() const { return uint16_t(v_ & 0xffff); }
  constexpr uint8_t index() const { return uint8_t(v_ & 0xff); }
  constexpr Rgb rgb_value() const { return {uint8_t(v_ >> 16), uint8_t(v_ >> 8), uint8_t(v_)}; }
  constexpr uint32_t raw() const { return v_; }
  friend constexpr bool operator==(Color a, Color b) { return a.v_ == b.v_; }

 private:
  explicit constexpr Color(uint32_t v) : v_(v) {}
  uint32_t v_;
};

// Cell flags.
enum CellFlag : uint16_t {
  kBold = 1 << 0,
  kDim = 1 << 1,
  kItalic = 1 << 2,
  kUnderline = 1 << 3,
  kDoubleUnderline = 1 << 4,
  kUndercurl = 1 << 5,
  kDottedUnderline = 1 << 6,
  kDashedUnderline = 1 << 7,
  kBlink = 1 << 8,
  kInverse = 1 << 9,
  kHidden = 1 << 10,
  kStrikeout = 1 << 11,
  kWideChar = 1 << 12,          // first half of a two-column character
  kWideCharSpacer = 1 << 13,    // second half of a two-column character
  kLeadingWideSpacer = 1 << 14, // last column left empty because a wide character wrapped
  kProtected = 1 << 15,         // DECSCA: kept by the selective erases (DECSED, DECSEL)
};
inline constexpr uint16_t kAnyUnderline =
    kUnderline | kDoubleUnderline | kUndercurl | kDottedUnderline | kDashedUnderline;

struct Hyperlink {
  std::string id;  // the program's id, or a generated one unique to this link
  std::string uri;
  friend bool operator==(const Hyperlink&, const Hyperlink&) = default;
};

struct Cell {
  char32_t ch = U' ';
  Color fg = Color::named(kForeground);
  Color bg = Color::named(kBackground);
  uint16_t flags = 0;
  uint16_t extra = 0;  // 1-based slot in the row's extras (zero-width characters, underline colour, link)
};
static_assert(sizeof(Cell) == 16);

// What a cell may carry beyond the fixed fields.
struct CellExtra {
  std::u32string zerowidth;
  std::optional<Color> underline_color;
  std::shared_ptr<const Hyperlink> hyperlink;
  bool empty() const { return zerowidth.empty() && !underline_color && !hyperlink; }
};

// A line's size (DECDWL, DECDHL): its characters drawn twice as wide, and for the double-height
// halves twice as tall, the top or the bottom half; such a line shows its first half of the columns
// (the cells past them are kept, hidden, for a return to single width).
enum class LineSize : uint8_t { Normal = 0, DoubleWidth, DoubleTop, DoubleBottom };

namespace detail {
// A row's cells, and how many of them from the left may differ from a default blank (Cell{} with
// nothing attached): every cell from used() on is one. Writing through a non-const accessor gives
// that up (the whole row counts then); the hot paths write through raw() and say how far they
// wrote, so that storing and clearing a short line touch only its used cells.
class RowCells {
 public:
  using Vec = std::vector<Cell>;
  const Vec& vec() const { return v_; }
  size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  const Cell* data() const { return v_.data(); }
  const Cell& operator[](size_t i) const { return v_[i]; }
  const Cell& back() const { return v_.back(); }
  Vec::const_iterator begin() const { return v_.begin(); }
  Vec::const_iterator end() const { return v_.end(); }

  Cell* data() { return all().data(); }
  Cell& operator[](size_t i) { return all()[i]; }
  Cell& back() { return all().back(); }
  Vec::iterator begin() { return all().begin(); }
  Vec::iterator end() { return all().end(); }
  void assign(size_t n, const Cell& c) {
    v_.assign(n, c);
    used_ = default_blank(c) ? 0 : kAll;
  }
  void resize(size_t n) { all().resize(n); }
  void resize(size_t n, const Cell& c) { all().resize(n, c); }
  Vec::iterator erase(Vec::const_iterator a, Vec::const_iterator b) { return all().erase(a, b); }
  Vec::iterator insert(Vec::const_iterator at, size_t n, const Cell& c) { return all().insert(at, n, c); }

  // The cells from used() on are default blanks.
  size_t used() const { return used_ < v_.size() ? used_ : v_.size(); }
  // Writes that keep used() true: the caller says how far it wrote (wrote) or blanked (set_used).
  Cell* raw() { return v_.data(); }
  void wrote(size_t end) {
    if (end > used_) used_ = uint32_t(end);
  }
  void set_used(size_t n) { used_ = uint32_t(n); }

  static bool default_blank(const Cell& c) {
    const Cell d{};
    return c.ch == d.ch && c.fg == d.fg && c.bg == d.bg && c.flags == 0 && c.extra == 0;
  }

 private:
  static constexpr uint32_t kAll = 0xffffffff;
  Vec& all() {
    used_ = kAll;
    return v_;
  }
  Vec v_;
  uint32_t used_ = kAll;
};
}  // namespace detail

class Row {
 public:
  const std::vector<Cell>& cells() const { return cells_.vec(); }
  size_t size() const { return cells_.size(); }
  const Cell& operator[](size_t col) const { return cells_[col]; }
  // The line continues on the next row (it was wrapped at the right margin).
  bool wrapped() const { return wrapped_; }
  LineSize line_size() const { return size_; }
  std::u32string_view zerowidth(size_t col) const;
  const Hyperlink* hyperlink(size_t col) const;
  std::optional<Color> underline_color(size_t col) const;

 private:
  friend class Grid;
  friend class Terminal;
  friend struct TerminalImpl;
  friend class detail::History;
  detail::RowCells cells_;
  std::vector<CellExtra> extras_;
  bool wrapped_ = false;
  LineSize size_ = LineSize::Normal;
};

enum class CursorShape : uint8_t { Block, Underline, Beam, HollowBlock, Hidden };
struct CursorStyle {
  CursorShape shape = CursorShape::Block;
  bool blinking = false;
  friend bool operator==(const CursorStyle&, const CursorStyle&) = default;
};

// Mode flags the program in the terminal switches.
enum Mode : uint32_t {
  kShowCursor = 1 << 0,
  kAppCursor = 1 << 1,
  kAppKeypad = 1 << 2,
  kMouseReportClick = 1 << 3,  // 1000
  kMouseDrag = 1 << 4,         // 1002
  kMouseMotion = 1 << 5,       // 1003
  kFocusInOut = 1 << 6,        // 1004
  kUtf8Mouse = 1 << 7,         // 1005
  kSgrMouse = 1 << 8,          // 1006
  kAlternateScroll = 1 << 9,   // 1007, on until the program turns it off
  kBracketedPaste = 1 << 10,   // 2004
  kAltScreen = 1 << 11,
  kOrigin = 1 << 12,
  kLineWrap = 1 << 13,
  kInsert = 1 << 14,
  kLineFeedNewLine = 1 << 15,
  kSyncUpdate = 1 << 16,  // 2026
  kReverseVideo = 1 << 17,
  kColumnSwitch = 1 << 18,  // 40: DECCOLM may change the width
  kColumns132 = 1 << 19,    // 3 (DECCOLM), while switching is allowed
  kLeftRightMargins = 1 << 20,  // 69 (DECLRMM): CSI Pl ; Pr s sets the margins
};
inline constexpr uint32_t kMouseMode = kMouseReportClick | kMouseDrag | kMouseMotion;

// The five enhancement flags of the kitty keyboard protocol.
enum KittyFlag : uint8_t {
  kKittyDisambiguate = 1,
  kKittyReportEvents = 2,
  kKittyReportAlternates = 4,
  kKittyReportAll = 8,
  kKittyReportText = 16,
};

enum class ClipboardMode : uint8_t { Disabled, Copy, CopyPaste };

struct Settings {
  size_t scrollback_lines = 10000;
  // Characters that end a word for semantic selection.
  std::u32string semantic_escape_chars = U",\u2502`|:\"' ()[]{}<>\t";
  CursorStyle cursor_style{};
  bool kitty_keyboard = false;
  ClipboardMode osc52 = ClipboardMode::Copy;
};

// Events the terminal raises while it processes bytes. Every method has an empty default.
class Listener {
 public:
  virtual ~Listener() = default;
  // Text to write back to the program (answers to reports and queries).
  virtual void pty_write(std::string_view) {}
  virtual void set_title(std::string_view) {}
  virtual void reset_title() {}
  virtual void bell() {}
  // OSC 52: `selection` is the target letter ('c' clipboard, 'p' primary, ...).
  virtual void clipboard_store(char /*selection*/, std::string_view /*text*/) {}
  virtual void clipboard_load(char /*selection*/,
                              std::function<std::string(std::string_view)> /*formatter*/) {}
  // A colour query for palette slot `index` (0..268); the formatter turns the colour into the answer.
  virtual void color_request(size_t /*index*/, std::function<std::string(Rgb)> /*formatter*/) {}
  virtual void cursor_blinking_change() {}
  // DECCOLM switched the terminal to `columns` (132 or 80; only while mode 40 allows it). The
  // terminal already has the new width; the pty should be told it.
  virtual void columns_change(size_t /*columns*/) {}
};

struct Point {
  int line = 0;  // grid line: 0 is the top of the screen, negative lines are in the scrollback
  size_t column = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
enum class Side : uint8_t { Left, Right };
enum class SelectionType : uint8_t { Simple, Semantic, Lines, Block };
struct SelectionRange {
  Point start, end;  // inclusive, start before end
  bool is_block = false;
  bool contains(Point p) const;
};

struct Damage {
  bool full = false;
  std::vector<size_t> rows;  // viewport rows, when not full
};

struct TerminalImpl;

class Terminal {
 public:
  Terminal(size_t columns, size_t lines, Settings settings = {},
           std::shared_ptr<Listener> listener = nullptr);
  ~Terminal();
  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;

  // Process output of the program. Every byte is consumed; during a synchronized update the bytes
  // are held (up to 2 MiB) and applied at once when it ends.
  void feed(std::string_view bytes);
  // Whether a synchronized update is holding bytes; `end_sync` applies them now (the caller's timeout).
  bool sync_pending() const;
  void end_sync();

  void resize(size_t columns, size_t lines);

  size_t columns() const;
  size_t screen_lines() const;
  size_t history_size() const;
  size_t display_offset() const;
  // Scroll the view: positive `delta` goes back into the scrollback. Clamped; returns whether it moved.
  bool scroll_display(long delta);
  bool scroll_to_bottom();
  bool set_display_offset(size_t offset);

  // Grid line `line` in [-history_size(), screen_lines()); values outside are clamped to that range.
  const Row& line(int line) const;
  // Viewport row `row` in [0, screen_lines()): grid line row - display_offset().
  const Row& viewport_row(size_t row) const;

  Point cursor() const;
  // The cursor style set by the program (or the settings).
  CursorStyle cursor_style() const;
  // The shape to draw: Hidden when the program hid the cursor.
  CursorShape cursor_shape() const;

  uint32_t mode() const;
  bool has_mode(uint32_t m) const { return (mode() & m) != 0; }
  uint8_t kitty_flags() const;

  const std::string& title() const;
  // Colours the program set (OSC 4, 10, 11, 12), one optional value per palette slot.
  const std::array<std::optional<Rgb>, kColorCount>& colors() const;

  // Selection, in grid lines. It follows the text as lines move into the scrollback.
  void start_selection(SelectionType type, Point point, Side side);
  void update_selection(Point point, Side side);
  void clear_selection();
  bool has_selection() const;
  std::optional<SelectionRange> selection_range() const;
  std::string selection_text() const;

  // Rows changed since the last call.
  Damage take_damage();

  // Checks the grid's invariants (cursor inside, wide characters paired, rows sized); an empty result
  // means consistent. For tests and the fuzzer.
  std::string check_consistency() const;

 private:
  std::unique_ptr<TerminalImpl> impl_;
};

// UTF-8 of one code point.
void append_utf8(std::string& out, char32_t c);

}  // namespace term
