// Throughput of the terminal core against libvterm on the same bytes: 64 MB (TERM_BENCH_MB to
// change) of plain lines, SGR-coloured output, cursor-motion-heavy redraws and wide-character UTF-8,
// fed in 64 KiB chunks into 80 x 24 and 240 x 60 grids with 10,000 lines of scrollback.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "term/terminal.h"

#ifdef TERM_BENCH_VTERM
#include <vterm.h>
#endif

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kScrollback = 10000;

size_t input_size() {
  const char* mb = std::getenv("TERM_BENCH_MB");
  long v = mb ? std::atol(mb) : 64;
  return size_t(v > 0 ? v : 64) * 1024 * 1024;
}

enum class Input { Ascii, Sgr, Redraw, Wide };

std::string words(std::mt19937& rng, size_t len) {
  static const char* kWords[] = {"build", "src/term/grid.cpp:120:7:", "warning", "unused", "variable",
                                 "the", "quick", "agent", "wrote", "42", "files", "in", "0.37s",
                                 "--", "ok", "test", "passed", "(", ")", "=>", "value", "main"};
  std::string s;
  while (s.size() < len) {
    s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
    s += ' ';
  }
  s.resize(len);
  return s;
}

std::string make_input(Input kind, size_t cols, size_t rows) {
  const size_t target = input_size();
  std::mt19937 rng(1234);
  std::string out;
  out.reserve(target + 4096);
  while (out.size() < target) {
    switch (kind) {
      case Input::Ascii:
        out += words(rng, 20 + rng() % 100);
        out += "\r\n";
        break;
      case Input::Sgr: {
        size_t n = 3 + rng() % 6;
        for (size_t i = 0; i < n; ++i) {
          switch (rng() % 4) {
            case 0: out += "\x1b[1;3" + std::to_string(rng() % 8) + "m"; break;
            case 1: out += "\x1b[38;5;" + std::to_string(rng() % 256) + "m"; break;
            case 2:
              out += "\x1b[38;2;" + std::to_string(rng() % 256) + ";" + std::to_string(rng() % 256) + ";" +
                     std::to_string(rng() % 256) + "m";
              break;
            default: out += "\x1b[4;4" + std::to_string(rng() % 8) + "m"; break;
          }
          out += words(rng, 4 + rng() % 14);
          out += "\x1b[0m ";
        }
        out += "\r\n";
        break;
      }
      case Input::Redraw: {
        // One frame of a full-screen program: home, each line addressed, coloured, cleared to the end.
        out += "\x1b[?25l\x1b[H";
        for (size_t y = 1; y <= rows; ++y) {
          out += "\x1b[" + std::to_string(y) + ";1H";
          out += (y == 1 || y == rows) ? "\x1b[7m" : "\x1b[3" + std::to_string(y % 8) + "m";
          out += words(rng, cols / 2 + rng() % (cols / 2));
          out += "\x1b[0m\x1b[K";
          if (rng() % 3 == 0) {
            out += "\x1b[" + std::to_string(1 + rng() % rows) + ";" + std::to_string(1 + rng() % cols) + "H*";
          }
        }
        out += "\x1b[" + std::to_string(rows) + ";3H\x1b[?25h";
        break;
      }
      case Input::Wide: {
        static const char* kText[] = {"中文字符", "日本語のテキスト", "한국어", "😀🚀✨", "naïve café ",
                                      "│ ├── ", "Ünïcödé ", "e\u0301 ", "ascii text ", "→ ⇒ ≠ "};
        size_t n = 4 + rng() % 10;
        for (size_t i = 0; i < n; ++i) out += kText[rng() % (sizeof kText / sizeof *kText)];
        out += "\r\n";
        break;
      }
    }
  }
  return out;
}

const std::string& input(Input kind, size_t cols, size_t rows) {
  static std::map<std::tuple<int, size_t, size_t>, std::string> cache;
  auto key = std::make_tuple(int(kind), kind == Input::Redraw ? cols : 0, kind == Input::Redraw ? rows : 0);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make_input(kind, cols, rows)).first;
  return it->second;
}

void BM_Term(benchmark::State& state, Input kind) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  for (auto _ : state) {
    term::Terminal t(cols, rows, term::Settings{.scrollback_lines = kScrollback});
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      t.feed(std::string_view(bytes).substr(off, kChunk));
    benchmark::DoNotOptimize(t.cursor());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

#ifdef TERM_BENCH_VTERM
// libvterm keeps no scrollback itself; a client stores the lines it pushes, as this one does.
struct VTermScrollback {
  std::vector<std::vector<VTermScreenCell>> lines;
  size_t next = 0;
  static int push(int cols, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<VTermScrollback*>(user);
    if (self->lines.size() < kScrollback) {
      self->lines.emplace_back(cells, cells + cols);
    } else {
      self->lines[self->next].assign(cells, cells + cols);
      self->next = (self->next + 1) % kScrollback;
    }
    return 1;
  }
};

// keep_scrollback false measures libvterm alone, with the scrolled-off lines thrown away.
void BM_VTerm(benchmark::State& state, Input kind, bool keep_scrollback) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  for (auto _ : state) {
    VTerm* vt = vterm_new(int(rows), int(cols));
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    VTermScrollback sb;
    VTermScreenCallbacks cb{};
    if (keep_scrollback) cb.sb_pushline = &VTermScrollback::push;
    vterm_screen_set_callbacks(screen, &cb, &sb);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      vterm_input_write(vt, bytes.data() + off, std::min(kChunk, bytes.size() - off));
    vterm_screen_flush_damage(screen);
    vterm_free(vt);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
#endif

void register_all() {
  struct Named {
    const char* name;
    Input kind;
  };
  const Named kinds[] = {{"ascii", Input::Ascii}, {"sgr", Input::Sgr}, {"redraw", Input::Redraw},
                         {"wide", Input::Wide}};
  for (const auto& k : kinds) {
    benchmark::RegisterBenchmark((std::string("term/") + k.name).c_str(), BM_Term, k.kind)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(2);
#ifdef TERM_BENCH_VTERM
    benchmark::RegisterBenchmark((std::string("libvterm/") + k.name).c_str(), BM_VTerm, k.kind, true)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark((std::string("libvterm_no_scrollback/") + k.name).c_str(), BM_VTerm, k.kind,
                                 false)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
  }
}

const int kRegistered = (register_all(), 0);

}  // namespace
