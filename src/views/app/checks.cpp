// Opening a pull request's checks from outside its page: a failing check picked in the sidebar's
// pull requests or on a pill's hover card.
#include "views/app/app.h"
#include "views/checks/checks_pane.h"
#include "views/pull_request/page.h"

namespace app {

void open_checks_on(const gui::Entity<pull_request::PullRequestPage>& page, std::optional<checks::CheckRunRef> run,
                    gui::App& app) {
  page.update(app, [&](pull_request::PullRequestPage& p, gui::Context<pull_request::PullRequestPage>& c) {
    // The call is a toggle, so it is skipped when the page is on its checks tab already.
    if (p.tab != pull_request::Tab::Checks) p.toggle_checks(c);
    // The pane is held as a type-erased view. Without a run, a pane or a matching type, the tab
    // still opens but nothing is selected in it.
    if (run && p.checks)
      if (auto pane = p.checks->downcast<pull_checks::ChecksPane>()) {
        pull_checks::CheckSelection selection{run->run, run->job};
        pane->update(c, [&](pull_checks::ChecksPane& me, gui::Context<pull_checks::ChecksPane>& pc) { me.show_selection(selection, pc); });
      }
    c.notify();
  });
}

// A page that already shows this pull request is switched in place and keeps its state.
void CorvexApp::on_open_checks(const std::string& space, std::uint32_t number, std::optional<checks::CheckRunRef> run,
                               gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (const auto* shown = page.as<main_page::PullRequest>()) {
    const pull_request::PullRequestPage& p = shown->view.read(cx);
    if (p.space_id == space && p.number == number) {
      open_checks_on(shown->view, run, cx.app());
      return;
    }
  }
  // Stored before open_item, because open_page takes the request out when it runs; set later, it
  // would miss the page it is meant for.
  pending_page_request = PendingPageRequest{space, number, run};
  open_item(state::page::PullRequest{space, number}, window, cx);
}

}  // namespace app
