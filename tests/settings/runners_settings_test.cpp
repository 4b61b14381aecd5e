/*
 * Pins down, by input and exact expected output, the functions that check what is typed for a
 * runner, word the lines about hosts and runners, and build the JSON body that adds one. The first
 * tests feed single strings to the checks; the form tests then send whole field sets through
 * can_submit and add_runner_body, which have to refuse the same kinds of bad value. The text tests
 * change one struct step by step, so each expectation depends on the assignments above it. Texts
 * are compared whole, so a changed word, space or JSON key order fails a test.
 */
#include "state/settings/runners.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace {

using namespace runners_settings;

TEST(RunnersSettingsChecks, Repository) {
  struct Case {
    const char* text;
    bool ok;
  };
  // One slash with something on both sides is required. Blanks around the whole text are ignored,
  // but a blank inside either part fails. The last row spells its accented letters as UTF-8 bytes:
  // characters outside ASCII are refused.
  for (const Case& c : std::vector<Case>{{"octo/repo", true},
                                         {"my-org/my.repo_1", true},
                                         {"  octo/repo \t", true},
                                         {"", false},
                                         {"octo", false},
                                         {"/repo", false},
                                         {"octo/", false},
                                         {"octo/re/po", false},
                                         {"octo repo/x", false},
                                         {"octo/rep o", false},
                                         {"\xc3\xa9t\xc3\xa9/repo", false}})
    EXPECT_EQ(is_repository(c.text), c.ok) << c.text;
}

TEST(RunnersSettingsChecks, Limits) {
  struct Case {
    const char* text;
    std::uint32_t max;
    LimitInput want;
  };
  // Blank text is an outcome of its own, not an error. Digits are read as decimal, so "050" is 50
  // and not octal 40. The 23-digit row is paired with the largest 32-bit maximum on purpose: a
  // parser that wrapped or clamped the number would land inside the range and wrongly call it
  // valid.
  for (const Case& c : std::vector<Case>{{"", 100, LimitInput::empty()},
                                         {"  ", 100, LimitInput::empty()},
                                         {"100", 100, LimitInput::valid(100)},
                                         {" +50 ", 100, LimitInput::valid(50)},
                                         {"050", 100, LimitInput::valid(50)},
                                         {"007", 100, LimitInput::valid(7)},
                                         {"0", 100, LimitInput::invalid()},
                                         {"101", 100, LimitInput::invalid()},
                                         {"-1", 100, LimitInput::invalid()},
                                         {"+", 100, LimitInput::invalid()},
                                         {"-", 100, LimitInput::invalid()},
                                         {"++5", 100, LimitInput::invalid()},
                                         {"1.5", 100, LimitInput::invalid()},
                                         {"5%", 100, LimitInput::invalid()},
                                         {"4294967296", 100, LimitInput::invalid()},
                                         {"99999999999999999999999", 0xFFFFFFFFu, LimitInput::invalid()},
                                         {"4294967295", 0xFFFFFFFFu, LimitInput::valid(4294967295u)},
                                         {"6400", 6400, LimitInput::valid(6400)},
                                         {"6401", 6400, LimitInput::invalid()}})
    EXPECT_EQ(parse_limit(c.text, c.max), c.want) << c.text;
}

TEST(RunnersSettingsChecks, SshDestination) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Ports, bracketed IPv6 addresses and underscores pass; inner blanks, slashes and non-ASCII
  // bytes do not. When adding rows, remember that a hex escape takes in every hex digit after it:
  // the x after \xb6 ends the escape, but a letter from a to f would not.
  for (const Case& c : std::vector<Case>{{"ci@build-box", true},
                                         {"  ci@build-box  ", true},
                                         {"build-box:2222", true},
                                         {"ci@[fe80::1]", true},
                                         {"my_host.example.org", true},
                                         {"", false},
                                         {"ci @box", false},
                                         {"ci@box/x", false},
                                         {"b\xc3\xb6x", false},
                                         // ssh would take it for an option
                                         {"-oProxyCommand=x", false}})
    EXPECT_EQ(is_ssh_destination(c.text), c.ok) << c.text;
}

// Fixes the id as h1 and the name as box, which the removal messages below expect. Status, error,
// runners and stale keep their defaults until a test sets them.
api::RunnerHostSummary host(std::string transport, std::optional<std::string> ssh, std::optional<std::string> run_as) {
  api::RunnerHostSummary h;
  h.host.id = "h1";
  h.host.name = "box";
  h.host.transport = std::move(transport);
  h.host.ssh = std::move(ssh);
  h.host.run_as = std::move(run_as);
  return h;
}

TEST(RunnersSettingsTexts, HostLine) {
  EXPECT_EQ(host_line(host("local", std::nullopt, std::nullopt)), "This computer");
  // The transport is compared with case, so "Local" gets the ssh wording. A missing destination
  // leaves its slot empty: hence the trailing space here and the two spaces before "as" in the
  // next check.
  EXPECT_EQ(host_line(host("Local", std::nullopt, std::nullopt)), "ssh ");
  EXPECT_EQ(host_line(host("ssh", std::nullopt, "gha")), "ssh  as gha");
  auto h = host("ssh", "ci@box", "gha-runner");
  // The status has to hold a value before its members are set through the arrow. Its presence adds
  // the parts after the first dot; with the defaults they read "not downloaded" and "none".
  h.status = api::RunnerHostStatus{};
  h.status->arch = "arm64";
  h.status->version = "0.4.1";
  EXPECT_EQ(host_line(h), "ssh ci@box as gha-runner \u00b7 linux-arm64 \u00b7 corvex-runner 0.4.1 \u00b7 actions/runner not downloaded "
                          "\u00b7 Docker none");
  h.status->runner_version = "2.321.0";
  h.status->docker.rootless = true;
  EXPECT_EQ(host_line(h), "ssh ci@box as gha-runner \u00b7 linux-arm64 \u00b7 corvex-runner 0.4.1 \u00b7 actions/runner 2.321.0 "
                          "\u00b7 Docker rootless");
}

TEST(RunnersSettingsTexts, ManagerNote) {
  const std::string off =
      "Turn it on on the one host whose gh login fetches tokens: it keeps the hosts, and registers ephemeral runners again after "
      "each job.";
  EXPECT_EQ(manager_note(std::nullopt), off);
  api::RunnersOverview o;
  // An id alone does not make this a manager: until the flag is set, the text is the same as with
  // no overview at all.
  o.manager_id = "m1";
  EXPECT_EQ(manager_note(o), off);
  o.manager = true;
  EXPECT_EQ(manager_note(o), "Manager id m1 \u00b7 gh: ");
  o.gh.reason = "not logged in";
  EXPECT_EQ(manager_note(o), "Manager id m1 \u00b7 gh: not logged in");
  // The reason set above is still there, so this also shows that ok wins over a leftover reason.
  o.gh.ok = true;
  o.gh.user = "octo";
  EXPECT_EQ(manager_note(o), "Manager id m1 \u00b7 gh: logged in as octo");
}

TEST(RunnersSettingsTexts, RunnerRowWords) {
  api::RunnerSummary r;
  r.host_id = "h1";
  r.name = "r1";
  r.labels = {"self-hosted", "gpu"};
  r.arch = "arm64";
  EXPECT_EQ(runner_key(r), "h1/r1");
  // The fixed chips and the architecture come first, then the runner's own labels. Duplicates are
  // kept, so "self-hosted" appears twice.
  EXPECT_EQ(runner_chips(r), (std::vector<std::string>{"self-hosted", "Linux", "ARM64", "self-hosted", "gpu"}));
  r.arch = "";
  // Index 2 is the architecture chip; an empty architecture falls back to X64.
  EXPECT_EQ(runner_chips(r)[2], "X64");

  // A runner with no manager is not foreign; it takes a manager id that differs from ours.
  EXPECT_FALSE(is_foreign(r, "m1"));
  r.managed_by = "m1";
  EXPECT_FALSE(is_foreign(r, "m1"));
  r.managed_by = "m2";
  EXPECT_TRUE(is_foreign(r, "m1"));

  EXPECT_EQ(action_verb("take-over"), "take over");
  EXPECT_EQ(action_verb("restart"), "restart");

  api::RunnerJob job;
  job.workflow = "CI";
  job.job = "test";
  EXPECT_EQ(current_job_line(job), "Running CI / test");
  // The job's name, once set, replaces its key in the line: "unit tests" instead of "test".
  job.name = "unit tests";
  EXPECT_EQ(current_job_line(job), "Running CI / unit tests");
  EXPECT_TRUE(is_web_address("https://github.com/o/r/actions/runs/1"));
  EXPECT_FALSE(is_web_address("file:///etc/passwd"));
  EXPECT_FALSE(is_web_address("javascript:alert(1)"));
}

TEST(RunnersSettingsTexts, HostErrorLine) {
  auto h = host("ssh", "box", std::nullopt);
  h.stale = true;
  EXPECT_EQ(host_error_line(h), std::nullopt);  // stale without an error: no line
  h.error = "ssh: connect timed out";
  EXPECT_EQ(host_error_line(h), "ssh: connect timed out");  // no runners: nothing was last seen
  // Two default runners are enough, as their content does not show in the line. The suffix needs
  // an error, a stale host and at least one runner together.
  h.runners.resize(2);
  EXPECT_EQ(host_error_line(h), "ssh: connect timed out (runners as last seen)");
  h.stale = false;
  EXPECT_EQ(host_error_line(h), "ssh: connect timed out");
}

TEST(RunnersSettingsTexts, RemoveConfirmationFollowsReach) {
  api::RunnerSummary r;
  r.name = "r1";
  r.repo = "octo/web";
  auto h = host("ssh", "box", std::nullopt);
  Confirmation c = remove_confirmation(r, h);
  EXPECT_EQ(c.title, "Remove r1?");
  EXPECT_EQ(c.confirm_label, "Remove runner");
  EXPECT_EQ(c.message, "It is unregistered from octo/web and its unit, work dir and files are deleted on box. A job it runs is cancelled.");
  // For a host out of reach the message must not promise that files are deleted there, so it names
  // the command to run on the host instead.
  h.stale = true;
  EXPECT_EQ(remove_confirmation(r, h).message,
            "box cannot be reached: the runner is removed on GitHub only, and its files stay on the host until corvex-runner "
            "remove r1 --local-only runs there.");
}

TEST(RunnersSettingsForm, Body) {
  RunnerFields f;
  f.repo = "  octo/web ";
  f.labels = " gpu, big ";
  f.memory = "85";
  // The repository is trimmed but the labels are sent as typed, blanks included. An empty name and
  // an unset limit become null, while "85" becomes a number.
  auto body = add_runner_body("h 1", f);
  ASSERT_TRUE(body);
  EXPECT_EQ(json::to_text(*body),
            R"({"hostId":"h 1","repo":"octo/web","name":null,"labels":" gpu, big ","ephemeral":false,)"
            R"("limits":{"cpuQuotaPercent":null,"memoryMaxPercent":85}})");
  // Builds on the fields above: repository and labels carry over. The name is trimmed, "+200" is
  // sent as 200, and the cleared memory goes back to null.
  f.name = " r9 ";
  f.cpu = "+200";
  f.memory = "";
  f.ephemeral = true;
  EXPECT_EQ(json::to_text(*add_runner_body("h1", f)),
            R"({"hostId":"h1","repo":"octo/web","name":"r9","labels":" gpu, big ","ephemeral":true,)"
            R"("limits":{"cpuQuotaPercent":200,"memoryMaxPercent":null}})");

  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and the braced list could not be looped over.
  for (auto broken : {+[](RunnerFields& x) { x.repo = ""; }, +[](RunnerFields& x) { x.cpu = "6401"; },
                      +[](RunnerFields& x) { x.memory = "0"; }}) {
    // Each round breaks a fresh copy of valid fields, so one fault alone has to stop both the
    // submit check and the body.
    RunnerFields g = f;
    broken(g);
    EXPECT_FALSE(can_submit(g));
    EXPECT_FALSE(add_runner_body("h1", g));
  }
}

TEST(RunnersSettingsForm, AddedMessage) {
  // With no hints the text still ends in the space that would separate them.
  EXPECT_EQ(added_message({}), "Added. ");
  EXPECT_EQ(added_message({"No gh scope.", "Docker is missing."}), "Added. No gh scope. Docker is missing.");
}

}  // namespace
