#pragma once
// The program's markdown renderer: forge bodies are converted first (cached), the markdown is
// parsed into rows (markdown_doc), and each row is drawn with the palette's text styles; fenced
// blocks named "mermaid" and "details" and every other code block have renderers of their own.
// Code colouring and diagrams come from the hub through the block fetch cache; a render never
// waits. Small entry points so that any view (chat messages, issues, documents) can use them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/element.h"

namespace gui {
class App;
class Window;
}  // namespace gui
namespace markdown_doc {
struct Block;
}

namespace forge_text {

// Receives the target of a clicked link. Without one, http, https and mailto links open in the
// browser through the platform's opener; other targets do nothing.
using LinkHandler = std::function<void(const std::string& target, gui::Window&, gui::App&)>;

// The whole text as one column (content height): chat messages, comments, details bodies.
gui::AnyElement render_markdown(gui::Window& window, gui::App& cx, std::string id, std::string_view text, bool raw,
                                LinkHandler on_link = {});

// Long documents: the rows in a virtual list that fills its parent's height and scrolls; only the
// rows in view are built. The list keeps its scroll position under `id`.
gui::AnyElement render_markdown_list(gui::Window& window, gui::App& cx, std::string id, std::string_view text,
                                     bool raw, LinkHandler on_link = {});
// The same, for a text that the caller keeps and hands over again each frame: drawn again, the
// same object costs nothing of its length (a long document's frame does not grow with it).
gui::AnyElement render_markdown_list(gui::Window& window, gui::App& cx, std::string id, std::shared_ptr<const std::string> text,
                                     bool raw, LinkHandler on_link = {});

// A markdown file of a pane: front matter as a table, forge HTML converted, relative images
// addressed through the pane's file assets.
gui::AnyElement markdown_preview(gui::Window& window, gui::App& cx, std::string id, std::string_view text,
                                 const std::string& pane, std::uint64_t stamp);

// The markdown a text renders as: raw as it is, else converted once per program run.
std::shared_ptr<const std::string> markdown_for(std::string_view text, bool raw);
// The preview's conversion of a file (front matter and asset prefix), cached by text, pane,
// stamp and scheme.
std::shared_ptr<const std::string> preview_markdown(std::string_view text, const std::string& pane, std::uint64_t stamp,
                                                    bool dark);

// Details blocks: the process-wide set of open blocks.
std::uint64_t details_key(std::string_view block_text);
bool details_open(std::uint64_t key);
void toggle_details(std::uint64_t key);
// A details summary without its marks and link targets, words joined by one space.
std::string plain_summary(std::string_view summary);

// The diagram palette sent with every diagram: theme colours and font stacks.
std::string diagram_palette_text();

// How many conversions the cache holds (tests).
std::size_t conversion_cache_size();

}  // namespace forge_text
