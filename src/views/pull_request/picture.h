#pragma once
// The download of a person's picture from the forge, shared by every page that shows authors.
#include <memory>
#include <string>

namespace gui {
struct RenderImage;
}

namespace pull_request {

// A picture of a person: the image as the framework draws it; none while fetched or when it failed.
using Picture = std::shared_ptr<const gui::RenderImage>;

// GET of the address itself (web addresses only), 10 s, the forge's image types; a body over
// 1 MiB is refused, not cut. Blocks: run it on the background executor.
Picture download_picture(const std::string& url);

}  // namespace pull_request
