#pragma once
// The tray icon of a primary instance: a StatusNotifierItem with a dbusmenu menu on the session
// bus, served on a thread of its own. Its click and menu only send into the instance channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "state/app/instance.h"
#include "result.h"

namespace tray {

class Service;
// The tray runs for as long as a handle exists.
using TrayHandle = std::shared_ptr<Service>;

// Starts the tray service, or prints "no tray icon: {error}" on standard error and gives none.
std::optional<TrayHandle> start(instance::InstanceSender sender);
// The same without the message; the error is the service's own text.
corvex::Result<TrayHandle> start_service(instance::InstanceSender sender);
// `start` off the main thread: the bus calls wait for the desktop's watcher (up to the bus's
// timeout when it hangs), which must not hold the window back. `started` runs on the main thread
// with the handle, or with none after the "no tray icon" line.
void start_in_background(gui::App& app, instance::InstanceSender sender,
                         std::function<void(gui::App&, std::optional<TrayHandle>)> started);

// The sizes of the icon's images, in the order they are offered.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};
// The mark at `size` pixels square: four bytes a pixel, alpha, red, green, blue, rows from the
// top, straight colour. Fully transparent when the source cannot be drawn.
std::vector<std::uint8_t> icon_image(int size);
std::vector<std::uint8_t> icon_image(std::string_view svg, int size);

// The menu entries' ids and labels; a separator has no label.
struct MenuEntry {
  std::int32_t id;
  std::string label;  // empty for the separator
};
const std::vector<MenuEntry>& menu();
// What choosing an entry or clicking the icon sends.
void activate(const instance::InstanceSender& sender);
void menu_event(const instance::InstanceSender& sender, std::int32_t id);

// The compiled-in icon source (the product mark).
std::string_view icon_source();

}  // namespace tray
