#pragma once
// Forge bodies (markdown mixed with raw HTML) turned into the small, regular markdown that the
// renderer reads: markdown -> HTML (md4c) -> document tree (gumbo) -> markdown blocks. Pure and
// thread-safe; nothing survives a call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forge_markdown {

enum class Scheme { None, Light, Dark };

struct Options {
  // Put in front of relative image paths (the caller ends it where a path may follow).
  std::optional<std::string> base;
  // Which variant of a `picture` to take; None renders its children.
  Scheme scheme = Scheme::None;
};

std::string to_markdown(std::string_view text, const Options& options = {});

// The renderer's entry: `asset_prefix` as the base, `scheme` "dark" or "light" (anything else: none).
std::string normalize(std::string_view text, std::optional<std::string> asset_prefix = std::nullopt,
                      std::optional<std::string> scheme = std::nullopt);

// Pieces of the walk, exposed because their rules are worth testing on their own.
std::string escape_text(std::string_view s);
std::string collapse_whitespace(std::string_view s);
std::string tidy_breaks(std::string_view s);
std::string code_fence(std::string_view info, std::string_view code);
std::string wrap_marker(std::string_view inner, std::string_view marker);
std::string table_row_line(const std::vector<std::string>& cells);
std::string image_markdown(const std::optional<std::string>& base, std::string_view src, std::string_view alt);
// Whether an href taken from a body may become a link: relative, http, https, mailto and the
// program's own wiki:, doc: and issue: targets. Anything else (javascript:, file:, custom
// handlers) renders as its label.
bool is_safe_link(std::string_view href);

// The name under which a code block is sent to the hub for colouring ("snippet.{lang}"), or none
// for no language, plain text, diagrams and details.
std::optional<std::string> code_file_name(std::optional<std::string_view> info);
// A details block's text: first line trimmed as the summary, everything after the first line feed
// as the body.
std::pair<std::string, std::string> split_summary(std::string_view text);

// The GFM tag filter over HTML: "<" of title, textarea, style, xmp, iframe, noembed, noframes,
// script and plaintext tags becomes "&lt;".
std::string tag_filter(std::string_view html);

}  // namespace forge_markdown
