#pragma once
// The hosts section of the settings: one card per host this computer can reach, with its name,
// its icon and, for other computers, the addresses tried, the relay and a connection test; and
// the row that asks the application to add a host. The host list is read off the main thread, at
// first and after each change of the hosts file; changes run on the background executor and show
// their failure under the host's name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "api/records/host.h"
#include "api/records/icon.h"
#include "gui/app.h"
#include "gui/element.h"
#include "remote/host.h"
#include "hosts/host_icons.h"
#include "result.h"

namespace kit {
class TextEditor;
}

namespace views::pages::hosts {

// "Add a host…" was clicked.
struct AddHost {};

namespace test_state {
struct Testing {};
struct Done {
  ::api::HostConnectionReport report;
};
struct Failed {
  std::string text;
};
}  // namespace test_state
using HostTest = std::variant<test_state::Testing, test_state::Done, test_state::Failed>;

// The host's id on this computer's hub: this computer's server id once its profile is known, a
// host's own id when the hub lends it its address; none otherwise.
std::optional<std::string> hub_id(const corvex::remote::Host& host);
bool kept_by_hub(const corvex::remote::Host& host);
// "LAN 192.168.1.4:4780: 12 ms" and the like.
std::string path_line(const ::api::HostPathReport& path);
std::string name_description(const corvex::remote::Host& host, const std::string& own_name);

// What the icon picker is asked for: the host's look, where its choice goes, and what follows.
struct IconPickRequest {
  std::string key;
  std::string label;
  std::optional<::api::IconAppearance> appearance;  // how the host shows now
  std::shared_ptr<const gui::RenderImage> picture;  // its picture, when it shows one
  std::function<corvex::Result<void>(const corvex::remote::IconChange&)> apply;  // blocking
  std::function<void(gui::App&)> done;                                           // main thread
};

class HostsSettings {
 public:
  using Event = AddHost;
  using Job = std::function<corvex::Result<void>()>;

  struct NameField {
    gui::Entity<kit::TextEditor> field;
    gui::Subscription subscription;
    std::string shown;        // the label last put in the field
    std::string placeholder;  // the host's own name as last put in the field's placeholder
  };

  explicit HostsSettings(gui::Context<HostsSettings>& cx);

  // The hosts the cards show, as last read from the hosts file; `hosts_loaded` once read.
  std::vector<corvex::remote::Host> hosts;
  bool hosts_loaded = false;
  std::optional<std::uint64_t> hosts_revision;  // of the file read last (or being read)
  std::uint64_t hosts_reads = 0;                 // reads started; only the newest one's list is kept
  gui::Task<void> hosts_watch;
  std::unordered_map<std::string, NameField> name_fields;
  std::unordered_map<std::string, std::string> errors;
  // The last change sent for each host: an earlier one's answer, arriving after it, shows nothing.
  std::unordered_map<std::string, std::uint64_t> changes_sent;
  std::unordered_map<std::string, HostTest> tests;
  // The icon picker, where one is installed; "Change icon…" hands it the request.
  std::function<void(IconPickRequest, gui::Window&, gui::App&)> open_icon_picker;
  // The page's scroll column (a setting revealed by the settings search scrolls into view).
  gui::ScrollHandle scroll;

  gui::AnyElement render(gui::Window& window, gui::Context<HostsSettings>& cx);
  // Reads the host list in the background; the page draws it when it arrives.
  void reload_hosts(gui::Context<HostsSettings>& cx);
  gui::AnyElement host_card(const corvex::remote::Host& host, gui::Context<HostsSettings>& cx);
  void rename(const std::string& key, const corvex::remote::Host& host, const std::string& text,
              gui::Context<HostsSettings>& cx);
  void reset_icon(const corvex::remote::Host& host, gui::Context<HostsSettings>& cx);
  void pick_icon(const corvex::remote::Host& host, gui::Window& window, gui::Context<HostsSettings>& cx);
  void test_connection(const corvex::remote::Host& host, gui::Context<HostsSettings>& cx);
  void run_host_change(const std::string& key, bool refresh, Job job, gui::Context<HostsSettings>& cx);
};

}  // namespace views::pages::hosts
