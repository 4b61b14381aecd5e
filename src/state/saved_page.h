#pragma once
// The stored form of a main-area page: plain ids and section texts, no view handles. The session
// file keeps one per workspace key and every app tab's place holds one.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "json/fwd.h"
#include "state/pages.h"

namespace state {

namespace saved {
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
struct Document {
  std::string id;
  bool operator==(const Document&) const = default;
};
struct Space {
  std::string space;
  std::optional<std::string> tab;
  std::optional<std::string> pane;
  bool operator==(const Space&) const = default;
};
struct Canvas {
  bool operator==(const Canvas&) const = default;
};
struct List {
  std::string list;  // a listing kind's saved text
  bool operator==(const List&) const = default;
};
struct Folder {
  std::string id;
  bool operator==(const Folder&) const = default;
};
struct Settings {
  std::string workspace;
  bool operator==(const Settings&) const = default;
};
struct AppSettings {
  std::string section;  // a settings section's saved text
  bool operator==(const AppSettings&) const = default;
};
struct Issues {
  std::string view;
  bool operator==(const Issues&) const = default;
};
struct Issue {
  std::string id;
  bool operator==(const Issue&) const = default;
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
struct Pipeline {
  bool operator==(const Pipeline&) const = default;
};
struct FreeTerminal {
  std::string id;
  bool operator==(const FreeTerminal&) const = default;
};

JSON_TYPE(Home);
JSON_TYPE(Graph);
JSON_TYPE(Doc);
JSON_TYPE(Document);
JSON_TYPE(Space);
JSON_TYPE(Canvas);
JSON_TYPE(List);
JSON_TYPE(Folder);
JSON_TYPE(Settings);
JSON_TYPE(AppSettings);
JSON_TYPE(Issues);
JSON_TYPE(Issue);
JSON_TYPE(PullRequest);
JSON_TYPE(Overview);
JSON_TYPE(Pipeline);
JSON_TYPE(FreeTerminal);
}  // namespace saved

using SavedPageVariant =
    std::variant<saved::Home, saved::Graph, saved::Doc, saved::Document, saved::Space,
                 saved::Canvas, saved::List, saved::Folder, saved::Settings, saved::AppSettings,
                 saved::Issues, saved::Issue, saved::PullRequest, saved::Overview, saved::Pipeline,
                 saved::FreeTerminal>;

// A JSON object tagged by "kind" ("home", "graph", "doc", "document", "space", "canvas", "list",
// "folder", "settings", "appsettings", "issues", "issue", "pullrequest", "overview", "pipeline", "terminal").
struct SavedPage : SavedPageVariant {
  using SavedPageVariant::SavedPageVariant;
  SavedPage() : SavedPageVariant(saved::Home{}) {}

  // None for the pages that are never saved (conversations, dashboards).
  static std::optional<SavedPage> from_page(const PageLocation& location);
  // None for a space page (reopened through the sidebar's selection) and an unknown listing kind.
  std::optional<PageLocation> to_location() const;

  bool operator==(const SavedPage& o) const {
    return static_cast<const SavedPageVariant&>(*this) == static_cast<const SavedPageVariant&>(o);
  }
};
JSON_TYPE(SavedPage);

}  // namespace state
