/*
 * Turns a page location into a value that can be stored as JSON, and such a value back into a
 * location. Each saved page type describes its own fields, and the union tells the types apart by
 * the text under "kind". The two conversions are not mirror images: conversation and dashboard
 * pages have no saved form, while a saved space, or a list whose section text is unknown, gives no
 * location. Callers of either must therefore handle an empty result.
 */
#include "state/saved_page.h"

#include "json/json.h"
#include "json/record.h"

namespace state {

namespace saved {

// The description is a local static, built on the first call and shared afterwards, as in the
// functions below; the language guards that first construction when two threads arrive together.
JSON_TYPE(Home) {
  static const auto r = json::Record<Home>::variant("SavedPage::Home");
  return r;
}
JSON_TYPE(Graph) {
  static const auto r = json::Record<Graph>::variant("SavedPage::Graph");
  return r;
}
JSON_TYPE(Doc) {
  static const auto r = json::Record<Doc>::variant("SavedPage::Doc").required("path", &Doc::path);
  return r;
}
JSON_TYPE(Document) {
  static const auto r = json::Record<Document>::variant("SavedPage::Document").required("id", &Document::id);
  return r;
}
// Only the space itself is required. from_page leaves tab and pane empty, so code that wants them
// stored has to fill them in after the conversion.
JSON_TYPE(Space) {
  static const auto r = json::Record<Space>::variant("SavedPage::Space")
                            .required("space", &Space::space)
                            .optional("tab", &Space::tab)
                            .write_null()
                            .optional("pane", &Space::pane);
  return r;
}
JSON_TYPE(Canvas) {
  static const auto r = json::Record<Canvas>::variant("SavedPage::Canvas");
  return r;
}
// The section is kept as text, and an unknown one is not noticed here but in to_location, which
// then gives no location.
JSON_TYPE(List) {
  static const auto r = json::Record<List>::variant("SavedPage::List").required("list", &List::list);
  return r;
}
JSON_TYPE(Folder) {
  static const auto r = json::Record<Folder>::variant("SavedPage::Folder").required("id", &Folder::id);
  return r;
}
JSON_TYPE(Settings) {
  static const auto r =
      json::Record<Settings>::variant("SavedPage::Settings").required("workspace", &Settings::workspace);
  return r;
}
JSON_TYPE(AppSettings) {
  static const auto r =
      json::Record<AppSettings>::variant("SavedPage::AppSettings").required("section", &AppSettings::section);
  return r;
}
JSON_TYPE(Issues) {
  static const auto r = json::Record<Issues>::variant("SavedPage::Issues").required("view", &Issues::view);
  return r;
}
JSON_TYPE(Issue) {
  static const auto r = json::Record<Issue>::variant("SavedPage::Issue").required("id", &Issue::id);
  return r;
}
JSON_TYPE(PullRequest) {
  static const auto r = json::Record<PullRequest>::variant("SavedPage::PullRequest")
                            .required("space", &PullRequest::space)
                            .required("number", &PullRequest::number);
  return r;
}
JSON_TYPE(Overview) {
  static const auto r = json::Record<Overview>::variant("SavedPage::Overview").required("space", &Overview::space);
  return r;
}
JSON_TYPE(Pipeline) {
  static const auto r = json::Record<Pipeline>::variant("SavedPage::Pipeline");
  return r;
}
JSON_TYPE(FreeTerminal) {
  static const auto r =
      json::Record<FreeTerminal>::variant("SavedPage::FreeTerminal").required("id", &FreeTerminal::id);
  return r;
}

}  // namespace saved

// These kind texts are part of the stored format: changing one would make pages already saved
// under it unreadable. They need not match the type names, as "terminal" for FreeTerminal shows,
// so a renamed type can keep its text.
JSON_TYPE(SavedPage) {
  static const auto u = json::Union<SavedPage>("SavedPage", "kind")
                            .variant<saved::Home>("home")
                            .variant<saved::Graph>("graph")
                            .variant<saved::Doc>("doc")
                            .variant<saved::Document>("document")
                            .variant<saved::Space>("space")
                            .variant<saved::Canvas>("canvas")
                            .variant<saved::List>("list")
                            .variant<saved::Folder>("folder")
                            .variant<saved::Settings>("settings")
                            .variant<saved::AppSettings>("appsettings")
                            .variant<saved::Issues>("issues")
                            .variant<saved::Issue>("issue")
                            .variant<saved::PullRequest>("pullrequest")
                            .variant<saved::Overview>("overview")
                            .variant<saved::Pipeline>("pipeline")
                            .variant<saved::FreeTerminal>("terminal");
  return u;
}

namespace {
// Inherits from each lambda and brings their call operators into one overload set, so that
// std::visit picks the lambda by the type of the alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets the lambda types be deduced from the braces, since they cannot be written out by hand.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

// Each lambda spells out its return type because std::visit needs the same one from all of them;
// left to deduction, the home lambda would return saved::Home and the call would not compile.
// There is no catch-all lambda, so a new page type must be given a saved form or an explicit
// nullopt here.
std::optional<SavedPage> SavedPage::from_page(const PageLocation& location) {
  return std::visit(
      Overloaded{
          [](const page::Home&) -> std::optional<SavedPage> { return saved::Home{}; },
          [](const page::Graph&) -> std::optional<SavedPage> { return saved::Graph{}; },
          [](const page::Doc& p) -> std::optional<SavedPage> { return saved::Doc{p.path}; },
          [](const page::Space& p) -> std::optional<SavedPage> { return saved::Space{p.space, {}, {}}; },
          [](const page::Settings& p) -> std::optional<SavedPage> { return saved::Settings{p.workspace}; },
          [](const page::AppSettings& p) -> std::optional<SavedPage> {
            return saved::AppSettings{std::string(section_text(p.section))};
          },
          [](const page::Document& p) -> std::optional<SavedPage> { return saved::Document{p.id}; },
          [](const page::Canvas&) -> std::optional<SavedPage> { return saved::Canvas{}; },
          [](const page::List& p) -> std::optional<SavedPage> {
            // Text rather than the enum's number is stored, so reordering the sections does not
            // change what a saved list means.
            return saved::List{std::string(section_text(p.section))};
          },
          [](const page::Folder& p) -> std::optional<SavedPage> { return saved::Folder{p.id}; },
          [](const page::Issues& p) -> std::optional<SavedPage> { return saved::Issues{p.view}; },
          [](const page::Issue& p) -> std::optional<SavedPage> { return saved::Issue{p.id}; },
          [](const page::Pipeline&) -> std::optional<SavedPage> { return saved::Pipeline{}; },
          [](const page::PullRequest& p) -> std::optional<SavedPage> {
            return saved::PullRequest{p.space, p.number};
          },
          [](const page::Overview& p) -> std::optional<SavedPage> { return saved::Overview{p.space}; },
          [](const page::FreeTerminal& p) -> std::optional<SavedPage> { return saved::FreeTerminal{p.id}; },
          [](const page::Conversation&) -> std::optional<SavedPage> { return std::nullopt; },
          [](const page::Dashboard&) -> std::optional<SavedPage> { return std::nullopt; },
      },
      location);
}

// A saved space gives nullopt although it holds data, so a caller that wants to reopen one must
// read its fields directly before relying on this result.
std::optional<PageLocation> SavedPage::to_location() const {
  // The cast at the end of the call passes the variant base by reference, so the visit copies
  // nothing.
  return std::visit(
      Overloaded{
          [](const saved::Home&) -> std::optional<PageLocation> { return page::Home{}; },
          [](const saved::Graph&) -> std::optional<PageLocation> { return page::Graph{}; },
          [](const saved::Doc& p) -> std::optional<PageLocation> { return page::Doc{p.path}; },
          [](const saved::Document& p) -> std::optional<PageLocation> { return page::Document{p.id}; },
          [](const saved::Space&) -> std::optional<PageLocation> { return std::nullopt; },
          [](const saved::Canvas&) -> std::optional<PageLocation> { return page::Canvas{}; },
          [](const saved::List& p) -> std::optional<PageLocation> {
            // The text may come from a file and match no section; the check must stay ahead of the
            // dereference below, which is undefined on an empty optional.
            auto section = parse_sidebar_section(p.list);
            if (!section) return std::nullopt;
            return page::List{*section};
          },
          [](const saved::Folder& p) -> std::optional<PageLocation> { return page::Folder{p.id}; },
          [](const saved::Settings& p) -> std::optional<PageLocation> { return page::Settings{p.workspace}; },
          [](const saved::AppSettings& p) -> std::optional<PageLocation> {
            // Unlike the list above, the parsed section goes into the page unchecked, so this kind
            // yields a location whatever its text.
            return page::AppSettings{parse_settings_section(p.section)};
          },
          [](const saved::Issues& p) -> std::optional<PageLocation> { return page::Issues{p.view}; },
          [](const saved::Issue& p) -> std::optional<PageLocation> { return page::Issue{p.id}; },
          [](const saved::PullRequest& p) -> std::optional<PageLocation> {
            return page::PullRequest{p.space, p.number};
          },
          [](const saved::Overview& p) -> std::optional<PageLocation> { return page::Overview{p.space}; },
          [](const saved::Pipeline&) -> std::optional<PageLocation> { return page::Pipeline{}; },
          [](const saved::FreeTerminal& p) -> std::optional<PageLocation> { return page::FreeTerminal{p.id}; },
      },
      static_cast<const SavedPageVariant&>(*this));
}

}  // namespace state
