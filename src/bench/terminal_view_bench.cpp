// Terminal views on a real window (SDL, FreeType, OpenGL), against a hub named by CORVEX_URL
// (the fixture hub with --shell runs real shells behind its panes; for 50 panes start it with
// --max-terminals 64 --max-connections 160).
//
//   corvex_terminal_bench                the throughput bench: CX_BENCH=1 in one terminal
//   corvex_terminal_bench panes 50       50 terminals printing at once: memory and frame CPU,
//                                        then the same terminals idle
//   corvex_terminal_bench panes 50 filled  the same, each terminal's 10,000-line scrollback first
//                                        filled with coloured 120-column lines (at 132 columns)
//   corvex_terminal_bench panes 50 random  the same, filled with lines of 120-130 random printable
//                                        characters (text that compresses least)
//   corvex_terminal_bench shell          one terminal and nothing typed, for measuring from outside
//                                        (src/bench/terminal_screen.sh)
// The window is 1440 x 900; CX_BENCH_WINDOW=2560x1440 gives another size.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/client.h"
#include "assets/assets.h"
#include "bench/hub_client.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/window.h"
#include "kit/kit.h"
#include "main/heap_trim.h"
#include "main/startup_hooks.h"
#include "remote/connection.h"
#include "views/terminal/view.h"

using namespace std::chrono_literals;

namespace {

double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double thread_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

std::string stop_file() { return "/tmp/corvex-terminal-bench-stop-" + std::to_string(getpid()); }
std::string go_file() { return "/tmp/corvex-terminal-bench-go-" + std::to_string(getpid()); }

struct Grid {
  std::vector<gui::Entity<views::TerminalView>> views;
  gui::AnyElement render(gui::Window&, gui::Context<Grid>&) {
    std::size_t cols = views.size() <= 1 ? 1 : 10;
    auto root = gui::div().size_full().flex().flex_col();
    for (std::size_t r = 0; r * cols < views.size(); ++r) {
      auto row = gui::div().flex_1().flex().min_h(gui::px(0));
      for (std::size_t c = 0; c < cols && r * cols + c < views.size(); ++c)
        row.child(gui::div().flex_1().min_w_0().overflow_hidden().child(gui::AnyView(views[r * cols + c])));
      root.child(std::move(row));
    }
    return root;
  }
};

// Each shell switches its terminal to 132 columns (DECCOLM, allowed by mode 40) and prints
// 10,500 coloured lines of 120 characters (or random ones), then loops as in the plain panes mode.
std::string fill_command(bool random) {
  // Seeded by the shell's pid, so that no two terminals hold the same lines.
  if (random)
    return "printf '\\033[?40h\\033[?3h'; awk -v seed=$$ 'BEGIN{srand(seed); for(i=0;i<10500;i++){n=120+int(rand()*11); "
           "s=\"\"; for(j=0;j<n;j++) s=s sprintf(\"%c\", 33+int(rand()*94)); print s}}'; ";
  return "printf '\\033[?40h\\033[?3h'; awk 'BEGIN{n=split(\"build grid.cpp warning unused variable the quick agent "
         "wrote 42 files in 0.37s ok test passed value main\",a,\" \"); for(i=0;i<10500;i++){s=\"\"; "
         "while(length(s)<60) s=s a[1+(i*7+length(s))%n] \" \"; printf \"\\033[32m%05d\\033[m \\033[1;34msrc/term/"
         "history.cpp\\033[m:\\033[33m%3d\\033[m: %s\\033[38;5;%dmcoloured words here\\033[m tail end\\n\", i, i%900, "
         "substr(s,1,60), i%256}}'; ";
}

// What each shell is typed: the fill, if any, then (once the filled scrollbacks are measured, so
// that no terminal's lines scroll away before) 30 short lines every 50 ms until the stop file.
std::string pane_command(bool filled, bool random) {
  std::string wait = filled ? "while [ ! -e " + go_file() + " ]; do sleep 0.05; done; " : "";
  return (filled ? fill_command(random) : std::string()) + wait + "while [ ! -e " + stop_file() +
         " ]; do seq 1 30; sleep 0.05; done\r";
}

gui::Task<void> measure_panes(gui::AsyncApp cx, gui::WindowId window, gui::Entity<Grid> grid, bool filled, bool random) {
  if (filled) {
    // Until every terminal's scrollback is full (or four minutes pass).
    auto full = [&] {
      std::size_t n = 0;
      for (auto& v : grid.read(*cx.app()).views) n += v.read(*cx.app()).emulator().history_size() >= 10000;
      return n;
    };
    const auto start = std::chrono::steady_clock::now();
    auto last_retry = start;
    std::size_t done = 0;
    while ((done = full()) < grid.read(*cx.app()).views.size() && std::chrono::steady_clock::now() - start < 240s) {
      co_await cx.timer(250ms);
      // Input typed before a pane's socket was up can be lost: a pane with next to nothing scrolled
      // off after a while gets the command again.
      if (std::chrono::steady_clock::now() - last_retry < 8s) continue;
      last_retry = std::chrono::steady_clock::now();
      cx.update([&](gui::App& app) {
        for (auto& v : grid.read(app).views)
          if (v.read(app).emulator().history_size() < 100)
            v.update(app, [random](views::TerminalView& t, gui::Context<views::TerminalView>& c) {
              t.send_input(pane_command(true, random), c);
            });
      });
    }
    // As long as the program's heap trimmer takes to hand back what the fill freed.
    co_await cx.timer(6s);
    std::size_t least = SIZE_MAX, columns = 0;
    for (auto& v : grid.read(*cx.app()).views) {
      least = std::min(least, v.read(*cx.app()).emulator().history_size());
      columns = std::max(columns, v.read(*cx.app()).emulator().columns());
    }
    const double rss = rss_mb();
    malloc_trim(0);  // what of that is heap freed but not yet given back
    std::fprintf(stderr,
                 "BENCH %s panes=%zu full=%zu least_scrollback_lines=%zu columns=%zu rss_mb=%.1f "
                 "rss_mb_after_trim=%.1f\n",
                 random ? "random" : "filled", grid.read(*cx.app()).views.size(), done, least, columns, rss, rss_mb());
    { std::ofstream go(go_file()); }
  }
  co_await cx.timer(4s);  // shells start and fill their screens
  auto frames = [&] {
    std::uint64_t n = 0;
    cx.update([&](gui::App& app) { app.update_window(window, [&](gui::Window& w, gui::App&) { n = w.frame_count(); }); });
    return n;
  };
  std::uint64_t f0 = frames();
  double c0 = thread_cpu_ms();
  co_await cx.timer(5s);
  std::uint64_t f1 = frames();
  double c1 = thread_cpu_ms();
  std::fprintf(stderr, "BENCH panes=%zu rss_mb=%.1f frames=%llu cpu_ms_per_frame=%.2f main_cpu_pct=%.1f\n",
               grid.read(*cx.app()).views.size(), rss_mb(), static_cast<unsigned long long>(f1 - f0),
               (c1 - c0) / static_cast<double>(f1 > f0 ? f1 - f0 : 1), (c1 - c0) / 50.0);
  // Stop the output (the shells' loops end when the stop file appears), then measure idle panes.
  { std::ofstream stop(stop_file()); }
  co_await cx.timer(2s);
  auto shaped = [&] {
    std::vector<std::size_t> n;
    for (auto& v : grid.read(*cx.app()).views) n.push_back(v.read(*cx.app()).rows_shaped());
    return n;
  };
  auto s0 = shaped();
  f0 = frames();
  c0 = thread_cpu_ms();
  co_await cx.timer(5s);
  f1 = frames();
  c1 = thread_cpu_ms();
  auto s1 = shaped();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < s0.size(); ++i) changed += s0[i] != s1[i];
  std::fprintf(stderr, "BENCH idle frames=%llu panes_redrawn=%zu main_cpu_pct=%.2f rss_mb=%.1f\n",
               static_cast<unsigned long long>(f1 - f0), changed, (c1 - c0) / 50.0, rss_mb());
  std::fflush(stderr);
  std::remove(stop_file().c_str());
  std::remove(go_file().c_str());
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "throughput";
  std::size_t panes = mode == "panes" ? (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50) : 1;
  const std::string fill = mode == "panes" && argc > 3 ? argv[3] : "";
  const bool random = fill == "random", filled = fill == "filled" || random;
  if (mode == "throughput") setenv("CX_BENCH", "1", 1);
  const char* url = std::getenv("CORVEX_URL");
  if (!url) {
    std::fprintf(stderr, "set CORVEX_URL to a hub that runs shells (corvex_fixture_hub --demo)\n");
    return 2;
  }
  gui::SdlPlatformOptions options;
  options.app_id = "corvex-terminal-bench";
  options.desktop_services = gui::busless_desktop_services();
  auto platform = gui::SdlPlatform::create(options);
  if (!platform) {
    std::fprintf(stderr, "the window system starts: %s\n", platform.error().message.c_str());
    return 1;
  }
  auto assets = std::make_shared<assets::EmbeddedAssets>(std::make_shared<kit::KitAssets>(nullptr));
  gui::SdlPlatform* sdl = platform.value().get();
  sdl->set_asset_source(assets);
  gui::App app(std::move(platform.value()));
  app.set_asset_source(assets);
  sdl->run([&] {
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> fonts;
    for (auto font : assets::interface_fonts()) fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(font.begin(), font.end()));
    (void)app.text_system().add_fonts(std::move(fonts));
    startup::init_component_kit(app);
    startup::init_theme(app);
    heap_trim::start();
    api::ApiClient api = bench::hub_client(url);
    auto grid = app.new_entity<Grid>([](gui::Context<Grid>&) { return Grid{}; });
    for (std::size_t i = 0; i < panes; ++i) {
      std::string pane = "bench-" + std::to_string(getpid()) + "-" + std::to_string(i);
      auto view = views::TerminalView::create(app, [api, pane](std::uint16_t c, std::uint16_t r) { return api.pane_shell_target(pane, c, r); });
      if (mode == "panes")
        view.update(app, [filled, random](views::TerminalView& t, gui::Context<views::TerminalView>& cx) {
          t.send_input(pane_command(filled, random), cx);
        });
      grid.update(app, [&](Grid& g, gui::Context<Grid>&) { g.views.push_back(view); });
    }
    gui::WindowOptions w;
    int width = 1440, height = 900;
    if (const char* size = std::getenv("CX_BENCH_WINDOW")) std::sscanf(size, "%dx%d", &width, &height);
    w.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(float(width)), gui::px(float(height))}};
    auto id = app.open_window(w, [grid](gui::Window&, gui::App&) { return gui::AnyView(grid); });
    if (!id) {
      std::fprintf(stderr, "the window opens: %s\n", id.error().message.c_str());
      std::_Exit(1);
    }
    // Keys typed into the window go to the terminal.
    if (mode == "shell") {
      auto focus = grid.read(app).views.front().read(app).focus_handle();
      app.update_window(*id, [&](gui::Window& win, gui::App&) { win.focus(focus); });
    }
    if (mode == "panes")
      app.spawn([id = *id, grid, filled, random](gui::AsyncApp cx) { return measure_panes(cx, id, grid, filled, random); }).detach();
  });
  return 0;
}
