/*
 * Checks what the slash and mention menus offer and what a choice does to the document. menu_items
 * filters and ranks entries by the mode and query of the menu; choose then edits the row, may
 * switch the same menu to a second list, and reports the caret and other effects in its outcome.
 * Choices are also remembered in a list shared by all tests, so those that read it depend on what
 * was chosen last.
 */
#include <gtest/gtest.h>

#include "state/block_editor/slash.h"
#include "state/block_editor/slash_menu.h"

using namespace slash;

namespace {

std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.label());
  return out;
}

api::Mentionable mention(std::string kind, std::string id, std::optional<std::string> identifier, std::string title,
                         std::string workspace) {
  api::Mentionable m;
  m.kind = std::move(kind);
  m.id = std::move(id);
  m.identifier = std::move(identifier);
  m.title = std::move(title);
  m.workspace_id = std::move(workspace);
  return m;
}

// A one-row document holding `text`, with a menu opened at the last "/" (or "@").
struct Fixture {
  blocks::Doc doc;
  Menu menu;
  explicit Fixture(std::string_view text, char trigger = '/') {
    doc.set_markdown(text);
    menu.row = doc.rows()[0].key;
    // The text must contain the trigger. The last one counts: "See /doc" gives start 4 and the
    // query "doc".
    menu.start = doc.rows()[0].content.text.rfind(trigger);
    menu.query = doc.rows()[0].content.text.substr(menu.start + 1);
    menu.mode = trigger == '@' ? Mode::Mention : Mode::Commands;
  }
  Outcome pick(const MenuItem& item) {
    // The caret is put at the end of the row, right after the query. Both dates are fixed, so the
    // result does not depend on the clock.
    return choose(doc, menu, doc.rows()[0].content.text.size(), item, {"2026-12-19", "2026-12-20"});
  }
  // The tag stays at its default, which stands for a command; an id that is not in the catalogue
  // gives a default item.
  MenuItem command(std::string_view id) {
    for (auto& c : catalogue())
      if (c.id == id) {
        MenuItem m;
        m.command = c;
        return m;
      }
    return {};
  }
};

}  // namespace

TEST(SlashMenu, RankingAndRecent) {
  slash_menu::clear_recent();
  Sources src;
  Menu menu;
  menu.query = "to";
  // Labels that begin with the query come first, then those with a later word beginning with it.
  // The last three labels do not contain "to" at all and match through their keywords.
  EXPECT_EQ(labels(menu_items(menu, src)), (std::vector<std::string>{"Today", "Tomorrow", "Link to a document",
                                                                     "Checklist", "Mention issue", "Mention document"}));
  menu.query = "";
  EXPECT_EQ(menu_items(menu, src).size(), 18u);
  src.writing_service = true;
  EXPECT_EQ(menu_items(menu, src).size(), 19u);

  // Recent commands come first in their own group; a remembered mention id takes no place there.
  src.recent = {"mention-id-1", "quote", "h2", "text", "table"};
  auto items = menu_items(menu, src);
  // The 19 commands are joined by three recent ones. Without the mention id four are left, and
  // "table", the fourth, finds no room. A recent command is still listed in its usual group, so
  // "text" appears twice in a row.
  ASSERT_EQ(items.size(), 22u);
  EXPECT_EQ(items[0].command.id, "quote");
  EXPECT_EQ(items[0].command.group, "Recent");
  EXPECT_EQ(items[2].command.id, "text");
  EXPECT_EQ(items[3].command.id, "text");
  EXPECT_EQ(items[3].command.group, "Text");
  // With a query the recent list breaks ties inside a tier.
  menu.query = "h";
  src.recent = {"h3"};
  // All headings match "h" equally well, so the recent one moves ahead of them.
  EXPECT_EQ(labels(menu_items(menu, src))[0], "Heading 3");

  // The query is trimmed and its case folded before matching. A lower tier is better: 0 for the
  // start of the label, 1 for the start of a later word, 2 for a keyword, 3 for a match inside a
  // word.
  EXPECT_EQ(match_tier(" Sub ", "Heading 2", {"subtitle"}), 2);
  EXPECT_EQ(match_tier("doc", "Link to a document", {}), 1);
  EXPECT_EQ(match_tier("ead", "Heading", {}), 3);
  EXPECT_FALSE(match_tier("zz", "Heading", {}));
  // Case folds both ways over the whole of Unicode; accents are letters of their own.
  EXPECT_EQ(match_tier("\xC3\xA9" "co", "\xC3\x89" "cole", {}), 0);
  EXPECT_EQ(match_tier("CAF", "Caf\xC3\xA9", {}), 0);
  EXPECT_FALSE(match_tier("cafe", "Caf\xC3\xA9", {}));
}

TEST(SlashMenu, SubLists) {
  Sources src;
  src.document_titles = {"Roadmap", "Release notes", "Notes"};
  src.mentionables = {mention("doc", "d1", std::nullopt, "Other space doc", "w2"),
                      mention("issue", "i1", "ENG-7", "Crash on start", "w1"),
                      mention("doc", "d2", std::nullopt, "Design notes", "w1")};
  Menu menu;
  menu.mode = Mode::CodeLanguage;
  menu.query = "ty";
  EXPECT_EQ(labels(menu_items(menu, src))[0], "TypeScript");
  menu.mode = Mode::Diagram;
  menu.query = "";
  EXPECT_EQ(menu_items(menu, src).size(), 8u);
  menu.mode = Mode::WikiLink;
  menu.query = "notes";
  // "Notes" comes last in the source but matches from its start, so it passes "Release notes".
  EXPECT_EQ(labels(menu_items(menu, src)), (std::vector<std::string>{"Notes", "Release notes"}));

  menu.mode = Mode::Mention;
  menu.query = "";
  EXPECT_EQ(labels(menu_items(menu, src)), (std::vector<std::string>{"Other space doc", "ENG-7  Crash on start", "Design notes"}));
  src.workspace_id = "w1";
  // Entries of the current workspace move to the front, and within each part the source order is
  // kept.
  EXPECT_EQ(labels(menu_items(menu, src)), (std::vector<std::string>{"ENG-7  Crash on start", "Design notes", "Other space doc"}));
  menu.mode = Mode::MentionIssue;
  EXPECT_EQ(menu_items(menu, src).size(), 1u);
}

TEST(SlashMenu, ChoosingCommands) {
  slash_menu::clear_recent();
  {
    Fixture f("Intro /h2");
    auto out = f.pick(f.command("h2"));
    EXPECT_TRUE(out.close_menu && out.changed);
    EXPECT_EQ(f.doc.rows()[0].kind, blocks::BlockKind::heading(2));
    EXPECT_EQ(f.doc.rows()[0].content.text, "Intro");
    EXPECT_EQ(out.caret, (blocks::Caret{0, 5}));
  }
  {
    Fixture f("a /h2");
    f.doc.row(0).content.replace_range(5, 5, " tail", {});
    // The caret at 5 ends the query, so only 2..5 is removed. The blanks on both sides of it stay,
    // which gives two in a row.
    auto out = choose(f.doc, f.menu, 5, f.command("h2"), {});
    EXPECT_EQ(f.doc.rows()[0].content.text, "a  tail");  // only the slash and query go
    (void)out;
  }
  {
    Fixture f("Intro /ai");
    auto out = f.pick(f.command("ai"));
    EXPECT_TRUE(out.open_assistant);
    // The row keeps its kind and its trailing blank, while turning it into a heading above trimmed
    // that blank.
    EXPECT_EQ(f.doc.rows()[0].content.text, "Intro ");
  }
  {
    Fixture f("Intro /co");
    // Code takes two choices. The first removes the query but keeps the slash, and leaves the menu
    // open on the languages; the second does the edit.
    auto out = f.pick(f.command("code"));
    EXPECT_FALSE(out.close_menu);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(f.menu.mode, Mode::CodeLanguage);
    EXPECT_EQ(f.doc.rows()[0].content.text, "Intro /");
    MenuItem plain;
    plain.tag = MenuItem::Tag::Language;
    plain.language = languages()[0];
    out = f.pick(plain);
    // The row already has text, so the code block gets a row of its own below it.
    ASSERT_EQ(f.doc.size(), 2u);
    EXPECT_EQ(f.doc.rows()[0].content.text, "Intro");
    EXPECT_EQ(f.doc.rows()[1].kind, blocks::BlockKind::code(""));
    EXPECT_EQ(out.caret, (blocks::Caret{1, 0}));
  }
  {
    Fixture f("/table");
    auto out = f.pick(f.command("table"));
    // Nothing is left of the row once the command is removed, so the table takes its place instead
    // of adding a row.
    ASSERT_EQ(f.doc.size(), 1u);
    EXPECT_EQ(f.doc.rows()[0].kind, blocks::BlockKind::table());
    EXPECT_EQ(f.doc.rows()[0].content.text.size(), 76u);
    EXPECT_EQ(f.doc.rows()[0].content.text.substr(2, 8), "Column 1");
    // The selection covers the eight characters of the first heading, so typing replaces it.
    EXPECT_EQ(out.select, (std::pair<std::size_t, std::size_t>{2, 10}));
    EXPECT_EQ(out.fresh_table, std::string(kTableTemplate));
    Fixture g("text /table");
    g.pick(g.command("table"));
    EXPECT_EQ(g.doc.size(), 2u);
  }
  {
    Fixture f("x /div");
    auto out = f.pick(f.command("divider"));
    // The caret cannot stay in the divider, so an empty paragraph follows it.
    ASSERT_EQ(f.doc.size(), 3u);
    EXPECT_EQ(f.doc.rows()[1].kind, blocks::BlockKind::divider());
    EXPECT_EQ(f.doc.rows()[2].kind, blocks::BlockKind::paragraph());
    EXPECT_EQ(out.caret, (blocks::Caret{2, 0}));
  }
  {
    Fixture f("Due /today");
    f.pick(f.command("today"));
    EXPECT_EQ(f.doc.rows()[0].content.text, "Due 2026-12-19");
  }
  {
    Fixture f("/call");
    f.doc.row(0).content.replace_range(5, 5, "", {});
    auto out = f.pick(f.command("callout"));
    EXPECT_EQ(f.doc.rows()[0].kind, blocks::BlockKind::quote());
    EXPECT_EQ(f.doc.markdown(), "> **Note:** \n");
    // The caret lands after the six characters of "Note: "; the asterisks exist only in the
    // markdown.
    EXPECT_EQ(out.caret, (blocks::Caret{0, 6}));
  }
  EXPECT_EQ(slash_menu::recent()[0], "callout");
}

TEST(SlashMenu, ChoosingLinksAndMentions) {
  {
    Fixture f("See /doc");
    f.menu.mode = Mode::WikiLink;
    MenuItem t;
    t.tag = MenuItem::Tag::DocumentTitle;
    t.title = "Roadmap";
    auto out = f.pick(t);
    EXPECT_EQ(f.doc.markdown(), "See [[Roadmap]] \n");
    EXPECT_EQ(f.doc.rows()[0].content.text, "See Roadmap ");
    // The link text begins at 4, takes 7 characters and is followed by a blank, so the caret is at
    // 12.
    EXPECT_EQ(out.caret, (blocks::Caret{0, 12}));
  }
  {
    Fixture f("Ask @eng", '@');
    MenuItem m;
    m.tag = MenuItem::Tag::Mention;
    m.mention = mention("issue", "i1", "ENG-7", "Crash", "w1");
    f.pick(m);
    EXPECT_EQ(f.doc.rows()[0].content.text, "Ask @ENG-7 ");
    // The "@" is part of the row's text but stands before the link in the markdown.
    EXPECT_EQ(f.doc.markdown(), "Ask @[ENG-7](issue:i1) \n");
    // A mention is remembered by its id, in the same list as the commands.
    EXPECT_EQ(slash_menu::recent()[0], "i1");
    m.mention = mention("doc", "d2", std::nullopt, "Design", "w1");
    Fixture g("@", '@');
    g.pick(m);
    // Without an identifier the title is shown.
    EXPECT_EQ(g.doc.rows()[0].content.text, "@Design ");
  }
}
