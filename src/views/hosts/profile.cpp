/*
 * Keeps the pictures and looks that hosts are drawn with. A refresh fetches this computer's
 * profile on the background executor, stores it back in the app's own task and redraws the
 * windows. Looks are built on each draw from the stored profile or the host record, while decoded
 * pictures come from one map per thread, shared by stored icon texts and the profile's image.
 */
#include "views/hosts/profile.h"

#include <span>
#include <unordered_map>

#include "gui/image/image_decoder.h"
#include "hosts/host_icons.h"
#include "hosts/registry.h"
#include "hosts/registry_hub.h"
#include "theme/palette.h"

namespace corvex::remote {

namespace {

// Being thread-local, the map needs no lock, but a picture decoded on one thread is not found from
// another. Nothing here removes entries: a changed icon is a new key beside the old one.
std::unordered_map<std::string, std::shared_ptr<const gui::RenderImage>>& image_map() {
  thread_local std::unordered_map<std::string, std::shared_ptr<const gui::RenderImage>> map;
  return map;
}

thread_local std::size_t decodes = 0;

// A picture that does not decode is remembered as none, so that it is not tried on every draw.
std::shared_ptr<const gui::RenderImage> decode(const std::string& bytes) {
  // Counts attempts, failed ones included; a hit in the map leaves it as it was.
  ++decodes;
  auto span = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  auto image = gui::decode_image(span);
  if (!image) return nullptr;
  return *image;
}

}  // namespace

namespace host_profile {

void refresh(gui::App& cx) {
  auto task = cx.background_spawn([] { return fetch(registry::get()); });
  cx.spawn([task = std::move(task)](gui::AsyncApp cx) mutable -> gui::Task<void> {
      std::optional<HostProfile> profile = co_await task;
      gui::App* app = cx.app();
      // Without a fetched profile nothing is stored or redrawn.
      if (!app || !profile) co_return;
      store(std::move(*profile));
      theme::refresh_windows(*app);
    }).detach();
}

std::shared_ptr<const gui::RenderImage> icon_image(const std::string& text) {
  auto& map = image_map();
  if (auto it = map.find(text); it != map.end()) return it->second;
  auto bytes = registry::icon_from_text(text);
  auto image = bytes ? decode(bytes->bytes) : nullptr;
  // A null image is stored as well, so a text that cannot be read is parsed only once.
  map.emplace(text, image);
  return image;
}

std::size_t decodes_for_tests() { return decodes; }

}  // namespace host_profile

namespace registry {

HostLook host_icon(const Host& host) {
  HostLook look;
  look.label = host_profile::display_label(host);
  // The local host's look comes from the profile alone; until one is stored it has just its label.
  if (host.id == "local") {
    if (auto profile = host_profile::current()) {
      look.appearance = profile->appearance;
      if (profile->image) {
        // The profile's image is kept under its bytes so that it is decoded once too.
        std::string key = "profile:" + profile->image->format + ":" + profile->image->bytes;
        auto& map = image_map();
        if (auto it = map.find(key); it != map.end()) look.picture = it->second;
        else look.picture = map.emplace(key, decode(profile->image->bytes)).first->second;
      }
    }
    return look;
  }
  look.appearance = host.appearance;
  if (host.icon) look.picture = host_profile::icon_image(*host.icon);
  return look;
}

}  // namespace registry

}  // namespace corvex::remote
