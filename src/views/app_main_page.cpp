/*
 * Answers where the shown page is and which view draws it, whatever its kind. Home, Graph and
 * Pipeline have fixed locations; other kinds are read from their view, so a location changed in
 * place is seen at once.
 */
#include "views/app_main_page.h"

namespace app {

state::PageLocation MainPage::location(gui::App& cx) const {
  return std::visit(
      [&](const auto& p) -> state::PageLocation {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, main_page::Home>) return state::page::Home{};
        else if constexpr (std::is_same_v<P, main_page::Graph>) return state::page::Graph{};
        else if constexpr (std::is_same_v<P, main_page::Pipeline>) return state::page::Pipeline{};
        else return p.view.read(cx).location;
      },
      static_cast<const MainPageVariant&>(*this));
}

gui::AnyView MainPage::view() const {
  return std::visit([](const auto& p) { return gui::AnyView(p.view); }, static_cast<const MainPageVariant&>(*this));
}

}  // namespace app
