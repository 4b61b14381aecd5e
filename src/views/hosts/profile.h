#pragma once
// The main-thread side of host profiles: refreshing this computer's profile from its hub, the
// decoded host icons shared by every drawing, and the look of a host (its picture, label and
// appearance) as the hosts page, the host switcher and the sidebar draw it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "api/records/icon.h"
#include "gui/app.h"
#include "gui/scene.h"
#include "remote/host.h"

namespace corvex::remote {

namespace host_profile {
// Starts a background sync with the local hub; a profile that arrives is stored and every window
// redraws. A failed fetch keeps the profile cached before.
void refresh(gui::App& cx);
// The image of a stored icon text, decoded once per text; none when it does not decode.
std::shared_ptr<const gui::RenderImage> icon_image(const std::string& text);
// How many pictures this thread has tried to decode.
std::size_t decodes_for_tests();
}  // namespace host_profile

namespace registry {
// What a host is drawn with. Without appearance and picture the host kind's own picture shows.
struct HostLook {
  std::optional<::api::IconAppearance> appearance;
  std::string label;
  std::shared_ptr<const gui::RenderImage> picture;
};
HostLook host_icon(const Host& host);
}  // namespace registry

}  // namespace corvex::remote
