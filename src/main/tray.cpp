/*
 * Puts an icon with a small menu in the desktop's tray over the D-Bus session bus and turns clicks
 * into instance messages. start_in_background runs start off the caller's thread; start_service
 * then makes a Service, which exports the item and the menu, registers with the watcher and starts
 * the event loop. From then on the bus handlers run on that loop's thread and reach the rest of
 * the program through the sender. The handle passed to the callback owns the Service, and its
 * destruction ends the loop and takes the objects off the bus.
 */
#include "main/tray.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <sdbus-c++/sdbus-c++.h>

#include "gui/image/image_decoder.h"

namespace tray {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr std::string_view kIconSource =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="125" height="125" viewBox="0 0 125 125">
  <path d="M62.5 6L111 34v57L62.5 119 14 91V34z" fill="#5b6cff"/>
  <rect x="42" y="50" width="12" height="24" rx="6" fill="#ffffff"/><rect x="71" y="50" width="12" height="24" rx="6" fill="#ffffff"/>
</svg>
)";

// The host sends these ids back in menu events. They start at 1 because menu_layout gives 0 to the
// root.
constexpr std::int32_t kOpenId = 1;
constexpr std::int32_t kSeparatorId = 2;
constexpr std::int32_t kQuitId = 3;

using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using Props = std::map<std::string, sdbus::Variant>;
using Layout = sdbus::Struct<std::int32_t, Props, std::vector<sdbus::Variant>>;

// Draws the icon anew at each read of IconPixmap, one square image per entry of kIconSizes.
std::vector<Pixmap> pixmaps() {
  std::vector<Pixmap> out;
  for (int size : kIconSizes) out.emplace_back(size, size, icon_image(size));
  return out;
}

// An empty label is what marks a separator: it gets a type and no label, so GetProperty finds no
// "label" for id 2.
Props entry_props(const MenuEntry& e) {
  Props p;
  if (e.label.empty()) {
    p["type"] = sdbus::Variant(std::string("separator"));
  } else {
    p["label"] = sdbus::Variant(e.label);
    p["enabled"] = sdbus::Variant(true);
    p["visible"] = sdbus::Variant(true);
  }
  return p;
}

// The tree has one level: root 0 holds entries 1, 2 and 3, each with an empty child list. Children
// are wrapped in variants because a D-Bus signature cannot contain itself.
Layout menu_layout() {
  std::vector<sdbus::Variant> children;
  for (const auto& e : menu()) children.emplace_back(Layout(e.id, entry_props(e), std::vector<sdbus::Variant>{}));
  Props root;
  root["children-display"] = sdbus::Variant(std::string("submenu"));
  return Layout(0, std::move(root), std::move(children));
}

}  // namespace

std::string_view icon_source() { return kIconSource; }

// Built once, on the first call, so the reference stays good while the event loop's thread reads
// it. The order here is the order in the menu.
const std::vector<MenuEntry>& menu() {
  static const std::vector<MenuEntry> entries = {{kOpenId, "Open corvex"}, {kSeparatorId, ""}, {kQuitId, "Quit"}};
  return entries;
}

void activate(const instance::InstanceSender& sender) { (void)sender.send(instance::Show{}); }

// Ids other than Open and Quit, the separator's among them, send nothing.
void menu_event(const instance::InstanceSender& sender, std::int32_t id) {
  if (id == kOpenId) (void)sender.send(instance::Show{});
  if (id == kQuitId) (void)sender.send(instance::Quit{});
}

// Gives size × size pixels of four bytes in the order the tray protocol wants: alpha, red, green,
// blue. An SVG that cannot be drawn gives a fully transparent image of the same length, so the
// width and height sent with it still match the data.
std::vector<std::uint8_t> icon_image(std::string_view svg, int size) {
  // Zero or a negative size becomes 1; cast to size_t, a negative one would turn into a huge
  // allocation.
  if (size < 1) size = 1;
  const auto n = static_cast<std::size_t>(size);
  std::vector<std::uint8_t> argb(n * n * 4, 0);
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  auto image = gui::render_svg(bytes, {size, size});
  // The length check also keeps the loop's indexes inside the drawn image.
  if (!image || (*image)->rgba.size() != argb.size()) return argb;
  const auto& rgba = (*image)->rgba;
  for (std::size_t i = 0; i < n * n; ++i) {
    std::uint8_t a = rgba[i * 4 + 3];
    if (a == 0) continue;  // stays four zero bytes
    // Alpha moves from last to first: the opaque blue 91, 108, 255, 255 becomes 255, 91, 108, 255.
    argb[i * 4 + 0] = a;
    argb[i * 4 + 1] = rgba[i * 4 + 0];
    argb[i * 4 + 2] = rgba[i * 4 + 1];
    argb[i * 4 + 3] = rgba[i * 4 + 2];
  }
  return argb;
}

std::vector<std::uint8_t> icon_image(int size) { return icon_image(kIconSource, size); }

// Owns the connection and the two objects exported on it. The handlers keep a pointer to sender_,
// so a Service must stay at one address while the loop runs; start_service makes it in a
// shared_ptr for its whole life.
class Service {
 public:
  Service(std::unique_ptr<sdbus::IConnection> connection, instance::InstanceSender sender)
      : connection_(std::move(connection)), sender_(std::move(sender)) {}
  ~Service() {
    try {
      // Stops the loop's thread first, so that no handler is still using sender_ or the objects
      // when they go. An exception leaving a destructor would end the program, hence the
      // catch-all.
      connection_->leaveEventLoop();
    } catch (...) {
    }
    // Objects go before the connection they are registered on.
    menu_.reset();
    item_.reset();
    connection_.reset();
  }

  // Exports the objects before the watcher hears of them, and starts the loop last; a host's
  // requests wait in the connection until then. After a failure at any step the caller drops the
  // Service, which undoes the earlier ones.
  corvex::Result<void> start() {
    // Process 4242 asks for "org.kde.StatusNotifierItem-4242-1". The last number is fixed, so a
    // second Service in the same process would ask for the same name.
    std::string bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    try {
      connection_->requestName(bus_name);
      register_item();
      register_menu();
    } catch (const sdbus::Error& e) {
      return corvex::fail("D-Bus connection error: " + e.getMessage());
    }
    try {
      // Without a watcher on the bus the call below throws, and start reports that as a failed
      // registration.
      auto watcher = sdbus::createProxy(*connection_, kWatcherName, kWatcherPath);
      watcher->callMethod("RegisterStatusNotifierItem").onInterface(kWatcherName).withArguments(bus_name);
      // A watcher can run with no host to draw the items. The icon would then show nowhere, so
      // this counts as a failure too.
      bool host = watcher->getProperty("IsStatusNotifierHostRegistered").onInterface(kWatcherName).get<bool>();
      if (!host) return corvex::fail("no StatusNotifierHost exists");
    } catch (const sdbus::Error& e) {
      return corvex::fail("failed to register to the StatusNotifierWatcher: " + e.getMessage());
    }
    try {
      connection_->enterEventLoopAsync();
    } catch (const sdbus::Error& e) {
      return corvex::fail("D-Bus connection error: " + e.getMessage());
    }
    return corvex::ok();
  }

 private:
  // Describes the icon to the host. The property getters return fixed answers and capture nothing;
  // of the methods, Activate alone uses the sender.
  void register_item() {
    item_ = sdbus::createObject(*connection_, kItemPath);
    auto& o = *item_;
    // The handlers borrow the Service's own sender, which stays alive because the destructor stops
    // the loop before the members go.
    const instance::InstanceSender* sender = &sender_;
    o.registerProperty("Category").onInterface(kItemInterface).withGetter([] { return std::string("ApplicationStatus"); });
    o.registerProperty("Id").onInterface(kItemInterface).withGetter([] { return std::string("corvex-desktop"); });
    o.registerProperty("Title").onInterface(kItemInterface).withGetter([] { return std::string("corvex"); });
    o.registerProperty("Status").onInterface(kItemInterface).withGetter([] { return std::string("Active"); });
    o.registerProperty("WindowId").onInterface(kItemInterface).withGetter([] { return std::int32_t(0); });
    // Left empty because hosts prefer a named icon from the theme; without a name they take the
    // pixels of IconPixmap.
    o.registerProperty("IconName").onInterface(kItemInterface).withGetter([] { return std::string(); });
    o.registerProperty("IconPixmap").onInterface(kItemInterface).withGetter([] { return pixmaps(); });
    o.registerProperty("OverlayIconName").onInterface(kItemInterface).withGetter([] { return std::string(); });
    o.registerProperty("OverlayIconPixmap").onInterface(kItemInterface).withGetter([] { return std::vector<Pixmap>{}; });
    o.registerProperty("AttentionIconName").onInterface(kItemInterface).withGetter([] { return std::string(); });
    o.registerProperty("AttentionIconPixmap").onInterface(kItemInterface).withGetter([] { return std::vector<Pixmap>{}; });
    o.registerProperty("AttentionMovieName").onInterface(kItemInterface).withGetter([] { return std::string(); });
    o.registerProperty("ToolTip").onInterface(kItemInterface).withGetter([] {
      return sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>(std::string(), std::vector<Pixmap>{},
                                                                                      std::string("corvex"), std::string());
    });
    // Tells the host that a plain click should call Activate rather than open the menu.
    o.registerProperty("ItemIsMenu").onInterface(kItemInterface).withGetter([] { return false; });
    // Leads the host to the object register_menu exports, so both must use the same path.
    o.registerProperty("Menu").onInterface(kItemInterface).withGetter([] { return sdbus::ObjectPath(kMenuPath); });
    o.registerMethod("Activate").onInterface(kItemInterface).implementedAs([sender](std::int32_t, std::int32_t) { activate(*sender); });
    // These empty methods answer the host's calls, which would otherwise come back as
    // unknown-method errors.
    o.registerMethod("SecondaryActivate").onInterface(kItemInterface).implementedAs([](std::int32_t, std::int32_t) {});
    o.registerMethod("ContextMenu").onInterface(kItemInterface).implementedAs([](std::int32_t, std::int32_t) {});
    o.registerMethod("Scroll").onInterface(kItemInterface).implementedAs([](std::int32_t, const std::string&) {});
    o.registerSignal("NewTitle").onInterface(kItemInterface);
    o.registerSignal("NewIcon").onInterface(kItemInterface);
    o.registerSignal("NewAttentionIcon").onInterface(kItemInterface);
    o.registerSignal("NewOverlayIcon").onInterface(kItemInterface);
    o.registerSignal("NewToolTip").onInterface(kItemInterface);
    o.registerSignal("NewStatus").onInterface(kItemInterface).withParameters<std::string>();
    // Publishes what was registered above, so new properties, methods and signals belong before
    // this call.
    o.finishRegistration();
  }

  void register_menu() {
    menu_ = sdbus::createObject(*connection_, kMenuPath);
    auto& o = *menu_;
    const instance::InstanceSender* sender = &sender_;
    o.registerMethod("GetLayout")
        .onInterface(kMenuInterface)
        .implementedAs([](std::int32_t, std::int32_t, const std::vector<std::string>&) {
          // The layout does not change while the program runs, so its revision stays 1. The
          // request's parent, depth and property names are ignored.
          return std::make_tuple(std::uint32_t(1), menu_layout());
        });
    o.registerMethod("GetGroupProperties")
        .onInterface(kMenuInterface)
        .implementedAs([](const std::vector<std::int32_t>& ids, const std::vector<std::string>&) {
          std::vector<sdbus::Struct<std::int32_t, Props>> out;
          // Answers come in menu order, whatever the order asked, and unknown ids are left out: 3,
          // 99, 1 gives the entries 1 and 3.
          for (const auto& e : menu())
            for (std::int32_t id : ids)
              if (id == e.id) out.emplace_back(e.id, entry_props(e));
          return out;
        });
    o.registerMethod("GetProperty")
        .onInterface(kMenuInterface)
        .implementedAs([](std::int32_t id, const std::string& name) {
          for (const auto& e : menu())
            if (e.id == id) {
              auto props = entry_props(e);
              if (auto it = props.find(name); it != props.end()) return it->second;
            }
          // An unknown id, or a property the entry lacks, is answered with an empty string rather
          // than a D-Bus error.
          return sdbus::Variant(std::string());
        });
    o.registerMethod("Event")
        .onInterface(kMenuInterface)
        .implementedAs([sender](std::int32_t id, const std::string& event, const sdbus::Variant&, std::uint32_t) {
          // Hosts also report events such as hovering and opening; acting on those would open a
          // window or quit without a click.
          if (event == "clicked") menu_event(*sender, id);
        });
    o.registerMethod("EventGroup")
        .onInterface(kMenuInterface)
        .implementedAs([sender](const std::vector<sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>>& events) {
          // Each event holds the id, the event's name, its data and a time. With (1, "hovered")
          // and (3, "clicked"), Quit alone is sent. The empty list returned reports no unknown
          // ids.
          for (const auto& e : events)
            if (std::get<1>(e) == "clicked") menu_event(*sender, std::get<0>(e));
          return std::vector<std::int32_t>{};
        });
    // False tells the host that the layout it has is still current when the menu opens.
    o.registerMethod("AboutToShow").onInterface(kMenuInterface).implementedAs([](std::int32_t) { return false; });
    o.registerMethod("AboutToShowGroup").onInterface(kMenuInterface).implementedAs([](const std::vector<std::int32_t>&) {
      return std::make_tuple(std::vector<std::int32_t>{}, std::vector<std::int32_t>{});
    });
    o.registerProperty("Version").onInterface(kMenuInterface).withGetter([] { return std::uint32_t(3); });
    o.registerProperty("TextDirection").onInterface(kMenuInterface).withGetter([] { return std::string("ltr"); });
    o.registerProperty("Status").onInterface(kMenuInterface).withGetter([] { return std::string("normal"); });
    o.registerProperty("IconThemePath").onInterface(kMenuInterface).withGetter([] { return std::vector<std::string>{}; });
    o.registerSignal("ItemsPropertiesUpdated")
        .onInterface(kMenuInterface)
        .withParameters<std::vector<sdbus::Struct<std::int32_t, Props>>, std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>>();
    o.registerSignal("LayoutUpdated").onInterface(kMenuInterface).withParameters<std::uint32_t, std::int32_t>();
    o.registerSignal("ItemActivationRequested").onInterface(kMenuInterface).withParameters<std::int32_t, std::uint32_t>();
    o.finishRegistration();
  }

  // Members go in reverse order, so the objects would precede the connection even without the
  // destructor's resets. Keep the connection declared before them.
  std::unique_ptr<sdbus::IConnection> connection_;
  instance::InstanceSender sender_;
  std::unique_ptr<sdbus::IObject> item_;
  std::unique_ptr<sdbus::IObject> menu_;
};

// Creating the connection throws when there is no session bus; that becomes an error result like
// the other failures. If start fails, the local pointer is the last owner, and the half-started
// Service is taken down on return.
corvex::Result<TrayHandle> start_service(instance::InstanceSender sender) {
  std::unique_ptr<sdbus::IConnection> connection;
  try {
    connection = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& e) {
    return corvex::fail("D-Bus connection error: " + e.getMessage());
  }
  auto service = std::make_shared<Service>(std::move(connection), std::move(sender));
  if (auto started = service->start(); !started) return started.take_error();
  return service;
}

// A missing tray is not fatal: the reason goes to standard error and the caller gets no handle.
// The line bypasses the log, so CORVEX_LOG does not hide it.
std::optional<TrayHandle> start(instance::InstanceSender sender) {
  auto service = start_service(std::move(sender));
  if (!service) {
    std::string line = "no tray icon: " + service.error().message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return std::nullopt;
  }
  return std::move(*service);
}

namespace {

// The parameters are taken by value so that they live in the coroutine's frame across the wait;
// references could outlast what they point to.
gui::Task<void> start_task(gui::AsyncApp cx, instance::InstanceSender sender,
                           std::function<void(gui::App&, std::optional<TrayHandle>)> started) {
  // Named, not temporaries of the co_await: the compiler destroys a co_await's temporaries twice,
  // and the work holds a sender.
  auto run = [sender = std::move(sender)] { return start(sender); };
  // Connecting and registering wait for replies on the bus, so they run in the background instead
  // of holding up the interface.
  gui::Task<std::optional<TrayHandle>> work = cx.background_spawn(std::move(run));
  std::optional<TrayHandle> handle = co_await work;
  // The callback gets the result either way, with an empty optional when the tray could not start.
  cx.update([&](gui::App& a) { started(a, std::move(handle)); });
}

}  // namespace

void start_in_background(gui::App& app, instance::InstanceSender sender,
                         std::function<void(gui::App&, std::optional<TrayHandle>)> started) {
  // The lambda is mutable so that its captures can really be moved into the coroutine; in a const
  // one, std::move would copy them.
  app.spawn([sender = std::move(sender), started = std::move(started)](gui::AsyncApp cx) mutable {
       return start_task(cx, std::move(sender), std::move(started));
     }).detach();
}

}  // namespace tray
