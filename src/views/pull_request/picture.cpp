#include "views/pull_request/picture.h"

#include <chrono>
#include <cstdint>
#include <span>

#include "gui/image/image_decoder.h"
#include "gui/scene.h"
#include "remote/http_client.h"
#include "state/pull_request/page.h"

namespace pull_request {

Picture download_picture(const std::string& url) {
  using namespace std::chrono_literals;
  // Only web addresses: a picture address comes from the hub and must not reach local files.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return nullptr;
  corvex::remote::HttpRequest req{"GET", url, {}, std::nullopt, 10'000ms};
  std::string body;
  std::uint16_t status = 0;
  bool is_image = false, late = false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  corvex::remote::HttpStreamCallbacks cb;
  cb.on_head = [&](std::uint16_t s, const std::string& type) { status = s, is_image = picture_format(type).has_value(); };
  // Reading stops one byte past the limit, at the deadline, or at once on a refused answer, so
  // an endless or huge body costs no more than the limit.
  cb.stop = [&] {
    if (status < 200 || status >= 300 || !is_image || body.size() > kMaxPictureBytes) return true;
    return late = std::chrono::steady_clock::now() > deadline;
  };
  cb.sink = [&](std::string_view piece) { body.append(piece.substr(0, kMaxPictureBytes + 1 - body.size())); };
  auto answer = corvex::remote::http_stream_exchange(req, 10s, 10s, std::move(cb));
  if (!answer.ok() || *answer < 200 || *answer >= 300 || !is_image || late || body.size() > kMaxPictureBytes) return nullptr;
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  auto image = gui::decode_image(bytes);
  return image ? *image : nullptr;
}

}  // namespace pull_request
