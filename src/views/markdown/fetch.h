#pragma once
// The block fetch cache of rendered markdown: code coloured by the hub and diagrams drawn by the
// hub are looked up by key; a miss is marked pending and fetched on the background executor, and
// the window that drew the block redraws when the outcome is stored. A render never waits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/diagram.h"
#include "api/records/diff.h"
#include "result.h"

namespace gui {
class App;
class Window;
struct RenderImage;
}  // namespace gui
namespace api {
class ApiClient;
}

namespace forge_text {

// SipHash-1-3 with a zero key over each text's bytes followed by one 0xFF byte.
std::uint64_t text_hash(std::initializer_list<std::string_view> texts);

// A diagram as the hub drew it, with its picture rendered off the main thread at the size it is
// shown (none when the SVG could not be rendered: the box is drawn empty).
struct DrawnDiagram {
  api::RenderedDiagram diagram;
  std::shared_ptr<const gui::RenderImage> image;
};

// A fetched picture: its encoded bytes, decoded through the image cache (with its byte budget).
struct FetchedImage {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

using FetchedBlock = std::variant<std::shared_ptr<const api::HighlightedCode>, std::shared_ptr<const DrawnDiagram>,
                                  std::shared_ptr<const FetchedImage>>;

struct FetchState {
  enum class Kind { Pending, Ready, Failed };
  Kind kind = Kind::Pending;
  FetchedBlock block;
  std::string message;
  std::chrono::steady_clock::time_point failed_at;
};

// A failed entry is asked for again this long after its failure.
inline constexpr std::chrono::seconds kRetryAfter{15};

// What a renderer does with a key: the state to draw, and whether it must start the fetch (a
// missing key, or one that failed 15 seconds ago or more, is stored as pending first).
struct Consulted {
  std::optional<FetchState> state;
  bool start = false;
};
Consulted consult(const std::string& key, std::chrono::steady_clock::time_point now);
void store(const std::string& key, FetchState state);
// Tests: forget everything.
void clear_fetch_cache();

// Runs `fetch` on the background executor, stores its outcome under `key` and redraws the window
// (when it is still there).
void fetch_in_background(std::string key, std::function<corvex::Result<FetchedBlock>()> fetch, gui::Window& window,
                         gui::App& cx);

// The process-wide hub client that code colouring and diagrams use; empty until a view that knows
// the hub sets it.
void set_diagram_client(std::shared_ptr<const api::ApiClient> client);
std::shared_ptr<const api::ApiClient> diagram_client();

}  // namespace forge_text

namespace forge_text {

// What an image address of rendered markdown names: a file beside a pane (the preview's
// "corvex-asset:{pane}/{stamp}/{path}") or a web address; anything else is unsupported.
struct ImageAddress {
  enum class Kind { Asset, Web, Unsupported } kind = Kind::Unsupported;
  std::string pane, path;  // Asset: the pane and the decoded relative path
};
ImageAddress classify_image(std::string_view url);

// A web image's bytes: GET with the program's user agent, at most `limit` bytes of body (the
// transfer stops there) and `overall` for the whole exchange. A status other than 2xx fails.
corvex::Result<std::string> fetch_web_image(const std::string& url, std::size_t limit,
                                            std::chrono::milliseconds overall = std::chrono::seconds(20));

}  // namespace forge_text
