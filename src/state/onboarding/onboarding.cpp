/*
 * Works out the first-run flow's decisions, texts and visuals from the values passed in. The step
 * functions compare the user's choices and field texts with what the hub already holds, so going
 * back and forth does not send the same thing twice. The machine check turns the hub's status into
 * rows, whose number must agree with `expected_checks`. The visual part maps progress to
 * positions, sizes and opacities and keeps no state between frames. Only the checkout lookup and
 * the marker touch the file system.
 */
#include "state/onboarding/onboarding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "base/state_files.h"
#include "theme/gallery.h"

namespace onboarding {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float ease_cubic(float u) { return 1.0f - std::pow(1.0f - u, 3.0f); }
// Runs from 0 at u = 0 to 1 at u = 1 but overshoots on the way, to about 1.07 near u = 0.61. Like
// `ease_cubic` it does not clamp, so callers pass 0 to 1.
float back(float u) { return 1.0f + 2.4f * std::pow(u - 1.0f, 3.0f) + 1.4f * std::pow(u - 1.0f, 2.0f); }
}  // namespace

// An explicit choice wins without a look at the setup. Otherwise a ready status decides, and there
// any launcher text other than "direct" counts as seats.
std::optional<bool> launcher_in_effect(Launcher choice, const SetupState& setup) {
  if (choice == Launcher::Direct) return false;
  if (choice == Launcher::Seats) return true;
  if (const auto* ready = std::get_if<setup_state::Ready>(&setup)) return ready->status.agent_launcher != "direct";
  return std::nullopt;
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// An emptied name field asks for no rename, and neither does a missing workspace. The path is
// compared with the project already added, so confirming the step again with the same path sends
// nothing.
WorkspaceStep workspace_step(std::string_view name_text, std::string_view path_text,
                             const std::optional<WorkspaceRef>& workspace, const std::optional<FirstProject>& first) {
  WorkspaceStep step;
  std::string name = trim(name_text), path = trim(path_text);
  if (workspace && !name.empty() && name != workspace->name) step.rename = WorkspaceRef{workspace->id, name};
  if (!path.empty() && (!first || first->path != path)) step.project = path;
  return step;
}

std::string workspace_primary_label(std::string_view name_text, std::string_view path_text,
                                    const std::optional<WorkspaceRef>& workspace, const std::optional<FirstProject>& first) {
  std::string name = trim(name_text), path = trim(path_text);
  // With no path, "Skip" needs a known workspace whose name is unchanged; an edited name gives
  // "Continue", since there is a rename to send.
  if (path.empty()) return workspace && name == workspace->name ? "Skip" : "Continue";
  return first && first->path == path ? "Continue" : "Add project";
}

std::uint32_t step_limit(std::uint32_t value, std::int32_t step, std::uint32_t max) {
  // Computed in 64 bits: 0 with step -1 becomes -1 and is raised to 1, where unsigned arithmetic
  // would wrap to the maximum. `top` is at least 1 because std::clamp needs its lower bound not
  // above its upper one.
  const std::int64_t top = std::max<std::int64_t>(1, max);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(value) + step, 1, top));
}

// ---- the machine check

std::string_view install_command(ServerInstallHint hint) {
  return hint == ServerInstallHint::SourceCheckout ? "deploy/systemd/install.sh"
                                                   : "systemctl --user enable --now corvex-pty-host.socket corvex.socket";
}

// Climbs from the program's folder to the root, and the root is looked at too. A relative path
// ends at the empty path, which stands for the working directory.
bool in_git_checkout_from(const std::optional<std::filesystem::path>& program) {
  if (!program || program->empty()) return false;
  std::filesystem::path dir = program->parent_path();
  for (;;) {
    std::error_code ec;
    (void)std::filesystem::symlink_status(dir / ".git", ec);
    // No error means the entry exists, whatever its type: ".git" is a file in a linked worktree. A
    // folder that cannot be read counts as having none, and the climb goes on.
    if (!ec) return true;
    if (dir == dir.root_path() || dir.parent_path() == dir || dir.empty()) return false;
    dir = dir.parent_path();
  }
}

bool in_git_checkout() {
  // A function-local static, so the first call does the lookup, even with several threads calling
  // at once, and later calls reuse the answer. A failed link read counts as an unknown path, which
  // gives false.
  static const bool answer = [] {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return in_git_checkout_from(ec ? std::nullopt : std::optional<std::filesystem::path>(self));
  }();
  return answer;
}

ServerInstallHint server_install_hint() {
  return in_git_checkout() ? ServerInstallHint::SourceCheckout : ServerInstallHint::Installed;
}

// Gives one row without a status, two when agents start directly and three with seats. A row that
// is not ready may carry a command in `fix`; rows without one explain the remedy in their detail.
std::vector<ReadinessRow> readiness_rows(const api::SetupStatus* status, ServerInstallHint hint, bool seats) {
  std::vector<ReadinessRow> rows;
  if (!status) {
    rows.push_back({"corvex server", "Not answering on this computer. Start it, then check again.", {},
                    std::string(install_command(hint)), false});
    return rows;
  }
  const std::string& tool = status->default_tool;
  rows.push_back({"corvex server", "Running on " + status->server_name, {}, std::nullopt, true});
  if (!seats) {
    if (status->agent_cli)
      rows.push_back({"Agent CLI", tool + " found at " + *status->agent_cli, {}, std::nullopt, true});
    else
      rows.push_back({"Agent CLI", tool + " is not on the server's PATH. Install it and sign in, then check again.", {},
                      std::nullopt, false});
    return rows;
  }
  if (status->seats)
    rows.push_back({"seats", "Found at " + *status->seats, {}, std::nullopt, true});
  else
    rows.push_back({"seats",
                    "Not on the server's PATH. Install it (" + std::string(kSeatsAddress) + "), or run agents directly.",
                    {}, std::nullopt, false});
  // Accounts of other tools are left out: only the default tool's sign-ins make the row ready. An
  // account without an email is shown by its seat.
  std::vector<std::string> names;
  for (const api::SeatAccount& a : status->accounts)
    if (a.tool == tool) names.push_back(a.email ? *a.email : a.seat);
  if (names.empty()) {
    rows.push_back({"Agent account", "No " + tool + " account is signed in yet.", {}, "seats add " + tool, false});
  } else {
    // Built before the next statement moves `names` away, as it needs the count.
    std::string detail = std::to_string(names.size()) + " " + tool + " account" + (names.size() == 1 ? "" : "s") + " signed in";
    rows.push_back({"Agent account", std::move(detail), std::move(names), std::nullopt, true});
  }
  return rows;
}

// An undecided launcher counts like seats, so 3 is expected until direct is certain.
std::size_t expected_checks(std::optional<bool> seats) { return seats && !*seats ? 2 : 3; }

// ---- the last stage

std::string project_text(const std::optional<FirstProject>& first) {
  if (!first) return "None yet";
  const std::string& path = first->path;
  std::string last;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    // The loop runs one past the end so that the last part is closed without a separator. Empty
    // parts are passed over: "/home/a/app/" gives "app", while "/" has no part and is shown whole.
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) last = path.substr(start, i - start);
      start = i + 1;
    }
  }
  return last.empty() ? path : last;
}

std::string theme_text(const theme::ThemeMode& mode) {
  using K = theme::ThemeMode::Kind;
  switch (mode.kind) {
    case K::Dark: return "Dark";
    case K::Light: return "Light";
    case K::Custom: return "Custom";
    case K::Named:
      // An index without a gallery theme falls through to "System".
      if (const theme::GalleryTheme* t = theme::gallery_theme(mode.index)) return t->label;
      return "System";
    case K::System: break;
  }
  return "System";
}

std::string memory_text(std::uint64_t bytes) {
  char buf[32];
  // Divides by 2^30, so 17179869184 bytes read "16.0 GB". The largest 64-bit value needs 16
  // characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / 1073741824.0);
  return buf;
}

// ---- the marker

void write_marker(const std::filesystem::path& path) { (void)state::write_file_atomic(path, "1\n"); }

// ---- curves

float ease_out_late(float x) {
  // Stays at 0 until x = 0.4, then does the whole curve in the rest: x = 0.7 gives u = 0.5 and a
  // result of about 0.97.
  float u = clamp01((x - 0.4f) / 0.6f);
  return 1.0f - std::pow(1.0f - u, 5.0f);
}

float ease_out_quint(float x) { return 1.0f - std::pow(1.0f - clamp01(x), 5.0f); }

float ease_there_and_back(float x) {
  x = clamp01(x);
  // Folds x into a rise and a mirrored fall, so 0.25 and 0.75 both give u = 0.5, where the two
  // quadratic pieces meet at 0.5.
  const float u = x < 0.5f ? 2 * x : 2 * (1 - x);
  return u < 0.5f ? 2 * u * u : 1 - (2 - 2 * u) * (2 - 2 * u) / 2;
}

float fade_half(float p) { return 1.0f - 0.5f * clamp01(p); }

// ---- the logo flight

std::optional<FlightFrame> flight_at(const Box& mark_from, const Box& word_from, const Box& mark_to,
                                     const Box& word_to, float t) {
  // Width 0 is how a box not yet laid out shows. `t` is not clamped below, so a value outside 0 to
  // 1 flies past the ends.
  if (mark_from.w <= 0 || word_to.w <= 0) return std::nullopt;
  auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  auto cx = [](const Box& b) { return b.x + b.w / 2; };
  auto cy = [](const Box& b) { return b.y + b.h / 2; };
  FlightFrame f;
  float mark_cx = lerp(cx(mark_from), cx(mark_to)), mark_cy = lerp(cy(mark_from), cy(mark_to));
  f.mark.w = lerp(mark_from.w, mark_to.w);
  f.mark.h = lerp(mark_from.h, mark_to.h);
  f.mark.x = mark_cx - f.mark.w / 2;
  f.mark.y = mark_cy - f.mark.h / 2;
  // The wordmark swings around the mark: its offset is interpolated as an angle and a length,
  // the angle not wrapped across ±180°.
  float sx = cx(word_from) - cx(mark_from), sy = cy(word_from) - cy(mark_from);
  float ex = cx(word_to) - cx(mark_to), ey = cy(word_to) - cy(mark_to);
  // With equal lengths the wordmark follows an arc: from 100 px below the mark to 100 px right of
  // it, halfway is 45° and still 100 px away, where a straight line would cut in to about 71.
  float angle = lerp(std::atan2(sy, sx), std::atan2(ey, ex));
  float length = lerp(std::hypot(sx, sy), std::hypot(ex, ey));
  f.wordmark.w = lerp(word_from.w, word_to.w);
  f.wordmark.h = lerp(word_from.h, word_to.h);
  f.wordmark.x = mark_cx + length * std::cos(angle) - f.wordmark.w / 2;
  f.wordmark.y = mark_cy + length * std::sin(angle) - f.wordmark.h / 2;
  return f;
}

// ---- the dot intro

IntroFrame intro_frame(float t) {
  // x starts at -0.2, so nothing shows for the first sixth of the time. Dots gather until x = 0.45
  // but begin to dissolve at 0.35, just as the crisp mark fades in, so the two overlap and leave
  // no gap.
  float x = 1.2f * t - 0.2f;
  IntroFrame f;
  f.assembly = ease_cubic(clamp01(x / 0.45f));
  f.dissolve = ease_cubic(clamp01((x - 0.35f) / 0.6f));
  f.overlay_opacity = clamp01((x - 0.35f) / 0.06f);
  f.mark_scale = 0.86f + 0.14f * back(clamp01((x - 0.35f) / 0.3f));
  return f;
}

std::vector<MarkPoint> sample_mark_points(const std::vector<std::uint8_t>& rgba, int size) {
  std::vector<MarkPoint> out;
  if (size <= 0 || rgba.size() < static_cast<std::size_t>(size) * size * 4) return out;
  std::vector<float> coords;
  // The grid has 37 steps a side, from 1.7 to 124.1, in the mark's 125-unit space; at size 500 a
  // unit is 4 pixels.
  for (float v = 1.7f; v < 125.0f; v += 3.4f) coords.push_back(v);
  const float scale = static_cast<float>(size) / 125.0f;
  for (float y : coords) {
    for (float x : coords) {
      int col = static_cast<int>(scale * x), row = static_cast<int>(scale * y);
      if (col >= size || row >= size) continue;
      const std::uint8_t* px = &rgba[(static_cast<std::size_t>(row) * size + col) * 4];
      // Mostly transparent pixels give no dot; for the rest, the green channel alone decides
      // white.
      if (px[3] < 161) continue;
      out.push_back({x, y, px[1] >= 201});
    }
  }
  return out;
}

std::optional<DotPaint> burst_dot(std::size_t index, const MarkPoint& p, float assembly, float dissolve, float scale) {
  if (dissolve >= 1.0f || index % 2 != 0) return std::nullopt;
  // Staggers the start by up to 0.27. The divisor below therefore stays above 0.7, and all dots
  // are fully gathered at assembly 1.
  float delay = static_cast<float>(index % 11) / 11.0f * 0.3f;
  float own = clamp01((assembly - delay) / (1.0f - delay));
  float alpha = clamp01((1.0f - dissolve) * own);
  if (alpha <= 0.001f) return std::nullopt;
  // A pseudo-random fraction from the index alone, so a dot keeps its direction and distances from
  // frame to frame. A true random number here would make the dots jitter.
  auto hash = [index](float c) {
    float v = std::sin(static_cast<float>(index) * c) * 43758.547f;
    return std::fabs(v - std::trunc(v));
  };
  float burst = (hash(39.425f) * 50.0f + 35.0f) * dissolve;
  float angle = hash(12.9898f) * 6.2831855f;
  float scatter = hash(78.233f) * 30.0f + 20.0f;
  // A dot starts 20 to 50 units off its place and reaches it when `own` is 1.
  float px = p.x + (1.0f - own) * scatter * std::cos(angle);
  float py = p.y + (1.0f - own) * scatter * std::sin(angle);
  float dx = p.x - 62.5f, dy = p.y - 72.0f;
  // At least 1, so a dot on the burst's centre does not divide by zero.
  float len = std::max(std::hypot(dx, dy), 1.0f);
  DotPaint d;
  d.cx = (px + burst * dx / len) * scale;
  d.cy = (py + burst * dy / len) * scale;
  d.radius = (0.7f + 0.6f * own) * scale * (1.0f - 0.5f * dissolve);
  d.alpha = alpha;
  d.white = p.white;
  return d;
}

// ---- the QR code

std::vector<QrSquare> qr_squares(const PairingQr& qr, float side) {
  std::vector<QrSquare> out;
  // Too few modules give no squares rather than a read past the end; the product is taken in
  // size_t so that a large width does not overflow.
  if (qr.width == 0 || qr.modules.size() < static_cast<std::size_t>(qr.width) * qr.width) return out;
  const float cell = side / static_cast<float>(qr.width);
  for (std::size_t i = 0; i < static_cast<std::size_t>(qr.width) * qr.width; ++i) {
    if (!qr.modules[i]) continue;
    // With width 21 and side 210 a cell is 10, and module 22 lies in column 1, row 1: at (10, 10),
    // 10.3 wide.
    out.push_back({static_cast<float>(i % qr.width) * cell, static_cast<float>(i / qr.width) * cell, cell + 0.3f});
  }
  return out;
}

}  // namespace onboarding
