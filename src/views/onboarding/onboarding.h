#pragma once
// The first-run flow: one full-window view over the application that walks a new user through
// eight stages (welcome, use, machine check, first workspace, agents at once, theme, phone, done),
// keeps the answers the hub does not keep yet, and ends by writing the marker file and telling the
// application what to open next. `app::launch_onboarding` makes it; its loads and saves run on the
// background executor and land in whatever stage is showing.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/host.h"
#include "api/records/listing.h"
#include "api/records/setup.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/focus.h"
#include "gui/geometry.h"
#include "state/onboarding/onboarding.h"
#include "theme/setting.h"

namespace corvex::remote {
class Connection;
}
namespace kit {
class TextEditor;
}
namespace imports {
class ImportsPanel;
}

namespace onboarding {

// What the view tells the application. Every kind but AddHost ends onboarding.
struct OnboardingEvent {
  enum class Kind : std::uint8_t { Close, StartAgent, OpenGraph, OpenSearch, AddHost };
  Kind kind = Kind::Close;
  std::optional<std::string> space;  // StartAgent: the space to start in
  bool operator==(const OnboardingEvent&) const = default;
};

namespace offer_state {
struct Loading {};
struct Ready {
  api::PairingOffer offer;
  PairingQr qr;
  gui::Instant received;
};
struct Failed {
  std::string text;
};
}  // namespace offer_state
using PairingOfferState = std::variant<offer_state::Loading, offer_state::Ready, offer_state::Failed>;

// An offer is valid on the hub for 10 minutes; one held longer is replaced on the next visit.
inline constexpr gui::Duration kOfferLifetime = std::chrono::minutes(10);
inline constexpr gui::Duration kFlightTime = std::chrono::milliseconds(650);
inline constexpr gui::Duration kRevealStep = std::chrono::milliseconds(380);

// Beside the app's state file: the app id, a dot and "onboarded".
std::filesystem::path marker_path();

// The five measured boxes of the logo flight.
enum Cell : std::size_t { kRootCell, kWelcomeMark, kWelcomeWord, kHeaderMark, kHeaderWord, kCellCount };
using BoundsCell = std::shared_ptr<gui::Bounds<gui::Pixels>>;

class Onboarding {
 public:
  using Event = OnboardingEvent;

  // ---- given at creation
  std::shared_ptr<corvex::remote::Connection> connection;
  std::optional<std::string> preferred_workspace;
  std::filesystem::path marker;
  std::filesystem::path theme_path;
  gui::Entity<kit::TextEditor> name_input;
  gui::Entity<kit::TextEditor> path_input;
  std::optional<gui::Entity<imports::ImportsPanel>> imports;
  gui::FocusHandle focus;
  std::vector<gui::Subscription> subscriptions;

  // ---- the flow
  Stage stage = Stage::Welcome;
  std::uint64_t entrance = 0;
  bool delayed_entrance = false;
  bool intro_played = false;
  std::uint8_t flight = 2;  // 0 back to the welcome, 1 forward from it, 2 landed
  std::uint64_t flight_counter = 0;
  theme::ThemeSetting theme_choice;
  std::array<BoundsCell, kCellCount> cells;

  // ---- what the hub said and what the user chose
  SetupState setup = setup_state::Loading{};
  bool setup_loaded_once = false;
  Launcher launcher = Launcher::Unchosen;
  std::optional<std::string> launcher_error;
  std::uint64_t reveal = 0;
  std::vector<api::FolderSuggestion> folders;
  bool folders_loading = true;
  std::optional<WorkspaceRef> workspace;
  std::optional<FirstProject> first_project;
  std::optional<std::string> workspace_error;
  // The stage area's scrolling: a failed save scrolls its note, under the folders, into view.
  gui::ScrollHandle stage_scroll;
  bool primary_busy = false;
  std::optional<api::MachineCapacity> capacity;
  std::optional<std::uint32_t> agents_at_once;
  // A failed save of the agents-at-once number; the last stage says it was not saved.
  std::optional<std::string> limit_error;
  PairingOfferState offer = offer_state::Loading{};

  Onboarding();

  // ---- moving
  void set_stage(Stage s, gui::Context<Onboarding>& cx);
  void continue_stage(gui::Context<Onboarding>& cx);
  void back(gui::Context<Onboarding>& cx);
  void choose_use(api::AppMode mode, gui::Context<Onboarding>& cx);
  void step_agent_limit(std::int32_t step, std::uint32_t max, gui::Context<Onboarding>& cx);
  void start_transition(std::uint8_t direction, gui::Context<Onboarding>& cx);
  void on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Onboarding>& cx);
  void finish(OnboardingEvent event, gui::Context<Onboarding>& cx);
  void add_host(gui::Context<Onboarding>& cx);
  void choose_theme(theme::ThemeMode mode, gui::Context<Onboarding>& cx);
  void pick_folder(const api::FolderSuggestion& folder, gui::Context<Onboarding>& cx);

  // ---- hub calls and background work
  void load_setup(gui::Context<Onboarding>& cx);
  void load_workspaces(gui::Context<Onboarding>& cx);
  void load_folders(gui::Context<Onboarding>& cx);
  void load_capacity(gui::Context<Onboarding>& cx);
  void save_preferences(bool seats, gui::Context<Onboarding>& cx);
  void choose_folder(gui::Context<Onboarding>& cx);
  void start_reveal(gui::Context<Onboarding>& cx);
  void request_offer(gui::Context<Onboarding>& cx);
  void revoke_offer(const std::string& code, gui::App& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<Onboarding>& cx);

 private:
  gui::AnyElement render_stage(gui::Window& window, gui::Context<Onboarding>& cx);
  gui::AnyElement render_machine(gui::Context<Onboarding>& cx);
  gui::AnyElement render_workspace(gui::Context<Onboarding>& cx);
  gui::AnyElement render_agents(gui::Context<Onboarding>& cx);
  gui::AnyElement render_phone(gui::Context<Onboarding>& cx);
  gui::AnyElement render_done(gui::Context<Onboarding>& cx);
  void workspace_step(gui::Context<Onboarding>& cx);
  void save_agent_limit(gui::Context<Onboarding>& cx);
  void enter_agents(gui::Context<Onboarding>& cx);
};

}  // namespace onboarding
