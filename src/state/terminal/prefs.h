#pragma once
// The terminal's font size preference file, "{app id}.terminal.json": {"font_points": n}.
#include <filesystem>

namespace terminal_prefs {

inline constexpr float kDefaultPoints = 11, kMinPoints = 6, kMaxPoints = 36;

std::filesystem::path path();
// The stored size; 11 when the file is missing, broken or out of range.
float load();
// Failures are dropped: the size still applies to the open view.
void save(float points);
// Zoom steps: in and out from the rounded size within the limits, reset to 11.
enum class Step { In, Out, Reset };
float stepped(float points, Step step);

}  // namespace terminal_prefs
