#include "driver/driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "base/unicode_text.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/window.h"
#include "theme/gallery.h"
#include "theme/setting.h"
#include "views/app/zoom.h"

namespace driver {

namespace {

using gui::MouseButton;
using gui::px;

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !space(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A number word; a missing or unreadable one counts as 0.
float number(const std::vector<std::string_view>& words, std::size_t index) {
  if (index >= words.size()) return 0;
  std::string word(words[index]);
  if (word.size() > 1 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) return 0;
  char* end = nullptr;
  float v = std::strtof(word.c_str(), &end);
  return end == word.c_str() + word.size() ? v : 0;
}

gui::Point<gui::Pixels> point(const std::vector<std::string_view>& w, std::size_t i) {
  return {px(number(w, i)), px(number(w, i + 1))};
}

// Saturating, as a cast from a float: negative and NaN give 0.
std::uint64_t to_millis(float v) {
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

void click(std::vector<Step>& steps, MouseButton button, gui::Point<gui::Pixels> at, int count) {
  steps.push_back(step::MouseMove{at, std::nullopt});
  steps.push_back(step::MouseDown{button, at, count});
  steps.push_back(step::MouseUp{button, at, count});
}

// The text after the line's first space (empty when there is none).
std::string after_first_space(std::string_view line) {
  std::size_t sp = line.find(' ');
  return sp == std::string_view::npos ? std::string() : std::string(line.substr(sp + 1));
}

std::string utf8(char32_t c) {
  std::string out;
  unicode_text::append(out, c);
  return out;
}

// Delivers input as the platform would: through SDL's queue when it runs (a key nobody handles
// then types its text), else straight into the window.
void deliver(gui::Window& window, gui::PlatformInput input) {
  if (auto* sdl = dynamic_cast<gui::SdlPlatform*>(&window.app().platform())) {
    sdl->simulate_input(window.platform_window(), std::move(input));
    return;
  }
  bool handled = window.dispatch_input(input);
  if (auto* key = std::get_if<gui::KeyDownEvent>(&input); key && !handled && key->keystroke.key_char) {
    if (auto* handler = window.input_handler()) handler->replace_text_in_range(std::nullopt, *key->keystroke.key_char);
  }
}

void press(gui::Window& window, gui::Keystroke keystroke) {
  deliver(window, gui::KeyDownEvent{keystroke, false});
  deliver(window, gui::KeyUpEvent{std::move(keystroke)});
}

// An unknown name changes nothing: a tour line with a typo shows in its picture, not as a crash.
void apply_theme(gui::App& app, std::string_view name) {
  theme::ThemeSetting setting;
  if (auto stored = theme::stored_setting()) setting = stored->setting;
  if (name == "dark") setting.mode = {theme::ThemeMode::Kind::Dark, 0};
  else if (name == "light") setting.mode = {theme::ThemeMode::Kind::Light, 0};
  else if (name == "system") setting.mode = {theme::ThemeMode::Kind::System, 0};
  else if (auto index = theme::gallery_index(name)) setting.mode = {theme::ThemeMode::Kind::Named, *index};
  else return;
  theme::apply(setting, theme::desktop_is_dark(app), app);
}

}  // namespace

Command parse_line(std::string_view line) {
  Command cmd;
  auto w = split_words(line);
  if (w.empty()) return cmd;
  std::string_view name = w[0];
  auto& s = cmd.steps;
  auto at = point(w, 1);

  if (name == "key") {
    if (w.size() > 1) s.push_back(step::Keystroke{std::string(w[1])});
  } else if (name == "move") {
    s.push_back(step::MouseMove{at, std::nullopt});
  } else if (name == "hold") {
    s.push_back(step::MouseMove{at, MouseButton::Left});
  } else if (name == "click") {
    click(s, MouseButton::Left, at, 1);
  } else if (name == "dclick") {
    click(s, MouseButton::Left, at, 1);
    click(s, MouseButton::Left, at, 2);
  } else if (name == "rclick") {
    click(s, MouseButton::Right, at, 1);
  } else if (name == "mclick") {
    click(s, MouseButton::Middle, at, 1);
  } else if (name == "back") {
    click(s, MouseButton::Back, at, 1);
  } else if (name == "forward") {
    click(s, MouseButton::Forward, at, 1);
  } else if (name == "press") {
    s.push_back(step::MouseMove{at, std::nullopt});
    s.push_back(step::MouseDown{MouseButton::Left, at, 1});
  } else if (name == "release") {
    s.push_back(step::MouseUp{MouseButton::Left, at, 1});
  } else if (name == "drag") {
    float x1 = number(w, 1), y1 = number(w, 2), x2 = number(w, 3), y2 = number(w, 4);
    s.push_back(step::MouseMove{{px(x1), px(y1)}, std::nullopt});
    s.push_back(step::MouseDown{MouseButton::Left, {px(x1), px(y1)}, 1});
    for (int i = 1; i <= 12; ++i) {
      float x = x1 + (x2 - x1) * static_cast<float>(i) / 12;
      float y = y1 + (y2 - y1) * static_cast<float>(i) / 12;
      s.push_back(step::MouseMove{{px(x), px(y)}, MouseButton::Left});
      s.push_back(step::Wait{16});
    }
    s.push_back(step::MouseUp{MouseButton::Left, {px(x2), px(y2)}, 1});
  } else if (name == "scroll" || name == "cscroll") {
    s.push_back(step::MouseMove{at, std::nullopt});
    s.push_back(step::Scroll{at, number(w, 3), name == "cscroll"});
  } else if (name == "pscroll") {
    s.push_back(step::MouseMove{at, std::nullopt});
    s.push_back(step::PixelScroll{at, number(w, 3)});
  } else if (name == "resize") {
    s.push_back(step::Resize{number(w, 1), number(w, 2)});
  } else if (name == "type") {
    for (char32_t c : unicode_text::to_u32(after_first_space(line))) s.push_back(step::TypeChar{c});
  } else if (name == "wait") {
    s.push_back(step::Wait{to_millis(number(w, 1))});
  } else if (name == "zoom") {
    if (w.size() > 1) s.push_back(step::Zoom{static_cast<std::uint32_t>(std::max(0.0f, number(w, 1)))});
  } else if (name == "theme") {
    if (w.size() > 1) s.push_back(step::Theme{std::string(w[1])});
  } else if (name == "mark") {
    cmd.mark = after_first_space(line);
  }
  return cmd;
}

gui::Keystroke keystroke_for(char32_t c) {
  gui::Keystroke k;
  if (c == U' ') {
    k.key = "space";
    k.key_char = " ";
  } else if (c >= U'A' && c <= U'Z') {
    k.key = std::string(1, static_cast<char>(c - U'A' + U'a'));
    k.modifiers.shift = true;
    k.key_char = utf8(c);
  } else if (c >= 192) {
    k.key = utf8(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    k.modifiers.shift = u_isupper(static_cast<UChar32>(c));
    k.key_char = utf8(c);
  } else {
    k.key = utf8(c);
    k.key_char = utf8(c);
  }
  return k;
}

void apply_step(gui::Window& window, gui::App& app, const Step& s) {
  if (const auto* z = std::get_if<step::Zoom>(&s)) {
    app::apply_zoom(app, z->percent);
    return;
  }
  if (const auto* t = std::get_if<step::Theme>(&s)) {
    apply_theme(app, t->name);
    return;
  }
  apply_step(window, s);
}

void apply_step(gui::Window& window, const Step& s) {
  std::visit(
      [&](const auto& st) {
        using S = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<S, step::MouseMove>) {
          deliver(window, gui::MouseMoveEvent{st.position, st.held, {}});
        } else if constexpr (std::is_same_v<S, step::MouseDown>) {
          deliver(window, gui::MouseDownEvent{st.button, st.position, {}, st.click_count, false});
        } else if constexpr (std::is_same_v<S, step::MouseUp>) {
          deliver(window, gui::MouseUpEvent{st.button, st.position, {}, st.click_count});
        } else if constexpr (std::is_same_v<S, step::Keystroke>) {
          if (auto k = gui::Keystroke::parse(st.text)) press(window, *k);
        } else if constexpr (std::is_same_v<S, step::TypeChar>) {
          press(window, keystroke_for(st.c));
        } else if constexpr (std::is_same_v<S, step::Scroll>) {
          gui::Modifiers m;
          m.control = st.control;
          deliver(window, gui::ScrollWheelEvent{st.position, gui::ScrollDelta::of_lines(0, st.lines), m,
                                                gui::TouchPhase::Moved});
        } else if constexpr (std::is_same_v<S, step::PixelScroll>) {
          deliver(window, gui::ScrollWheelEvent{st.position, gui::ScrollDelta::of_pixels(px(0), px(st.pixels)), {},
                                                gui::TouchPhase::Moved});
        } else if constexpr (std::is_same_v<S, step::Resize>) {
          window.platform_window().resize({px(st.width), px(st.height)});
        } else {
          static_assert(std::is_same_v<S, step::Wait> || std::is_same_v<S, step::Zoom> || std::is_same_v<S, step::Theme>);
        }
      },
      s);
}

namespace {

// Sends each line of `fd` (without its line feed) up to the end of the stream or a read error;
// false once the step task is gone.
bool send_lines(int fd, const gui::Sender<std::string>& lines) {
  std::string pending;
  char buffer[8192];
  // A fresh descriptor is waited on first: with no writer yet, a pipe reads as its end. After a
  // read it reads on before waiting again: a descriptor opened after the last writer came is never
  // told that writer left (no hang-up), so a last line without a line feed would wait for ever.
  bool wait = true;
  for (;;) {
    if (wait) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      wait = true;
      continue;
    }
    if (n <= 0) break;
    wait = false;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t lf; (lf = pending.find('\n', start)) != std::string::npos; start = lf + 1)
      if (!lines.send(pending.substr(start, lf - start))) return false;
    pending.erase(0, start);
  }
  return pending.empty() || lines.send(std::move(pending));
}

}  // namespace

void read_script(std::string path, gui::Sender<std::string> lines) {
  // Non-blocking opens: a pipe is waited on in poll, not in open, which lets the next open come
  // before the previous descriptor closes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd >= 0) {
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // A directory opens but never reads: opening it again and again would spin for ever.
    if (known && S_ISDIR(st.st_mode)) {
      std::string out = "CX_DRIVER: " + path + " is a directory, not a script or a pipe; the test driver is off\n";
      std::fwrite(out.data(), 1, out.size(), stderr);
      std::fflush(stderr);
      break;
    }
    // Only a pipe waits for its next writer: a regular file would otherwise repeat its commands
    // for as long as the program runs, and a device such as /dev/null would end again at once.
    const bool once = !known || !S_ISFIFO(st.st_mode);
    if (!send_lines(fd, lines) || once) break;
    // The pipe never lacks a reader between two writers: one that opens while this end meets the
    // previous writer's end keeps its lines for the new descriptor instead of losing them to the
    // close (and being stopped by SIGPIPE).
    int next = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

gui::Task<void> run(gui::AsyncApp cx, gui::Receiver<std::string> lines, gui::WindowId window) {
  for (;;) {
    std::optional<std::string> line = co_await lines.recv();
    if (!line) co_return;
    Command cmd = parse_line(*line);
    if (cmd.mark) {
      std::string out = "MARK " + *cmd.mark + "\n";
      std::fwrite(out.data(), 1, out.size(), stderr);
      std::fflush(stderr);
    }
    for (const Step& s : cmd.steps) {
      if (!cx.alive()) co_return;
      if (auto* wait = std::get_if<step::Wait>(&s)) {
        co_await cx.timer(std::chrono::milliseconds(static_cast<std::int64_t>(
            std::min<std::uint64_t>(wait->ms, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000000)))));
        continue;
      }
      cx.app()->update_window(window, [&](gui::Window& w, gui::App& app) { apply_step(w, app, s); });
      co_await cx.timer(std::chrono::milliseconds(8));
    }
  }
}

void start(gui::App& app, const std::string& script_path, gui::WindowId window) {
  auto [tx, rx] = gui::channel<std::string>();
  std::thread(read_script, script_path, std::move(tx)).detach();
  app.spawn([rx = std::move(rx), window](gui::AsyncApp cx) mutable { return run(cx, std::move(rx), window); }).detach();
}

}  // namespace driver
