// Throughput of the terminal core against libvterm on the same bytes: 64 MB (TERM_BENCH_MB to
// change) of plain lines, a mix of what programs print, cursor-motion-heavy redraws, SGR-coloured
// output and wide-character UTF-8, fed in 64 KiB chunks into 80 x 24 and 240 x 60 grids with 10,000
// lines of scrollback. The only other core it compares with is libvterm, twice: with a client that
// keeps the lines libvterm scrolls off (as this core does), and alone. At the end it prints each
// side's best speed and the ratios, and the memory that 10,000 lines of coloured 120-column output
// take in the scrollback.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

enum class Input { Ascii, Mixed, Motion, Sgr, Wide };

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

std::string sgr_words(std::mt19937& rng) {
  std::string out;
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
  return out;
}

const char* const kWideText[] = {"中文字符", "日本語のテキスト", "한국어", "😀🚀✨", "naïve café ",
                                 "│ ├── ", "Ünïcödé ", "e\u0301 ", "ascii text ", "→ ⇒ ≠ "};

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
      case Input::Sgr:
        out += sgr_words(rng);
        out += "\r\n";
        break;
      case Input::Mixed:
        // A build log: plain and coloured lines, paths and box drawing, a progress line
        // redrawn in place, now and then a status line written at the bottom and the cursor back.
        switch (rng() % 10) {
          case 0: case 1: case 2: case 3: out += words(rng, 20 + rng() % 90); break;
          case 4: case 5: out += sgr_words(rng); break;
          case 6:
            for (size_t i = 0, n = 3 + rng() % 6; i < n; ++i) out += kWideText[rng() % std::size(kWideText)];
            break;
          case 7:
            for (int p = 0; p < 4; ++p)
              out += "\r\x1b[32m[" + std::to_string(rng() % 100) + "%]\x1b[m " + words(rng, 10 + rng() % 40) + "\x1b[K";
            break;
          case 8: out += "\t" + words(rng, 8) + "\t" + words(rng, 8) + "\t" + words(rng, 12); break;
          default:
            out += "\x1b" "7\x1b[" + std::to_string(rows) + ";1H\x1b[7m " + words(rng, cols / 2) + "\x1b[m\x1b[K\x1b" "8";
            out += words(rng, 30);
            break;
        }
        out += "\r\n";
        break;
      case Input::Motion: {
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
        size_t n = 4 + rng() % 10;
        for (size_t i = 0; i < n; ++i) out += kWideText[rng() % std::size(kWideText)];
        out += "\r\n";
        break;
      }
    }
  }
  return out;
}

const std::string& input(Input kind, size_t cols, size_t rows) {
  static std::map<std::tuple<int, size_t, size_t>, std::string> cache;
  bool sized = kind == Input::Motion || kind == Input::Mixed;
  auto key = std::make_tuple(int(kind), sized ? cols : 0, sized ? rows : 0);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make_input(kind, cols, rows)).first;
  return it->second;
}

const char* name_of(Input kind) {
  switch (kind) {
    case Input::Ascii: return "ascii";
    case Input::Mixed: return "mixed";
    case Input::Motion: return "motion";
    case Input::Sgr: return "sgr";
    case Input::Wide: return "wide";
  }
  return "";
}

// The best time of each side on each input, for the summary: side, input, columns.
std::map<std::tuple<std::string, int, size_t>, double>& best_seconds() {
  static std::map<std::tuple<std::string, int, size_t>, double> m;
  return m;
}
void record(const std::string& side, Input kind, size_t cols, std::chrono::steady_clock::duration d) {
  double s = std::chrono::duration<double>(d).count();
  auto [it, fresh] = best_seconds().emplace(std::make_tuple(side, int(kind), cols), s);
  if (!fresh) it->second = std::min(it->second, s);
}

void BM_Term(benchmark::State& state, Input kind) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    term::Terminal t(cols, rows, term::Settings{.scrollback_lines = kScrollback});
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      t.feed(std::string_view(bytes).substr(off, kChunk));
    benchmark::DoNotOptimize(t.cursor());
    record("corvex", kind, cols, std::chrono::steady_clock::now() - t0);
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
    auto t0 = std::chrono::steady_clock::now();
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
    record(keep_scrollback ? "libvterm" : "libvterm_alone", kind, cols, std::chrono::steady_clock::now() - t0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
#endif

constexpr Input kInputs[] = {Input::Ascii, Input::Mixed, Input::Motion, Input::Sgr, Input::Wide};

void register_all() {
  for (Input k : kInputs) {
    const std::string name = name_of(k);
    benchmark::RegisterBenchmark(("term/" + name).c_str(), BM_Term, k)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef TERM_BENCH_VTERM
    benchmark::RegisterBenchmark(("libvterm/" + name).c_str(), BM_VTerm, k, true)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("libvterm_no_scrollback/" + name).c_str(), BM_VTerm, k, false)
        ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
  }
}

// Each side's best speed on each input, and how many times faster this core is than libvterm
// with its client's scrollback and than libvterm alone.
void print_summary() {
  const auto& best = best_seconds();
  const double mib = double(input_size()) / (1024.0 * 1024.0);
  std::printf("\n%-8s %-8s %12s %12s %12s %9s %9s\n", "input", "grid", "corvex", "libvterm", "lvt alone", "ratio",
              "ratio al.");
  double worst = 0;
  for (Input k : kInputs) {
    for (size_t cols : {size_t(80), size_t(240)}) {
      auto get = [&](const char* side) {
        auto it = best.find(std::make_tuple(std::string(side), int(k), cols));
        return it == best.end() ? 0.0 : mib / it->second;
      };
      double ours = get("corvex"), vt = get("libvterm"), alone = get("libvterm_alone");
      if (ours == 0) continue;
      char grid[16];
      std::snprintf(grid, sizeof grid, "%zux%d", cols, cols == 80 ? 24 : 60);
      std::printf("%-8s %-8s %8.1f MiB/s %6.1f MiB/s %6.1f MiB/s", name_of(k), grid, ours, vt, alone);
      if (vt > 0) std::printf(" %8.2fx", ours / vt);
      if (alone > 0) std::printf(" %8.2fx", ours / alone);
      std::printf("\n");
      if (vt > 0 && alone > 0) {
        double r = ours / std::max(vt, alone);
        worst = worst == 0 ? r : std::min(worst, r);
      }
    }
  }
  if (worst > 0) std::printf("lowest ratio against the faster libvterm: %.2fx\n", worst);
}

// Heap taken by a terminal whose 10,000-line scrollback holds coloured 120-column output: the
// lines that corvex_terminal_bench's filled panes print, on a 132-column grid.
void print_scrollback_memory() {
  static const char* kWords[] = {"build", "grid.cpp", "warning", "unused", "variable", "the", "quick", "agent",
                                 "wrote", "42", "files", "in", "0.37s", "ok", "test", "passed", "value", "main"};
  std::string out;
  char num[64];
  for (size_t i = 0; i < kScrollback + 500; ++i) {
    std::string s;
    while (s.size() < 60) s += std::string(kWords[(i * 7 + s.size()) % std::size(kWords)]) + " ";
    s.resize(60);
    std::snprintf(num, sizeof num, "\x1b[32m%05zu\x1b[m \x1b[1;34msrc/term/history.cpp\x1b[m:\x1b[33m%3zu\x1b[m: ", i,
                  i % 900);
    out += num + s + "\x1b[38;5;" + std::to_string(i % 256) + "mcoloured words here\x1b[m tail end\r\n";
  }
  size_t before = mallinfo2().uordblks;
  auto t = std::make_unique<term::Terminal>(132, 9, term::Settings{.scrollback_lines = kScrollback});
  t->feed(out);
  size_t after = mallinfo2().uordblks;
  double mb = double(after - before) / 1e6;
  std::printf("\nscrollback: %zu lines of coloured 120-column output at 132 columns: %.2f MB in the heap "
              "(%.0f bytes a line; 16-byte cells would take %.1f MB); 50 such terminals: %.0f MB\n",
              t->history_size(), mb, double(after - before) / double(t->history_size()),
              double(kScrollback * 132 * sizeof(term::Cell)) / 1e6, 50 * mb);
}

const int kRegistered = (register_all(), 0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_summary();
  const char* memory = std::getenv("TERM_BENCH_MEMORY");  // "0" leaves the memory figure out
  if (!memory || std::string(memory) != "0") print_scrollback_memory();
  benchmark::Shutdown();
  return 0;
}
