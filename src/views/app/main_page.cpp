#include "views/app/main_page.h"

#include "views/documents/document_page.h"
#include "views/documents/editor_page.h"
#include "views/documents/graph_page.h"
#include "views/checks/pipeline.h"
#include "views/dashboard/page.h"
#include "views/home/page.h"
#include "views/overview/page.h"
#include "views/issues/page.h"
#include "views/listing/page.h"
#include "views/issue_page/page.h"
#include "views/chat/studio_conversation.h"
#include "views/terminal/page.h"
#include "views/pull_request/page.h"
#include "views/settings/workspace_page.h"
#include "views/settings/app_settings_page.h"
#include "views/workbench/workbench.h"

namespace app {

state::PageLocation MainPage::location(gui::App& cx) const {
  return std::visit(
      [&](const auto& p) -> state::PageLocation {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, main_page::Home>) return state::page::Home{};
        else if constexpr (std::is_same_v<P, main_page::Graph>) return state::page::Graph{};
        else if constexpr (std::is_same_v<P, main_page::Pipeline>) return state::page::Pipeline{};
        else if constexpr (std::is_same_v<P, main_page::Issues>) return state::page::Issues{p.view.read(cx).view_key};
        else if constexpr (std::is_same_v<P, main_page::AppSettings>) return p.view.read(cx).location();
        else if constexpr (std::is_same_v<P, main_page::Settings>) return p.view.read(cx).location();
        else if constexpr (std::is_same_v<P, main_page::Issue>) {
          // A page opened by an identifier ("DEMO-3") shows the issue that identifier names.
          const ::IssuePage& shown = p.view.read(cx);
          if (shown.issue) return state::page::Issue{shown.issue->issue.id};
          return state::page::Issue{shown.resolved_id.value_or(shown.id)};
        }
        else return p.shown.value_or(state::page::Home{});
      },
      static_cast<const MainPageVariant&>(*this));
}

gui::AnyView MainPage::view() const {
  return std::visit([](const auto& p) { return gui::AnyView(p.view); }, static_cast<const MainPageVariant&>(*this));
}

}  // namespace app
