/*
 * Checks how corvex shell commands are read: which command lines count as a call, what analyze()
 * returns for them, and which spans of a line command_word_ranges() marks as the command word. The
 * big table runs through bash(), which puts the display prefix in front, and both the result and
 * the expected value go through show(), so rows are compared as strings and a failing one prints
 * readable values. The last test calls the helpers for variable names, options, payloads and curl
 * data directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/chat/corvex_command.h"

using namespace corvex_command;
using Opt = std::optional<std::string>;

namespace {

// Two calls count as equal in these tests when this text is equal, so a field that is not printed
// here is not compared. Send{"Looks good", "reviewer"} becomes Send(reviewer, 'Looks good'), with
// the target first although the struct has the payload first.
std::string show(const std::optional<CorvexCommand>& c) {
  if (!c) return "none";
  // Quotes keep an empty string apart from a missing one: '' against a bare dash.
  auto o = [](const Opt& s) { return s ? "'" + *s + "'" : std::string("-"); };
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The type is tested at compile time, as the alternatives have different fields and a
        // branch must compile for its own type alone. An alternative not listed here lands in the
        // last branch and needs a text member.
        if constexpr (std::is_same_v<T, Send>) return "Send(" + v.target + ", " + o(v.payload) + ")";
        else if constexpr (std::is_same_v<T, TabNew>)
          return "TabNew(" + v.from + ", " + (v.agent ? "agent" : "terminal") + ", " + o(v.payload) + ")";
        else if constexpr (std::is_same_v<T, AgentStart>)
          return "AgentStart(" + o(v.space) + ", " + o(v.from) + ", " + o(v.prompt) + ")";
        else if constexpr (std::is_same_v<T, Docs>)
          return "Docs(" + std::to_string(static_cast<int>(v.action)) + ", " + v.name + ", " + o(v.target) + ", " +
                 o(v.payload) + (v.folder ? ", folder" : "") + (v.append ? ", append" : "") + ")";
        else if constexpr (std::is_same_v<T, Issue>)
          return "Issue(" + std::to_string(static_cast<int>(v.action)) + ", " + o(v.issue) + ", " + o(v.title) + ", " +
                 o(v.payload) + ")";
        else return "Simple(" + std::string(v.text) + ")";
      },
      *c);
}

// Goes through the display text alone; the separate command argument of analyze() is tested in
// DisplayTextAndCommand.
std::optional<CorvexCommand> bash(const std::string& command) { return analyze("Bash: " + command); }

}  // namespace

TEST(Analyze, RecognisedCalls) {
  // A row with nullopt is a line that must not be taken for a call. Leading assignments and the
  // words env, nice and time are stepped over, but sudo is not, and an assignment's name may not
  // start with a digit. The program may carry a path, yet its name has to be exactly corvex. A
  // quoted mention, as in echo 'corvex send x', is no call.
  struct Case {
    std::string command;
    std::optional<CorvexCommand> want;
  };
  // The expected values follow the structs' field order; for Docs that is action, folder, append,
  // target, payload, name. A piped or here-document body reaches send only through --stdin or a
  // lone dash, while docs write and issues comment take it without. An agent start followed by a
  // send to a variable becomes one AgentStart with the sent text as its prompt; the same send
  // alone keeps "$ID" as its target. In curl paths s%201 decodes to "s 1", but s%ff, which is not
  // valid UTF-8, stays as written.
  const Case cases[] = {
      {"corvex send reviewer Looks good", Send{"Looks good", "reviewer"}},
      {"corvex send - hi", std::nullopt},
      {"corvex send", std::nullopt},
      {"corvex send x   ", Send{std::nullopt, "x"}},
      {"FOO=1 env nice corvex docs read notes/plan.md", Docs{DocAction::Read, false, false, {}, {}, "notes/plan.md"}},
      {"sudo corvex hosts", std::nullopt},
      {"1=x corvex hosts", std::nullopt},
      {"/usr/local/bin/corvex issues list", Simple{"Listing the issues"}},
      {"./corvex issues list", Simple{"Listing the issues"}},
      {"corvexx issues list", std::nullopt},
      {"echo 'corvex send x'", std::nullopt},
      {"cd /repo && time corvex workspaces", Simple{"Listing the workspaces"}},
      {"ls | corvex pair", Simple{"Making a pairing offer for a phone or another PC"}},
      {"corvex hosts add x", Simple{"Pairing with another host"}},
      {"corvex hosts whatever", Simple{"Listing the hosts"}},
      {"corvex devices revoke d1", Simple{"Revoking a paired device"}},
      {"corvex devices", Simple{"Listing the paired devices"}},
      {"corvex tab show", Simple{"Looking up a tab"}},
      {"corvex tab", std::nullopt},
      {"corvex Docs read x", std::nullopt},
      {"corvex docs read", std::nullopt},
      {"corvex docs tree", Simple{"Listing the documents"}},
      {"corvex issues mine", Simple{"Looking up its issues"}},
      {"corvex issues frob", std::nullopt},
      // Payloads from here-documents, pipes and substitutions.
      {"cat <<EOF | corvex send reviewer --stdin\nline one\nline two\nEOF", Send{"line one\nline two", "reviewer"}},
      {"cat <<EOF | corvex send reviewer\nline one\nEOF", Send{std::nullopt, "reviewer"}},
      {"cat <<EOF | corvex send reviewer -\nbody\nEOF", Send{"body", "reviewer"}},
      {"printf '%s\\n' a b | corvex send x -", Send{"ab", "x"}},
      {"printf 'one\\ntwo\\t!' | corvex send x -", Send{"one\ntwo\t!", "x"}},
      {"printf '' | corvex send x -", Send{std::nullopt, "x"}},
      {"echo -n hello world | corvex send x -", Send{"hello world", "x"}},
      {"echo hi 2>/dev/null | corvex send x -", Send{"hi", "x"}},
      {"echo | corvex send x -", Send{std::nullopt, "x"}},
      {"corvex send x --stdin <<<'said here'", Send{"said here", "x"}},
      {"corvex send reviewer --stdin $(cat <<EOF\nthe body\nEOF\n)", Send{"the body", "reviewer"}},
      {"corvex send reviewer \"$(cat <<'EOF'\nquoted body\nEOF\n)\"", Send{"quoted body", "reviewer"}},
      {"corvex docs write notes/a.md 2>/dev/null <<EOF\nnew text\nEOF",
       Docs{DocAction::Write, false, false, {}, "new text", "notes/a.md"}},
      {"corvex docs write --append notes/a.md > out.txt <<EOF\nmore\nEOF",
       Docs{DocAction::Write, false, true, {}, "more", "notes/a.md"}},
      {"corvex docs create --folder plans <<EOF\nignored\nEOF", Docs{DocAction::Create, true, false, {}, {}, "plans"}},
      {"corvex docs rename notes/a.md b.md", Docs{DocAction::Rename, false, false, "b.md", {}, "notes/a.md"}},
      {"corvex docs move notes/a.md --in archive", Docs{DocAction::Move, false, false, "archive", {}, "notes/a.md"}},
      {"corvex docs move --in=/ notes/a.md", Docs{DocAction::Move, false, false, "/", {}, "notes/a.md"}},
      {"corvex docs delete x", Docs{DocAction::Delete, false, false, {}, {}, "x"}},
      // A backslash at a line's end does not continue the line.
      {"corvex send x hi \\\nthere", Send{"hi \\", "x"}},
      // Agents.
      {"corvex tab new --agent", std::nullopt},
      {"corvex tab new --from pane-1 --agent Fix the tests", AgentStart{{}, "pane-1", "Fix the tests"}},
      {"corvex tab new --from pane-1 Fix the tests", TabNew{false, "Fix the tests", "pane-1"}},
      {"corvex tab new --from=pane-2 htop", TabNew{false, "htop", "pane-2"}},
      {"ID=$(corvex tab new --from p1 --agent) && corvex send $ID Do it", AgentStart{{}, "p1", "Do it"}},
      {"X=$(corvex tab new --from p1 --agent) && corvex send $ID Do it", AgentStart{{}, "p1", "Do it"}},
      {"corvex send $ID Do it", Send{"Do it", "$ID"}},
      {"curl -X POST $HUB/api/spaces/s%201/tabs -d {kind:agent}", std::nullopt},
      {"curl -X POST $HUB/api/spaces/s%201/tabs -d '{ \"kind\" : \"agent\" }'", AgentStart{"s 1", {}, {}}},
      {"curl $HUB/api/spaces/s1/tabs?x=1 --data-raw=\"{'kind':'agent'}\"", AgentStart{"s1", {}, {}}},
      {"curl $HUB/api/spaces/s1/panes -d '{\"kind\":\"agent\"}'", std::nullopt},
      {"curl $HUB/api/spaces/s%ff/tabs/ --json '{\"kind\":\"agent\"}'", AgentStart{"s%ff", {}, {}}},
      {"curl $HUB/api/spaces/s1/tabs -d '{\"kind\":\"agent\"}' && corvex send $X hello",
       AgentStart{"s1", {}, "hello"}},
      // Issues.
      {"corvex issues comment eng-7 done", Issue{IssueAction::Comment, "ENG-7", {}, "done"}},
      {"corvex issues comment done", Issue{IssueAction::Comment, {}, {}, "done"}},
      {"echo looks fine | corvex issues comment ENG-7", Issue{IssueAction::Comment, "ENG-7", {}, "looks fine"}},
      {"corvex issues create Fix-login", Issue{IssueAction::Create, {}, "Fix-login", {}}},
      {"corvex issues update ab1-23 --status done", Issue{IssueAction::Update, "AB1-23", {}, {}}},
      {"corvex issues update 1A-2 --body <<EOF\nnew desc\nEOF", Issue{IssueAction::Update, {}, {}, "new desc"}},
  };
  // The loop goes on after a failed row, so the command is printed to tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(show(bash(c.command)), show(c.want)) << c.command;
}

TEST(Analyze, DisplayTextAndCommand) {
  // With no command beside it, this display text yields nothing.
  EXPECT_FALSE(analyze("Read: x"));
  EXPECT_EQ(show(analyze("Bash: corvex hosts")), show(Simple{"Listing the hosts"}));
  EXPECT_EQ(show(analyze("Bash: corvex hosts add")), show(Simple{"Pairing with another host"}));
  // A command given beside the display text wins over it.
  EXPECT_EQ(show(analyze("Read: x", "corvex devices")), show(Simple{"Listing the paired devices"}));
  // An empty command counts as none given, so the one in the display text is used.
  EXPECT_EQ(show(analyze("Bash: corvex devices", "")), show(Simple{"Listing the paired devices"}));
}

TEST(CommandWordRanges, MarksTheWordWhereItIsACommand) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  // Ranges are half-open offsets into the line: in "sudo corvex hosts" the word covers 5 to 10,
  // hence {5, 11}.
  struct Case {
    std::string line;
    Ranges want;
  };
  // Looser than analyze(): sudo, the odd assignment 1A=2 and the option -v are stepped over here.
  // Of a path the name alone is marked, so /usr/bin/corvex gives {9, 15}. A quoted word is not
  // marked, and a quote left open hides the rest of the line.
  const Case cases[] = {
      {"corvex send x", {{0, 6}}},
      {"sudo corvex hosts", {{5, 11}}},
      {"1A=2 -v corvex", {{8, 14}}},
      {"/usr/bin/corvex a && (corvex b)|corvex c", {{9, 15}, {22, 28}, {32, 38}}},
      {"echo corvex", {}},
      {"echo 'corvex send x'", {}},
      {"\"/x/corvex\" y", {}},
      {"ls 2>&1; corvex", {{9, 15}}},
      {"x ' unclosed corvex", {}},
      {"env\ncorvex", {{4, 10}}},
      {"corvexx", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(command_word_ranges(c.line), c.want) << c.line;
}

TEST(Helpers, NamesOptionsAndPayloads) {
  // A name starts with a letter or an underscore and goes on with letters, digits and underscores.
  // An empty name is refused.
  EXPECT_EQ(assignment_name("NAME=value"), Opt("NAME"));
  EXPECT_EQ(assignment_name("_a1=x"), Opt("_a1"));
  EXPECT_EQ(assignment_name("1A=x"), std::nullopt);
  EXPECT_EQ(assignment_name("=x"), std::nullopt);
  EXPECT_EQ(assignment_name("A-B=x"), std::nullopt);
  // The whole word has to be one variable: a missing $, an empty or unclosed brace, a leading
  // digit or text after the name gives nullopt.
  for (const char* bad : {"$", "${", "${}", "$1", "$A-B", "${A", "ID"}) EXPECT_EQ(shell_variable_name(bad), std::nullopt) << bad;
  EXPECT_EQ(shell_variable_name("$ID"), Opt("ID"));
  EXPECT_EQ(shell_variable_name("${_x9}"), Opt("_x9"));

  const std::vector<std::string> args = {"--from", "a", "--from=b", "--in"};
  // The earliest spelling wins, whichever form it has: "--from a" here, "--from=b" in the next
  // check, where the order is swapped.
  EXPECT_EQ(option_value(args, "--from"), Opt("a"));
  EXPECT_EQ(option_value({"--from=b", "--from", "a"}, "--from"), Opt("b"));
  EXPECT_EQ(option_value(args, "--in"), std::nullopt);  // the last word has no value

  // Words on the command line win over piped text unless they are a lone dash or the stdin flag is
  // set. With the flag but nothing piped, the words stand.
  EXPECT_EQ(payload_text({"a", "b"}, false, "piped"), Opt("a b"));
  EXPECT_EQ(payload_text({"-"}, false, "piped \n"), Opt("piped"));
  EXPECT_EQ(payload_text({"a"}, true, std::nullopt), Opt("a"));
  EXPECT_EQ(payload_text({"a"}, true, "piped"), Opt("piped"));
  // Trimming is at the end only, and there it also takes U+2003, a Unicode space. Text that is
  // blank throughout counts as no payload.
  EXPECT_EQ(payload_text({"  lead", "end\u2003"}, false, {}), Opt("  lead end"));
  EXPECT_EQ(payload_text({" \t"}, false, {}), std::nullopt);

  // An option at the very end still yields a value, the empty string.
  EXPECT_EQ(curl_data_values({"-X", "POST", "-d", "a", "--json=b", "--data"}),
            (std::vector<std::string>{"a", "b", ""}));
  // Taking a word as a value does not use it up: --data is the value of -d and then an option
  // itself, with the value x.
  EXPECT_EQ(curl_data_values({"-d", "--data", "x"}), (std::vector<std::string>{"--data", "x"}));
}
