#pragma once
// Hub pages (dashboards, a conversation's pages) made safe to open in the browser: a page must
// carry its own content policy; it is wrapped in a fixed outer document that locks it into a
// sandboxed frame with no network access, and written to a fresh file in a private folder of
// this run. Plain logic, no drawing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace dashboards {

inline constexpr std::string_view kPolicyMarker = "<meta http-equiv=\"content-security-policy\"";
inline constexpr std::string_view kNoPolicy = "This page came without its safety policy, so corvex did not open it.";

// `"`, `&`, `'`, `<` and `>` as entities; everything else copied.
std::string escape_html(std::string_view text);
// Whether the page's first 4096 bytes carry the policy tag (ASCII case ignored).
bool has_policy(std::string_view page);
// The byte offset in the (decoded) page where the guard script goes: after a leading byte-order
// mark, blanks, a doctype and a policy tag that directly follows it.
std::size_t insertion_point(std::string_view page);
// The outer document holding `page` (already decoded) in its sandboxed frame.
std::string wrap(std::string_view title, std::string_view page);
// The file-name stem of a title: letters, digits, "-" and "_" kept, blanks and dots as one "-",
// at most about 60 bytes; "dashboard" when nothing is left.
std::string slug(std::string_view title);

// The whole road from the hub's bytes to a file: checks, wraps and writes; returns the path.
corvex::Result<std::string> write_sandboxed_page(std::string_view title, std::string_view page);

// "Updated just now", "Updated 5m ago", "Updated Mar 3".
std::string updated_label(std::int64_t updated_at_ms, std::int64_t now_ms);

}  // namespace dashboards
