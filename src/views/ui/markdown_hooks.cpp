#include "views/ui/markdown_hooks.h"

#include <mutex>

#include "gui/app.h"
#include "state/unicode_text.h"

namespace markdown {

namespace {
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

std::optional<CustomBlock> code_block_hook(const BlockInput& block) {
  if (!block.code_block) return std::nullopt;
  std::optional<std::string> language;
  if (block.info) {
    std::string_view t = unicode_text::trim(*block.info);
    if (!t.empty()) language = std::string(t);
  }
  if (language && ascii_iequals(*language, "mermaid"))
    return CustomBlock{"mermaid", std::nullopt, nullptr, block.literal, "```mermaid\n" + block.literal + "\n```"};
  if (language && *language == "details")
    return CustomBlock{"details", std::nullopt, std::make_shared<DetailsToggle>(), block.literal, std::nullopt};
  return CustomBlock{"code", language, nullptr, block.literal, "```" + language.value_or("") + "\n" + block.literal + "\n```"};
}

std::function<void(std::string_view)> link_hook(gui::Sender<std::string> sender) {
  // A closed channel (the editor is gone) drops the link quietly.
  return [sender = std::move(sender)](std::string_view destination) { (void)sender.send(std::string(destination)); };
}

std::string link_event_text(std::string text) {
  constexpr std::string_view kWiki = "wiki:";
  if (!text.starts_with(kWiki)) return text;
  std::string out(kWiki);
  std::string_view rest = std::string_view(text).substr(kWiki.size());
  for (std::size_t i = 0; i < rest.size();) {
    if (rest.substr(i, 3) == "%20") {
      out += ' ';
      i += 3;
    } else {
      out += rest[i++];
    }
  }
  return out;
}

}  // namespace markdown

namespace releases {

namespace {
std::mutex g_lock;
std::optional<std::string> g_site;
}  // namespace

void set_site(std::string https_base) {
  std::lock_guard<std::mutex> l(g_lock);
  while (!https_base.empty() && https_base.back() == '/') https_base.pop_back();
  if (https_base.starts_with("https://")) g_site = std::move(https_base);
  else g_site.reset();  // only an HTTPS page is opened
}

std::optional<std::string> download_url() {
  std::lock_guard<std::mutex> l(g_lock);
  if (!g_site) return std::nullopt;
  return *g_site + "/download";
}

void register_open_releases(gui::App& app) {
  app.on_action<corvex::OpenReleases>([](const corvex::OpenReleases&, gui::App& cx) {
    if (auto url = download_url()) cx.platform().open_url(*url);
  });
}

}  // namespace releases
