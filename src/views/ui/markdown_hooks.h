#pragma once
// What the markdown renderer asks of the program: fenced code blocks as diagrams, collapsible
// blocks or hub-coloured code; links of rendered text handed to their editor; and the action
// that opens the download page.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/action.h"
#include "gui/channel.h"

namespace gui {
class App;
}

namespace markdown {

struct BlockInput {
  bool code_block = false;
  std::optional<std::string> info;  // after the opening fence; none for an indented block
  std::string literal;
};

struct DetailsToggle {
  bool open = false;
};

struct CustomBlock {
  std::string kind;                        // "mermaid", "details" or "code"
  std::optional<std::string> language;     // "code" only
  std::shared_ptr<DetailsToggle> toggle;   // "details" only
  std::string content;
  std::optional<std::string> copy;
};

// None: the renderer draws the block itself.
std::optional<CustomBlock> code_block_hook(const BlockInput& block);

// A link handler that passes each activated destination to the editor's link channel.
std::function<void(std::string_view)> link_hook(gui::Sender<std::string> sender);
// What the editor's link task makes of a destination: "wiki:" links get their spaces back.
std::string link_event_text(std::string text);

}  // namespace markdown

namespace corvex {
GUI_ACTION(corvex, OpenReleases);
}

namespace releases {

// The product website (configuration); the download page is "/download" under it.
void set_site(std::string https_base);
std::optional<std::string> download_url();
// Registers the handler of `corvex::OpenReleases`: it opens the download page in the browser.
void register_open_releases(gui::App& app);

}  // namespace releases
