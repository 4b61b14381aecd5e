#pragma once
// The page the main area shows: one variant per page view, holding that view's entity.
#include <optional>
#include <variant>

#include "gui/app.h"
#include "gui/element.h"
#include "state/pages.h"
#include "views/app/page_kind.h"

class DocumentPage;
class IssuesPage;
class IssuePage;
class EditorPage;
namespace pull_request {
class PullRequestPage;
}
class GraphPage;
namespace home {
class HomePage;
}
namespace views::pages::overview {
class SpaceOverviewPage;
}
namespace views::pages::dashboard {
class DashboardPage;
}
namespace listing {
class ListingPage;
}
namespace app_settings {
class AppSettingsPage;
}
namespace settings_page {
class SettingsPage;
}
namespace views {
class PipelinePage;
class FreeTerminalPage;
class StudioConversationPage;
namespace workbench {
class Workbench;
}
}  // namespace views

namespace app {

// The view type of each page. A page keeps the location it shows beside its view.
using HomePageView = ::home::HomePage;
using GraphPageView = ::GraphPage;
using DocumentPageView = ::DocumentPage;
using SettingsPageView = settings_page::SettingsPage;
using AppSettingsPageView = app_settings::AppSettingsPage;
using WorkbenchView = views::workbench::Workbench;
using EditorPageView = ::EditorPage;
using SpaceOverviewPageView = views::pages::overview::SpaceOverviewPage;
using ListingPageView = ::listing::ListingPage;
using IssuesPageView = ::IssuesPage;
using IssuePageView = ::IssuePage;
using PipelinePageView = views::PipelinePage;
using PullRequestPageView = ::pull_request::PullRequestPage;
using FreeTerminalPageView = views::FreeTerminalPage;
using StudioConversationPageView = views::StudioConversationPage;
using DashboardPageView = views::pages::dashboard::DashboardPage;

namespace main_page {
#define CORVEX_MAIN_PAGE(Name, View)                          \
  struct Name {                                               \
    gui::Entity<View> view;                                   \
    std::optional<state::PageLocation> shown = std::nullopt;  \
  };
CORVEX_MAIN_PAGE(Home, HomePageView)
CORVEX_MAIN_PAGE(Graph, GraphPageView)
CORVEX_MAIN_PAGE(Document, DocumentPageView)
CORVEX_MAIN_PAGE(Settings, SettingsPageView)
CORVEX_MAIN_PAGE(AppSettings, AppSettingsPageView)
CORVEX_MAIN_PAGE(Workbench, WorkbenchView)
CORVEX_MAIN_PAGE(Editor, EditorPageView)
CORVEX_MAIN_PAGE(SpaceOverview, SpaceOverviewPageView)
CORVEX_MAIN_PAGE(Listing, ListingPageView)
CORVEX_MAIN_PAGE(Issues, IssuesPageView)
CORVEX_MAIN_PAGE(Issue, IssuePageView)
CORVEX_MAIN_PAGE(Pipeline, PipelinePageView)
CORVEX_MAIN_PAGE(PullRequest, PullRequestPageView)
CORVEX_MAIN_PAGE(FreeTerminal, FreeTerminalPageView)
CORVEX_MAIN_PAGE(StudioConversation, StudioConversationPageView)
CORVEX_MAIN_PAGE(Dashboard, DashboardPageView)
#undef CORVEX_MAIN_PAGE
}  // namespace main_page

using MainPageVariant =
    std::variant<main_page::Home, main_page::Graph, main_page::Document, main_page::Settings, main_page::AppSettings,
                 main_page::Workbench, main_page::Editor, main_page::SpaceOverview, main_page::Listing,
                 main_page::Issues, main_page::Issue, main_page::Pipeline, main_page::PullRequest,
                 main_page::FreeTerminal, main_page::StudioConversation, main_page::Dashboard>;

struct MainPage : MainPageVariant {
  using MainPageVariant::MainPageVariant;

  PageKind kind() const { return static_cast<PageKind>(index()); }
  template <class P>
  const P* as() const {
    return std::get_if<P>(this);
  }
  // The location the page reports as shown; reads the view without changing it.
  state::PageLocation location(gui::App& cx) const;
  gui::AnyView view() const;
  gui::EntityId view_id() const { return view().id(); }
};

}  // namespace app
