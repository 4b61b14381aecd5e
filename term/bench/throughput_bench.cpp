// Throughput of the terminal core against the other widely used cores on the same bytes: 64 MB
// (TERM_BENCH_MB to change) of plain lines, a mix of what programs print, cursor-motion-heavy
// redraws, SGR-coloured output and wide-character UTF-8, fed in 64 KiB chunks into 80 x 24 and
// 240 x 60 grids with 10,000 lines of scrollback. Each other core runs twice: keeping 10,000 lines of
// scrollback as this one does (libvterm through a client that stores the lines it pushes, libtsm and
// VTE in their own), and alone, without one. libvterm and libtsm are fed in term_bench; VTE, a GTK
// widget fed while never shown, needs a display and only term_bench_vte has it (run it under
// xvfb-run). VTE parses on the main loop, so its time covers the loop run until the input is consumed.
// At the end it prints each side's best speed and the ratios, and the memory that 10,000 lines of
// coloured 120-column output take in the scrollback. Instruction counts: term/bench/instructions.sh.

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
#ifdef TERM_BENCH_TSM
#include <libtsm.h>
#endif
#ifdef TERM_BENCH_VTE
#include <vte/vte.h>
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

// keep_scrollback false measures this core alone too, so each other core's side without its
// scrollback has a like-for-like counterpart.
void BM_Term(benchmark::State& state, Input kind, bool keep_scrollback) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    term::Terminal t(cols, rows, term::Settings{.scrollback_lines = keep_scrollback ? kScrollback : 0});
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      t.feed(std::string_view(bytes).substr(off, kChunk));
    benchmark::DoNotOptimize(t.cursor());
    record(keep_scrollback ? "corvex" : "corvex_alone", kind, cols, std::chrono::steady_clock::now() - t0);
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

#ifdef TERM_BENCH_TSM
// libtsm keeps its scrollback itself; without a limit set it keeps none.
void BM_Tsm(benchmark::State& state, Input kind, bool keep_scrollback) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    tsm_screen* screen = nullptr;
    tsm_vte* vte = nullptr;
    if (tsm_screen_new(&screen, nullptr, nullptr) != 0 || tsm_screen_resize(screen, unsigned(cols), unsigned(rows)) != 0 ||
        tsm_vte_new(&vte, screen, [](tsm_vte*, const char*, size_t, void*) {}, nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError("libtsm: no screen");
      break;
    }
    tsm_screen_set_max_sb(screen, keep_scrollback ? unsigned(kScrollback) : 0);
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      tsm_vte_input(vte, bytes.data() + off, std::min(kChunk, bytes.size() - off));
    benchmark::DoNotOptimize(tsm_screen_get_cursor_x(screen));
    tsm_vte_unref(vte);
    tsm_screen_unref(screen);
    record(keep_scrollback ? "libtsm" : "libtsm_alone", kind, cols, std::chrono::steady_clock::now() - t0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
#endif

#ifdef TERM_BENCH_VTE
// VTE queues what it is fed and parses it on the main loop: a title set after the input tells when
// the loop has consumed all of it.
void wait_for_title(VteTerminal* vte, const char* done) {
  for (;;) {
    const char* title = vte_terminal_get_window_title(vte);
    if (title && std::strcmp(title, done) == 0) return;
    g_main_context_iteration(nullptr, TRUE);
  }
}

// The widget is never shown, so nothing is drawn.
void BM_Vte(benchmark::State& state, Input kind, bool keep_scrollback) {
  size_t cols = size_t(state.range(0)), rows = size_t(state.range(1));
  const std::string& bytes = input(kind, cols, rows);
  static const char kDone[] = "\x1b]2;term-bench-done\x07";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    GtkWidget* widget = vte_terminal_new();
    g_object_ref_sink(widget);
    VteTerminal* vte = VTE_TERMINAL(widget);
    vte_terminal_set_size(vte, glong(cols), glong(rows));
    vte_terminal_set_scrollback_lines(vte, keep_scrollback ? glong(kScrollback) : 0);
    for (size_t off = 0; off < bytes.size(); off += kChunk)
      vte_terminal_feed(vte, bytes.data() + off, gssize(std::min(kChunk, bytes.size() - off)));
    vte_terminal_feed(vte, kDone, gssize(sizeof kDone - 1));
    wait_for_title(vte, "term-bench-done");
    gtk_widget_destroy(widget);
    g_object_unref(widget);
    record(keep_scrollback ? "vte" : "vte_alone", kind, cols, std::chrono::steady_clock::now() - t0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
#endif

constexpr Input kInputs[] = {Input::Ascii, Input::Mixed, Input::Motion, Input::Sgr, Input::Wide};

// Another core: its column in the summary, and its sides with and without the scrollback.
struct Peer {
  const char* name;
  const char* kept;
  const char* alone;
};
std::vector<Peer>& peers() {
  static std::vector<Peer> p;
  return p;
}

template <class F>
void register_side(const std::string& name, F f, Input k, bool keep, int iterations) {
  benchmark::RegisterBenchmark(name.c_str(), f, k, keep)
      ->Args({80, 24})->Args({240, 60})->Unit(benchmark::kMillisecond)->Iterations(iterations);
}

void register_all() {
  for (Input k : kInputs) {
    const std::string name = name_of(k);
    register_side("term/" + name, BM_Term, k, true, 3);
    register_side("term_no_scrollback/" + name, BM_Term, k, false, 3);
#ifdef TERM_BENCH_VTERM
    register_side("libvterm/" + name, BM_VTerm, k, true, 1);
    register_side("libvterm_no_scrollback/" + name, BM_VTerm, k, false, 1);
#endif
#ifdef TERM_BENCH_TSM
    register_side("libtsm/" + name, BM_Tsm, k, true, 1);
    register_side("libtsm_no_scrollback/" + name, BM_Tsm, k, false, 1);
#endif
  }
#ifdef TERM_BENCH_VTERM
  peers().push_back({"libvterm", "libvterm", "libvterm_alone"});
#endif
#ifdef TERM_BENCH_TSM
  peers().push_back({"libtsm", "libtsm", "libtsm_alone"});
#endif
}

#ifdef TERM_BENCH_VTE
// GTK needs a display before any widget exists; without one VTE is left out of the run.
void register_vte(int* argc, char*** argv) {
  if (!gtk_init_check(argc, argv)) {
    std::printf("no display: VTE left out (run under xvfb-run)\n");
    return;
  }
  // The first terminal sets up what all share (fonts, styles): done here, outside every measurement.
  GtkWidget* first = vte_terminal_new();
  g_object_ref_sink(first);
  vte_terminal_feed(VTE_TERMINAL(first), "warm\x1b]2;up\x07", -1);
  wait_for_title(VTE_TERMINAL(first), "up");
  gtk_widget_destroy(first);
  g_object_unref(first);
  for (Input k : kInputs) {
    const std::string name = name_of(k);
    register_side("vte/" + name, BM_Vte, k, true, 1);
    register_side("vte_no_scrollback/" + name, BM_Vte, k, false, 1);
  }
  peers().push_back({"vte", "vte", "vte_alone"});
}
#endif

// Each side's best speed on each input; how many times faster this core is than the faster side of
// each other core, and than the fastest side of any other.
void print_summary() {
  const auto& best = best_seconds();
  const double mib = double(input_size()) / (1024.0 * 1024.0);
  std::printf("\n%-7s %-7s %8s", "input", "grid", "corvex");
  for (const Peer& p : peers()) std::printf(" %9s %9s %7s", p.name, "alone", "ratio");
  std::printf(" %8s   (MiB/s)\n", "vs best");
  std::vector<double> worst(peers().size(), 0);
  double worst_any = 0;
  auto lower = [](double& w, double r) { w = w == 0 ? r : std::min(w, r); };
  for (Input k : kInputs) {
    for (size_t cols : {size_t(80), size_t(240)}) {
      auto get = [&](const char* side) {
        auto it = best.find(std::make_tuple(std::string(side), int(k), cols));
        return it == best.end() ? 0.0 : mib / it->second;
      };
      double ours = get("corvex");
      if (ours == 0) continue;
      char grid[16];
      std::snprintf(grid, sizeof grid, "%zux%d", cols, cols == 80 ? 24 : 60);
      std::printf("%-7s %-7s %8.1f", name_of(k), grid, ours);
      double fastest = 0;
      for (size_t i = 0; i < peers().size(); ++i) {
        double kept = get(peers()[i].kept), alone = get(peers()[i].alone), faster = std::max(kept, alone);
        std::printf(" %9.1f %9.1f", kept, alone);
        if (faster > 0) {
          std::printf(" %6.2fx", ours / faster);
          lower(worst[i], ours / faster);
        } else {
          std::printf(" %7s", "-");
        }
        fastest = std::max(fastest, faster);
      }
      if (fastest > 0) {
        std::printf(" %7.2fx", ours / fastest);
        lower(worst_any, ours / fastest);
      }
      std::printf("\n");
    }
  }
  for (size_t i = 0; i < peers().size(); ++i)
    if (worst[i] > 0) std::printf("lowest ratio against the faster %s: %.2fx\n", peers()[i].name, worst[i]);
  if (worst_any > 0) std::printf("lowest ratio against the fastest other core: %.2fx\n", worst_any);

  // Like for like: this core keeping its scrollback against each other core keeping its own, and
  // this core alone against each other core alone.
  std::printf("\n%-7s %-7s %8s %8s", "input", "grid", "corvex", "alone");
  for (const Peer& p : peers()) std::printf(" %9s %9s", p.name, "alone");
  std::printf("   (ratios, kept / alone)\n");
  for (Input k : kInputs) {
    for (size_t cols : {size_t(80), size_t(240)}) {
      auto get = [&](const char* side) {
        auto it = best.find(std::make_tuple(std::string(side), int(k), cols));
        return it == best.end() ? 0.0 : mib / it->second;
      };
      const double kept = get("corvex"), alone = get("corvex_alone");
      if (kept == 0) continue;
      char grid[16];
      std::snprintf(grid, sizeof grid, "%zux%d", cols, cols == 80 ? 24 : 60);
      std::printf("%-7s %-7s %8.1f %8.1f", name_of(k), grid, kept, alone);
      for (const Peer& p : peers()) {
        const double their_kept = get(p.kept), their_alone = get(p.alone);
        std::printf(" %8.2fx %8.2fx", their_kept > 0 ? kept / their_kept : 0.0, their_alone > 0 ? alone / their_alone : 0.0);
      }
      std::printf("\n");
    }
  }
}

// Heap taken by a terminal whose 10,000-line scrollback is full, on a 132-column grid: of coloured
// 120-column output (the lines that corvex_terminal_bench's filled panes print), which compresses
// well, and of random printable text over the whole width, which does not.
size_t scrollback_heap(const std::string& out, size_t* lines) {
  size_t before = mallinfo2().uordblks;
  auto t = std::make_unique<term::Terminal>(132, 9, term::Settings{.scrollback_lines = kScrollback});
  t->feed(out);
  size_t after = mallinfo2().uordblks;
  *lines = t->history_size();
  return after - before;
}

void print_scrollback_memory() {
  static const char* kWords[] = {"build", "grid.cpp", "warning", "unused", "variable", "the", "quick", "agent",
                                 "wrote", "42", "files", "in", "0.37s", "ok", "test", "passed", "value", "main"};
  std::string coloured, random;
  char num[64];
  std::mt19937 rng(77);
  for (size_t i = 0; i < kScrollback + 500; ++i) {
    std::string s;
    while (s.size() < 60) s += std::string(kWords[(i * 7 + s.size()) % std::size(kWords)]) + " ";
    s.resize(60);
    std::snprintf(num, sizeof num, "\x1b[32m%05zu\x1b[m \x1b[1;34msrc/term/history.cpp\x1b[m:\x1b[33m%3zu\x1b[m: ", i,
                  i % 900);
    coloured += num + s + "\x1b[38;5;" + std::to_string(i % 256) + "mcoloured words here\x1b[m tail end\r\n";
    for (size_t x = 0; x < 132; ++x) random += char(0x21 + rng() % 94);
    random += "\r\n";
  }
  for (auto [name, out] : {std::pair{"coloured 120-column output", &coloured}, {"random 132-column text", &random}}) {
    size_t lines = 0;
    const size_t bytes = scrollback_heap(*out, &lines);
    const double mb = double(bytes) / 1e6;
    std::printf("\nscrollback: %zu lines of %s at 132 columns: %.2f MB in the heap (%.0f bytes a line; 16-byte "
                "cells would take %.1f MB); 50 such terminals: %.0f MB\n",
                lines, name, mb, double(bytes) / double(lines), double(kScrollback * 132 * sizeof(term::Cell)) / 1e6,
                50 * mb);
  }
}

const int kRegistered = (register_all(), 0);

}  // namespace

int main(int argc, char** argv) {
#ifdef TERM_BENCH_VTE
  register_vte(&argc, &argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_summary();
  const char* memory = std::getenv("TERM_BENCH_MEMORY");  // "0" leaves the memory figure out
  if (!memory || std::string(memory) != "0") print_scrollback_memory();
  benchmark::Shutdown();
  return 0;
}
