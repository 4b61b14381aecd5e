// Feeds arbitrary bytes to the terminal in pieces, with resizes, scrolling and selections mixed in,
// and checks after each step that the grid is still consistent.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "term/terminal.h"

namespace {

// Calls each formatter it is handed, so the code that builds the replies runs as well.
struct Sink : term::Listener {
  size_t bytes = 0;
  void pty_write(std::string_view s) override { bytes += s.size(); }
  void clipboard_load(char, std::function<std::string(std::string_view)> f) override { bytes += f("x").size(); }
  void color_request(size_t, std::function<std::string(term::Rgb)> f) override { bytes += f({1, 2, 3}).size(); }
};

// Aborting makes libFuzzer report the input as a crash and keep it.
void check(const term::Terminal& t) {
  std::string err = t.check_consistency();
  if (!err.empty()) {
    std::fprintf(stderr, "inconsistent terminal: %s\n", err.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  term::Settings settings;
  // Four header bytes give 0 to 63 history lines, 1 to 40 columns and 1 to 20 rows.
  settings.scrollback_lines = data[0] % 64;
  settings.kitty_keyboard = data[1] & 1;
  settings.osc52 = term::ClipboardMode(data[1] % 3);
  term::Terminal t(1 + data[2] % 40, 1 + data[3] % 20, settings, std::make_shared<Sink>());
  data += 4;
  size -= 4;
  // Control records: 0xFE followed by an opcode byte and two arguments; everything else is output.
  size_t i = 0;
  while (i < size) {
    size_t j = i;
    while (j < size && data[j] != 0xfe) ++j;
    if (j > i) t.feed(std::string_view(reinterpret_cast<const char*>(data + i), j - i));
    // A record cut short by the end of input is fed as plain output, its 0xFE included.
    if (j + 3 >= size) {
      if (j < size) t.feed(std::string_view(reinterpret_cast<const char*>(data + j), size - j));
      break;
    }
    uint8_t op = data[j + 1], a = data[j + 2], b = data[j + 3];
    int history = int(t.history_size());
    // Maps a onto the grid's lines, history included: with 20 rows and 10 history lines, a = 35
    // gives 35 % 30 - 10 = -5.
    int line = int(a % (t.screen_lines() + size_t(history))) - history;
    switch (op % 8) {
      case 0: t.resize(1 + a % 60, 1 + b % 30); break;
      case 1: t.scroll_display(long(a) - 128); break;
      // b is also the column, not reduced to the width, so points past the right edge occur.
      case 2: t.start_selection(term::SelectionType(b % 4), {line, b}, b & 0x80 ? term::Side::Right : term::Side::Left); break;
      case 3: t.update_selection({line, b}, b & 0x80 ? term::Side::Right : term::Side::Left); break;
      case 4: (void)t.selection_text(); (void)t.selection_range(); break;
      case 5: t.end_sync(); break;
      case 6: (void)t.take_damage(); break;
      // The way to feed a lone 0xFE in mid-input, as the loop otherwise takes it for a record.
      default: t.feed(std::string_view("\xfe", 1)); break;
    }
    check(t);
    (void)t.selection_text();
    i = j + 4;
  }
  // The break above skips the check in the loop, so the last bytes fed are checked here.
  check(t);
  for (size_t y = 0; y < t.screen_lines(); ++y) (void)t.viewport_row(y);
  return 0;
}
