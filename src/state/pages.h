#pragma once
// Where the main area can be: the in-memory description of a page, handed between the sidebar,
// links, the navigation history and the page factory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace state {

// The section the app settings page shows.
enum class AppSettingsSection : std::uint8_t {
  General, Agents, Providers, Corvex, Optimization, Writing, Appearance, Themes, Shortcuts,
  Notifications, Updates, Hosts, Runners, Import,
};

// The kind of a listing page.
enum class SidebarSection : std::uint8_t { Agents, Conversations, Pulls, Documents, Processes };

// The saved texts of the two enumerations ("appearance/themes", "pulls", ...).
std::string_view section_text(AppSettingsSection section);
std::string_view section_text(SidebarSection section);
// The settings section parser: the saved texts, "keyboard" for Shortcuts, General for anything else.
AppSettingsSection parse_settings_section(std::string_view text);
// Exact match of the five saved texts; none for any other text.
std::optional<SidebarSection> parse_sidebar_section(std::string_view text);

namespace page {
struct Home {
  bool operator==(const Home&) const = default;
};
struct Graph {
  bool operator==(const Graph&) const = default;
};
struct Doc {
  std::string path;
  bool operator==(const Doc&) const = default;
};
struct Space {
  std::string space;
  bool operator==(const Space&) const = default;
};
struct Settings {
  std::string workspace;
  bool operator==(const Settings&) const = default;
};
struct AppSettings {
  AppSettingsSection section = AppSettingsSection::General;
  bool operator==(const AppSettings&) const = default;
};
struct Document {
  std::string id;
  bool operator==(const Document&) const = default;
};
struct Canvas {
  bool operator==(const Canvas&) const = default;
};
struct List {
  SidebarSection section = SidebarSection::Agents;
  bool operator==(const List&) const = default;
};
struct Folder {
  std::string id;
  bool operator==(const Folder&) const = default;
};
struct Issues {
  std::string view;
  bool operator==(const Issues&) const = default;
};
struct Issue {
  std::string id;
  bool operator==(const Issue&) const = default;
};
struct Pipeline {
  bool operator==(const Pipeline&) const = default;
};
struct PullRequest {
  std::string space;
  std::uint32_t number = 0;
  bool operator==(const PullRequest&) const = default;
};
struct Overview {
  std::string space;
  bool operator==(const Overview&) const = default;
};
struct FreeTerminal {
  std::string id;
  bool operator==(const FreeTerminal&) const = default;
};
struct Conversation {
  std::string id;
  bool operator==(const Conversation&) const = default;
};
struct Dashboard {
  std::string id;
  bool operator==(const Dashboard&) const = default;
};
}  // namespace page

// A page of the main area. Equal when the variant and every field are equal (texts byte for byte).
using PageLocation =
    std::variant<page::Home, page::Graph, page::Doc, page::Space, page::Settings, page::AppSettings,
                 page::Document, page::Canvas, page::List, page::Folder, page::Issues, page::Issue,
                 page::Pipeline, page::PullRequest, page::Overview, page::FreeTerminal,
                 page::Conversation, page::Dashboard>;

}  // namespace state
