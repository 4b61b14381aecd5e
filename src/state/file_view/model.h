#pragma once
// The logic of a pane's file view without drawing: the hub's coloured lines prepared for drawing
// (whitespace markers, joined runs, the longest line), the path shown relative to the space, the
// agent writing the file, the workbench's signature of the agents behind the shown files, and
// the texts of files that are not shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/diff.h"
#include "api/records/tab.h"
#include "state/documents/written_files.h"

namespace file_view {

inline constexpr std::uint32_t kDefaultForeground = 0x888888;

// The path relative to `root` when it lies strictly inside it (separators and trailing slashes
// normalised; a Windows-style path stays Windows-style), else none.
std::optional<std::string> relative_path(std::string_view path, const std::optional<std::string>& root);

// Blanks become visible: a space "·", a tab "→" and three spaces, in `marker`; other text keeps
// its token's colour.
std::vector<api::DiffToken> mark_whitespace(const std::vector<api::DiffToken>& tokens, const std::string& marker);

// The theme's faintest text colour as "#rrggbb" (the palette is built first when needed).
std::string whitespace_color();

struct PreparedLines {
  std::vector<highlight::HighlightedText> lines;
  std::size_t longest = 0;  // index of the first line with the most characters
  std::uint32_t foreground = kDefaultForeground;
};
// `marker`: the whitespace marker colour while the preference is on.
PreparedLines prepare_lines(const api::FilePreview& preview, const std::optional<std::string>& marker);

// Whether two previews show the same thing (the shown file is kept, and its scroll position).
bool same_preview(const api::FilePreview& a, const api::FilePreview& b);

// "File too large to preview (3.5 MB)".
std::string too_large_text(double size);

// The agent writing a file, as the workbench reports it.
struct FileWriter {
  std::string tool;
  std::string name;
  std::string detail;  // only compared
  bool operator==(const FileWriter&) const = default;
};
// The first conversation whose `writing` holds the path exactly.
std::optional<FileWriter> writer_for(const std::string& path, const std::vector<api::ConversationSummary>& conversations);

// The signature of the agents that wrote or write the files shown in the active tab; a change
// has every file view fetch its preview again.
std::string agent_signature(const api::TabSummary* active, const std::vector<api::ConversationSummary>& conversations);

}  // namespace file_view
