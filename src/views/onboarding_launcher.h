#pragma once
// The entry point of the first-run flow: `app::launch_onboarding` builds the onboarding view with
// what it needs of the window (the hub connection, the sidebar's workspace, the marker path, its
// two fields), starts its first loads and hands it to the root view, replacing any shown before.
// Until the flow's own steps are built the view is a plain page over the window: a welcome, the
// two fields and a way out.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/records/setup.h"
#include "api/records/listing.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/focus.h"

namespace corvex::remote {
class Connection;
}
namespace kit {
class TextEditor;
}

namespace onboarding {

// What the onboarding asks of the window; every event ends it.
struct OnboardingEvent {
  enum class Kind { Close };
  Kind kind = Kind::Close;
};

// Beside the app's state file: the app id, a dot and "onboarded".
std::filesystem::path marker_path();

class Onboarding {
 public:
  using Event = OnboardingEvent;

  std::shared_ptr<corvex::remote::Connection> connection;
  std::optional<std::string> workspace;
  std::filesystem::path marker;
  gui::Entity<kit::TextEditor> workspace_name;
  gui::Entity<kit::TextEditor> folder;
  gui::FocusHandle focus;
  std::vector<gui::Subscription> subscriptions;
  // The first four loads, as they arrive.
  std::optional<api::SetupStatus> setup;
  std::optional<std::vector<api::WorkspaceSummary>> workspaces;
  bool capacity_loaded = false;
  std::optional<std::vector<api::FolderSuggestion>> folders;

  void load_setup(gui::Context<Onboarding>& cx);
  void load_workspaces(gui::Context<Onboarding>& cx);
  void load_capacity(gui::Context<Onboarding>& cx);
  void load_folders(gui::Context<Onboarding>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<Onboarding>& cx);
};

}  // namespace onboarding
