#pragma once
// The first-run flow without drawing: its stages, the launcher in effect, what the first-workspace
// step wants of the hub and how its button reads, the machine check's rows, the last stage's
// summary texts, the marker file, and the curves and geometry of its visuals (the logo flight,
// the welcome's dot burst and the pairing QR code). Pure functions; main thread or any.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/setup.h"
#include "theme/setting.h"

namespace onboarding {

enum class Stage : std::uint8_t { Welcome = 0, Use, Machine, Workspace, Agents, Theme, Phone, Done };
inline constexpr std::uint8_t kLastStage = static_cast<std::uint8_t>(Stage::Done);

// The user's launcher choice; Unchosen follows the hub.
enum class Launcher : std::uint8_t { Direct = 0, Seats = 1, Unchosen = 2 };

namespace setup_state {
struct Loading {};
struct Ready {
  api::SetupStatus status;
};
struct Failed {
  std::string text;
};
}  // namespace setup_state
using SetupState = std::variant<setup_state::Loading, setup_state::Ready, setup_state::Failed>;

// What a hub without GET /api/setup (404) leaves in the setup.
inline constexpr std::string_view kOlderServer = "older server";

// True for seats, false for direct; none with no choice made while the setup is not ready.
std::optional<bool> launcher_in_effect(Launcher choice, const SetupState& setup);

struct WorkspaceRef {
  std::string id;
  std::string name;
  bool operator==(const WorkspaceRef&) const = default;
};
struct FirstProject {
  std::string path;
  std::string space_id;
  bool operator==(const FirstProject&) const = default;
};

std::string trim(std::string_view text);

// What the first-workspace step sends, from the two fields' texts (trimmed here).
struct WorkspaceStep {
  std::optional<WorkspaceRef> rename;  // the workspace's id and the new name
  std::optional<std::string> project;  // the path to add
  bool empty() const { return !rename && !project; }
};
WorkspaceStep workspace_step(std::string_view name_text, std::string_view path_text,
                             const std::optional<WorkspaceRef>& workspace, const std::optional<FirstProject>& first);
// "Skip", "Continue" or "Add project".
std::string workspace_primary_label(std::string_view name_text, std::string_view path_text,
                                    const std::optional<WorkspaceRef>& workspace, const std::optional<FirstProject>& first);

// The agents-at-once stepper: value + step within 1 to max (1 when max is 0).
std::uint32_t step_limit(std::uint32_t value, std::int32_t step, std::uint32_t max);

// ---- the machine check
struct ReadinessRow {
  std::string label;
  std::string detail;
  std::vector<std::string> names;
  std::optional<std::string> fix;
  bool ready = false;
  bool operator==(const ReadinessRow&) const = default;
};
enum class ServerInstallHint : std::uint8_t { SourceCheckout, Installed };
inline constexpr std::string_view kSeatsAddress = "https://github.com/corvex-dev/seats";
std::string_view install_command(ServerInstallHint hint);
// Whether the running program sits in a folder with ".git" at or above it; looked up once.
bool in_git_checkout();
// The same answer from a given program path (none: the path is unknown).
bool in_git_checkout_from(const std::optional<std::filesystem::path>& program);
ServerInstallHint server_install_hint();
// The rows of the check; without a status, the single row of a hub that does not answer.
std::vector<ReadinessRow> readiness_rows(const api::SetupStatus* status, ServerInstallHint hint, bool seats);
// Rows the check expects: 2 when agents start directly, else 3.
std::size_t expected_checks(std::optional<bool> seats);

// ---- the last stage
std::string project_text(const std::optional<FirstProject>& first);
std::string theme_text(const theme::ThemeMode& mode);
// Bytes as GB with exactly one decimal: "16.0 GB".
std::string memory_text(std::uint64_t bytes);

// ---- the marker: "1" and a line feed; every failure ignored.
void write_marker(const std::filesystem::path& path);

// ---- curves
float ease_out_late(float x);
float ease_out_quint(float x);
// 0 at 0, 1 at one half, 0 again at 1, easing in and out on each half (quadratic).
float ease_there_and_back(float x);
// The opacity of a placeholder block at eased progress p: 1, half at p = 1.
float fade_half(float p);

// ---- the logo flight between the welcome's mark and the header's
struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};
struct FlightFrame {
  Box mark;
  Box wordmark;
};
// Mark and wordmark at progress t; none while the mark's start or the wordmark's end is unmeasured.
std::optional<FlightFrame> flight_at(const Box& mark_from, const Box& word_from, const Box& mark_to,
                                     const Box& word_to, float t);

// ---- the welcome's dot intro
struct IntroFrame {
  float assembly = 0;         // A
  float dissolve = 0;         // B
  float overlay_opacity = 0;  // of the crisp mark
  float mark_scale = 0;       // of its 180 px
};
IntroFrame intro_frame(float t);

struct MarkPoint {
  float x = 0, y = 0;
  bool white = false;
};
// The points sampled from the mark drawn at 500 px square (RGBA8, straight alpha).
std::vector<MarkPoint> sample_mark_points(const std::vector<std::uint8_t>& rgba, int size);
// One dot of the burst in canvas units (its centre and radius already scaled), or none when it is
// not drawn (odd index, transparent, or the burst is over).
struct DotPaint {
  float cx = 0, cy = 0, radius = 0, alpha = 0;
  bool white = false;
};
std::optional<DotPaint> burst_dot(std::size_t index, const MarkPoint& p, float assembly, float dissolve, float scale);

// ---- the pairing QR code: one byte a module (1 dark), row after row.
struct PairingQr {
  std::vector<std::uint8_t> modules;
  std::uint32_t width = 0;
  bool operator==(const PairingQr&) const = default;
};
struct QrSquare {
  float x = 0, y = 0, side = 0;
};
// The dark modules' squares in a square of `side` px (0.3 px of overlap against hairlines).
std::vector<QrSquare> qr_squares(const PairingQr& qr, float side);

}  // namespace onboarding
