// Hub pages made safe for the browser: the policy check, where the guard script goes, the outer
// document, file names, and the private folder the files are written to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/test_files.h"
#include "state/dashboard/dashboards.h"

namespace {

// The shortest page start that has_policy() accepts; tests put it in front of content that should
// pass.
const std::string kPolicy = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'none'">)";
// Only the opening of the guard script, enough to find where wrap() puts it without fixing the
// rest of its text.
const std::string kGuardStart = "<script>for(const n of [";

// The inner document as the frame gets it (unescaped again), from a written outer document.
std::string inner_of(const std::string& outer) {
  // The closing marker holds a raw quote, which the escaped page cannot contain, so the cut ends
  // where the attribute does. The opening marker is 8 characters long: found at 100 with the
  // closing one at 150, it gives 42 characters from 108 on.
  const std::string from = "srcdoc=\"";
  auto a = outer.find(from);
  auto b = outer.rfind("\"></iframe>");
  std::string s = outer.substr(a + from.size(), b - a - from.size());
  std::string out;
  // One pass from left to right, and a decoded character is not looked at again: "&amp;lt;"
  // becomes "&lt;" and not "<". That undoes exactly one round of escaping.
  for (std::size_t i = 0; i < s.size();) {
    bool hit = false;
    for (auto [entity, c] : {std::pair{"&quot;", '"'}, {"&amp;", '&'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}}) {
      std::string_view e = entity;
      if (s.compare(i, e.size(), e) == 0) {
        out += c;
        i += e.size();
        hit = true;
        break;
      }
    }
    // No entity starts here, so one byte is copied as it is.
    if (!hit) out += s[i++];
  }
  return out;
}

TEST(Sandbox, PolicyCheck) {
  EXPECT_TRUE(dashboards::has_policy("<!doctype html>" + kPolicy));
  // Letter case does not matter, but the two refusals below show that the spelling does: single
  // quotes or a second space are not recognised, although a browser would read them the same way.
  EXPECT_TRUE(dashboards::has_policy("<META HTTP-EQUIV=\"CONTENT-SECURITY-POLICY\" content=\"x\">"));
  EXPECT_FALSE(dashboards::has_policy("<meta http-equiv='content-security-policy' content=\"x\">"));
  EXPECT_FALSE(dashboards::has_policy("<meta  http-equiv=\"content-security-policy\" content=\"x\">"));
  // After 4090 spaces only the first 6 bytes of the tag fall inside the limit.
  EXPECT_FALSE(dashboards::has_policy(std::string(4090, ' ') + kPolicy));  // not wholly in the first 4096 bytes
}

TEST(Sandbox, GuardScriptPlacement) {
  struct Case {
    std::string page;
    std::string before_guard;
  };
  // The guard goes after a leading doctype and a policy tag that directly follows it. In the third
  // case <head> stands between the two, so the guard lands right after the doctype; with neither
  // at the start it comes first of all.
  const Case cases[] = {
      {"\xEF\xBB\xBF\n\n<!DOCTYPE html>\n" + kPolicy + "<p>x</p>", "\xEF\xBB\xBF\n\n<!DOCTYPE html>\n" + kPolicy},
      {kPolicy + "<p>x</p>", kPolicy},
      {"<!doctype html><head>" + kPolicy + "</head>", "<!doctype html>"},
      {"<p>no doctype</p>", ""},
  };
  for (const auto& c : cases) {
    const std::string inner = inner_of(dashboards::wrap("t", c.page));
    EXPECT_EQ(inner.substr(0, c.before_guard.size()), c.before_guard);
    EXPECT_EQ(inner.compare(c.before_guard.size(), kGuardStart.size(), kGuardStart), 0) << c.page;
    // The rest of the page must follow the guard's closing tag directly, so nothing is lost or
    // repeated around the insertion.
    EXPECT_NE(inner.find("</script>" + c.page.substr(c.before_guard.size())), std::string::npos);
  }
}

TEST(Sandbox, OuterDocumentLocksThePageIn) {
  // The title holds all five characters that get escaped, and it is used twice: as element text
  // and inside a quoted attribute.
  const std::string outer = dashboards::wrap("Sales <Q3> & \"more\" 'x'", "<p>hi</p>");
  // rfind() with position 0 tests for a prefix, so the policy has to come before the title and the
  // frame.
  EXPECT_EQ(outer.rfind("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; ", 0), 0u);
  EXPECT_NE(outer.find("connect-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none'; form-action 'none'; base-uri 'none'\">"),
            std::string::npos);
  const std::string title = "Sales &lt;Q3&gt; &amp; &quot;more&quot; &#39;x&#39;";
  EXPECT_NE(outer.find("<title>" + title + "</title>"), std::string::npos);
  EXPECT_NE(outer.find("<iframe sandbox=\"allow-scripts\" allow=\"\" referrerpolicy=\"no-referrer\" title=\"" + title + "\" srcdoc=\""),
            std::string::npos);
  EXPECT_NE(outer.find("&lt;p&gt;hi&lt;/p&gt;\"></iframe></body></html>"), std::string::npos);
  EXPECT_EQ(dashboards::escape_html("a&b"), "a&amp;b");
}

TEST(Sandbox, Slugs) {
  struct Case {
    const char* title;
    std::string want;
  };
  // A typed hyphen is kept, while a space or dot adds one only where none stands before it. So "a
  // - b" gives "a--b", from the first space and the hyphen, and "a- b" gives "a-b". Hyphens at the
  // end are dropped, and a title with nothing left becomes "dashboard".
  for (const Case& c : {Case{"Weekly Sales.Report", "Weekly-Sales-Report"}, Case{" !!! ... ", "dashboard"}, Case{"a - b", "a--b"},
                        Case{"a- b", "a-b"}, Case{"end - ", "end"}, Case{"snake_case", "snake_case"}, Case{"", "dashboard"}}) {
    EXPECT_EQ(dashboards::slug(c.title), c.want) << c.title;
  }
  // Long titles are cut to 60 characters.
  EXPECT_EQ(dashboards::slug(std::string(200, 'x')), std::string(60, 'x'));
}

TEST(Sandbox, WritesPrivateFilesAndRefusesPagesWithoutPolicy) {
  TempFolder tmp{"sandbox"};
  // Sends the files into the test's own folder; the variable is removed at the end because that
  // folder goes away with tmp.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  auto refused = dashboards::write_sandboxed_page("x", "<p>no policy</p>");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "This page came without its safety policy, so corvex did not open it.");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));  // nothing made on disk

  auto first = dashboards::write_sandboxed_page("Weekly sales", kPolicy + "<p>1</p>");
  auto second = dashboards::write_sandboxed_page("Weekly sales", kPolicy + "<p>2</p>");
  ASSERT_TRUE(first && second);
  const auto folder = std::filesystem::path(*first).parent_path();
  // Pages written one after the other share a folder, and the same title still gives two different
  // files.
  EXPECT_EQ(folder, std::filesystem::path(*second).parent_path());
  EXPECT_EQ(folder.parent_path(), tmp.path());
  EXPECT_EQ(folder.filename().string().rfind("corvex-pages-", 0), 0u);
  // The prefix "corvex-pages-" is 13 characters long and 16 more follow it.
  EXPECT_EQ(folder.filename().string().size(), 13u + 16u);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(std::filesystem::path(*first).filename().string().rfind("Weekly-sales-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  // The mask strips the file type bits, leaving the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The folder gone: a new one. Replaced by someone's open folder or a link: a new one too.
  std::filesystem::remove_all(folder);
  auto third = dashboards::write_sandboxed_page("t", kPolicy);
  ASSERT_TRUE(third);
  const auto folder3 = std::filesystem::path(*third).parent_path();
  EXPECT_NE(folder3, folder);
  std::filesystem::remove_all(folder3);
  // The same name comes back as a folder with open rights. chmod() sets them because the umask may
  // narrow what create_directory() gives.
  std::filesystem::create_directory(folder3);
  ::chmod(folder3.c_str(), 0777);
  auto fourth = dashboards::write_sandboxed_page("t", kPolicy);
  ASSERT_TRUE(fourth);
  EXPECT_NE(std::filesystem::path(*fourth).parent_path(), folder3);
  const auto folder4 = std::filesystem::path(*fourth).parent_path();
  std::filesystem::remove_all(folder4);
  // The link leads to a real directory of the same user, so a check that followed it would see an
  // ordinary folder.
  std::filesystem::create_directory_symlink(tmp.path(), folder4);
  auto fifth = dashboards::write_sandboxed_page("t", kPolicy);
  ASSERT_TRUE(fifth);
  EXPECT_NE(std::filesystem::path(*fifth).parent_path(), folder4);
  unsetenv("TMPDIR");
}

TEST(Sandbox, FreshnessTexts) {
  // A fixed time, so the labels do not depend on when the test runs.
  const std::int64_t now = 1'700'000'000'000;
  EXPECT_EQ(dashboards::updated_label(now - 30'000, now), "Updated just now");
  EXPECT_EQ(dashboards::updated_label(now - 5 * 60'000, now), "Updated 5m ago");
  // Forty days come to 3,456,000,000 ms, more than a 32-bit int holds, hence 40LL. At that age the
  // label no longer counts in "ago".
  const std::string old = dashboards::updated_label(now - 40LL * 86'400'000, now);
  EXPECT_EQ(old.rfind("Updated ", 0), 0u);
  EXPECT_EQ(old.find("ago"), std::string::npos);
}

}  // namespace
