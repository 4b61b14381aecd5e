/*
 * Serves embedded files by path and hands the fonts to the text system. A lookup in
 * EmbeddedAssets::load goes through find, which tries the two drawings cut from the brand mark,
 * then the glyph catalogue, then two fixed path lists backed by the compiled-in data; a path found
 * in none of them goes to the fallback source. The spans find returns for embedded files view
 * storage owned elsewhere, so load and register_fonts copy them into shared vectors before passing
 * them on. The copies made by load are kept in a map guarded by a mutex.
 */
#include "assets/assets.h"

#include <array>
#include <map>
#include <mutex>

#include "assets_data.h"
#include "state/icon_catalogue.h"

namespace assets {

namespace {

// The embedded table in its lookup and listing order.
constexpr std::array<std::string_view, 136> kTable = {
    "icons/file-types/bash.svg",
    "icons/file-types/c.svg",
    "icons/file-types/cpp.svg",
    "icons/file-types/css.svg",
    "icons/file-types/database.svg",
    "icons/file-types/default.svg",
    "icons/file-types/font.svg",
    "icons/file-types/git.svg",
    "icons/file-types/go.svg",
    "icons/file-types/html.svg",
    "icons/file-types/image.svg",
    "icons/file-types/javascript.svg",
    "icons/file-types/json.svg",
    "icons/file-types/markdown.svg",
    "icons/file-types/mcp.svg",
    "icons/file-types/python.svg",
    "icons/file-types/ruby.svg",
    "icons/file-types/rust.svg",
    "icons/file-types/swift.svg",
    "icons/file-types/table.svg",
    "icons/file-types/text.svg",
    "icons/file-types/typescript.svg",
    "icons/file-types/zip.svg",
    "icons/archive.svg",
    "icons/bell.svg",
    "icons/info.svg",
    "icons/mark.svg",
    "icons/keyboard.svg",
    "icons/user.svg",
    "icons/volume.svg",
    "icons/volume-off.svg",
    "icons/text.svg",
    "icons/repo.svg",
    "icons/clock.svg",
    "icons/history.svg",
    "icons/comment.svg",
    "icons/commit.svg",
    "icons/arrow-down.svg",
    "icons/arrow-up.svg",
    "icons/brain.svg",
    "icons/branch.svg",
    "icons/board.svg",
    "icons/canvas.svg",
    "icons/lock.svg",
    "icons/caret.svg",
    "icons/check.svg",
    "icons/check-passed.svg",
    "icons/check-failed.svg",
    "icons/check-running.svg",
    "icons/check-skipped.svg",
    "icons/chevron.svg",
    "icons/chevron-left.svg",
    "icons/chevron-down.svg",
    "icons/close.svg",
    "icons/container.svg",
    "icons/copy.svg",
    "icons/dashboard.svg",
    "icons/document.svg",
    "icons/filter.svg",
    "icons/download.svg",
    "icons/fit.svg",
    "icons/minus.svg",
    "icons/more.svg",
    "icons/expand.svg",
    "icons/hand.svg",
    "icons/cursor.svg",
    "icons/folder.svg",
    "icons/gauge.svg",
    "icons/graph.svg",
    "icons/home.svg",
    "icons/host.svg",
    "icons/image.svg",
    "icons/link.svg",
    "icons/list.svg",
    "icons/general.svg",
    "icons/sidebar.svg",
    "icons/sidebar-right.svg",
    "icons/image-plus.svg",
    "icons/move.svg",
    "icons/open.svg",
    "icons/paperclip.svg",
    "icons/pencil.svg",
    "icons/play.svg",
    "icons/resize.svg",
    "icons/plus.svg",
    "icons/pull-request.svg",
    "icons/restart.svg",
    "icons/search.svg",
    "icons/settings.svg",
    "icons/sliders.svg",
    "icons/space.svg",
    "icons/split-down.svg",
    "icons/split-right.svg",
    "icons/issues.svg",
    "icons/pipeline.svg",
    "icons/empty-ring.svg",
    "icons/issue-backlog.svg",
    "icons/issue-todo.svg",
    "icons/issue-in-progress.svg",
    "icons/issue-in-review.svg",
    "icons/issue-done.svg",
    "icons/issue-canceled.svg",
    "icons/priority-none.svg",
    "icons/priority-low.svg",
    "icons/priority-medium.svg",
    "icons/priority-high.svg",
    "icons/priority-urgent.svg",
    "icons/status-blocked.svg",
    "icons/status-done.svg",
    "icons/status-waiting.svg",
    "icons/status-queued.svg",
    "icons/status-background.svg",
    "icons/status-idle.svg",
    "icons/status-working.svg",
    "icons/stop.svg",
    "icons/heavy-arc.svg",
    "icons/tab-close.svg",
    "icons/bot.svg",
    "icons/build.svg",
    "icons/library.svg",
    "icons/sparkles.svg",
    "icons/terminal.svg",
    "icons/trash.svg",
    "logos/antigravity.svg",
    "logos/claude.svg",
    "logos/codex.svg",
    "logos/copilot.svg",
    "logos/cursor.svg",
    "logos/gemini.svg",
    "logos/github.svg",
    "logos/gitlab.svg",
    "logos/grok.svg",
    "logos/kilo.svg",
    "logos/kimi.svg",
    "logos/opencode.svg",
    "logos/qwen.svg",
};

// Paths find answers but table_paths and EmbeddedAssets::list leave out.
constexpr std::array<std::string_view, 3> kBrandFiles = {"brand/mark.svg", "brand/wordmark.svg", "brand/logo-mark.svg"};

// A path without data gives an empty view rather than an error; split_mark turns that into no
// parts.
std::string_view embedded_text(std::string_view path) {
  const assets_data::File* f = assets_data::find(path);
  return f ? f->text() : std::string_view();
}

// Cut on first use and kept in a function static, whose initialisation is thread-safe. find hands
// out spans into these strings, so they must stay unchanged for the life of the process.
const std::optional<MarkParts>& derived_mark() {
  static const std::optional<MarkParts> parts = split_mark(embedded_text("brand/mark.svg"));
  return parts;
}

// Only a view: the text's storage must outlive the span, so never pass it a temporary string.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Works by plain text search, not an XML parser: the path and rect elements must be self-closing,
// and the opening svg tag must hold no '>' inside an attribute value, since the first one found
// ends it.
std::optional<MarkParts> split_mark(std::string_view mark) {
  std::size_t head_at = mark.find("<svg");
  if (head_at == std::string_view::npos) return std::nullopt;
  std::size_t head_end = mark.find('>', head_at);
  if (head_end == std::string_view::npos) return std::nullopt;
  // The + 1 takes in the '>' itself: a tag starting at 0 with its '>' at 40 is 41 characters.
  std::string_view head = mark.substr(head_at, head_end + 1 - head_at);

  // Only the first path element goes into the outline; later ones are dropped.
  std::size_t path_at = mark.find("<path");
  if (path_at == std::string_view::npos) return std::nullopt;
  std::size_t path_end = mark.find("/>", path_at);
  if (path_end == std::string_view::npos) return std::nullopt;
  std::string_view shape = mark.substr(path_at, path_end + 2 - path_at);

  std::string face;
  for (std::size_t from = 0;;) {
    // Collects the rects in document order. One starting at 50 with its closing slash at 80 gives
    // 32 characters, 50 to 81, and the next search starts at 82. An unclosed rect ends the loop
    // but keeps those already collected.
    std::size_t rect_at = mark.find("<rect", from);
    if (rect_at == std::string_view::npos) break;
    std::size_t rect_end = mark.find("/>", rect_at);
    if (rect_end == std::string_view::npos) break;
    face.append(mark.substr(rect_at, rect_end + 2 - rect_at));
    from = rect_end + 2;
  }
  if (face.empty()) return std::nullopt;

  // Both documents repeat the original opening tag, so they share its size and coordinates and
  // line up when drawn over each other.
  MarkParts parts;
  parts.shape = std::string(head) + std::string(shape) + "</svg>";
  parts.face = std::string(head) + face + "</svg>";
  return parts;
}

std::string glyph_document(std::string_view inner) { return icon_catalog::glyph_document(inner); }

// The result views the catalogue's entry and is no copy; an unknown name gives nullopt.
std::optional<std::string_view> glyph(std::string_view name) {
  const auto& table = icon_catalog::glyph_documents();
  auto it = table.find(std::string(name));
  if (it == table.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<std::span<const std::uint8_t>> find(std::string_view path) {
  // Without a usable mark these two paths are not special and fall through to the lookups below.
  if (const auto& mark = derived_mark()) {
    if (path == "brand/mark-shape.svg") return bytes_of(mark->shape);
    if (path == "brand/mark-face.svg") return bytes_of(mark->face);
  }
  if (auto doc = icon_catalog::glyph_asset(path)) return bytes_of(*doc);
  // The list decides whether a path exists, the data only what it holds: a listed path lacking
  // data yields an empty span, not nullopt.
  for (std::string_view entry : kTable)
    if (entry == path) return bytes_of(embedded_text(path));
  for (std::string_view entry : kBrandFiles)
    if (entry == path) return bytes_of(embedded_text(path));
  return std::nullopt;
}

std::span<const std::string_view> table_paths() { return kTable; }

std::vector<std::span<const std::uint8_t>> interface_fonts() {
  std::vector<std::span<const std::uint8_t>> fonts;
  // A font absent from the embedded data is skipped, so the result can be shorter than this list,
  // or empty.
  for (std::string_view path : {"fonts/Inter-Regular.otf", "fonts/Inter-Medium.otf", "fonts/Inter-SemiBold.otf"})
    if (const assets_data::File* f = assets_data::find(path)) fonts.push_back(f->bytes);
  return fonts;
}

std::vector<std::span<const std::uint8_t>> code_fonts() {
  std::vector<std::span<const std::uint8_t>> fonts;
  for (std::string_view path : {"fonts/JetBrainsMono-Regular.ttf", "fonts/JetBrainsMono-Bold.ttf"})
    if (const assets_data::File* f = assets_data::find(path)) fonts.push_back(f->bytes);
  return fonts;
}

// Stops at the first failure: if the interface fonts are refused, the code fonts are not
// registered.
gui::Result<void> register_fonts(gui::TextSystem& text) {
  auto copies = [](const std::vector<std::span<const std::uint8_t>>& spans) {
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> out;
    for (auto font : spans) out.push_back(std::make_shared<const std::vector<std::uint8_t>>(font.begin(), font.end()));
    return out;
  };
  if (auto added = text.add_fonts(copies(interface_fonts())); !added) return added;
  return text.add_fonts_as(copies(code_fonts()), kCodeFontFamily);
}

// The lock covers both the lookup and the insertion, so simultaneous first loads of one path make
// one copy and share it. Entries are not evicted here. Fallback results are not cached, and an
// empty path never reaches the fallback.
std::optional<gui::Bytes> EmbeddedAssets::load(std::string_view path) const {
  if (auto bytes = find(path)) {
    std::lock_guard guard(lock_);
    // The map's transparent comparator allows a search by string_view; a key string is built only
    // on insertion.
    auto it = shared_.find(path);
    if (it == shared_.end())
      it = shared_.emplace(std::string(path), std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->end())).first;
    return it->second;
  }
  if (path.empty() || !fallback_) return std::nullopt;
  return fallback_->load(path);
}

std::vector<std::string> EmbeddedAssets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  // substr clamps to the entry's length, so a prefix longer than the entry just fails to match,
  // and an empty prefix matches every entry. With "logos/" the first 6 characters are compared.
  for (std::string_view entry : kTable)
    if (entry.substr(0, prefix.size()) == prefix) out.emplace_back(entry);
  if (fallback_) {
    // Appended as given: a path known to both sources appears twice.
    auto more = fallback_->list(prefix);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace assets
