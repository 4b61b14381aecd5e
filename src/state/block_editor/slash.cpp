/*
 * Builds the list shown by an editor pop-up menu and carries out the entry the user picks. The
 * command catalogue, languages, diagrams, document titles and mentionable items go through the
 * same matcher and ranking, and each survivor is wrapped in a MenuItem whose tag says which field
 * holds the payload. Picking an item edits the row where the menu was opened and returns an
 * Outcome with the caret and follow-up requests. Some commands edit nothing final: they switch the
 * Menu to another mode, so the next listing comes from a different source.
 */
#include "state/block_editor/slash.h"

#include <algorithm>

#include "state/block_editor/slash_menu.h"
#include "base/unicode_text.h"

namespace slash {

// Compares the numeric value of the mode, so the result depends on the order of the enumerators in
// Mode. A mode valued 0 to 5 goes to the switch in menu_items instead of the command list.
bool shows_commands(Mode mode) { return static_cast<std::uint8_t>(mode) > 5; }

namespace {

using blocks::BlockKind;

// These three helpers fill the fields an action does not need with placeholders. choose reads the
// kind only for SetKind and the mode only for OpenMenu.
Action set_kind(BlockKind k) { return Action{ActionTag::SetKind, std::move(k), Mode::Commands}; }
Action act(ActionTag t) { return Action{t, {}, Mode::Commands}; }
Action open_menu(Mode m) { return Action{ActionTag::OpenMenu, {}, m}; }

}  // namespace

// Returns a fresh list on each call, so menu_items may shorten it and move entries out. The order
// matters twice: it breaks ties in ranking, and the "ai" entry has to stay last because menu_items
// removes it with pop_back when there is no writing service.
std::vector<SlashCommand> catalogue() {
  return {
      {"text", "Text", "Text", "Plain paragraph", {"paragraph", "plain"}, "", "\u00b6", set_kind(BlockKind::paragraph())},
      {"h1", "Text", "Heading 1", "Big section heading", {"title", "h1"}, "#", "H1", set_kind(BlockKind::heading(1))},
      {"h2", "Text", "Heading 2", "Medium section heading", {"subtitle", "h2"}, "##", "H2", set_kind(BlockKind::heading(2))},
      {"h3", "Text", "Heading 3", "Small section heading", {"h3"}, "###", "H3", set_kind(BlockKind::heading(3))},
      {"bullet", "Text", "Bulleted list", "", {"ul", "unordered", "bullets"}, "-", "\u2022", set_kind(BlockKind::bullet())},
      {"numbered", "Text", "Numbered list", "", {"ol", "ordered", "numbers"}, "1.", "1.", set_kind(BlockKind::numbered())},
      {"checklist", "Text", "Checklist", "Tasks to tick off", {"todo", "task", "checkbox"}, "[]", "\u2610",
       set_kind(BlockKind::checklist(false))},
      {"quote", "Text", "Quote", "", {"blockquote", "citation"}, ">", "\u201d", set_kind(BlockKind::quote())},
      {"callout", "Text", "Callout", "A highlighted note", {"note", "info", "warning", "tip"}, "", "!", act(ActionTag::Callout)},
      {"divider", "Text", "Divider", "", {"rule", "hr", "separator", "line"}, "---", "\u2014", act(ActionTag::Divider)},
      {"code", "Text", "Code block", "Pick a language", {"snippet", "pre", "fence"}, "```", "</>", open_menu(Mode::CodeLanguage)},
      {"table", "Text", "Table", "3 columns, header row", {"grid", "columns", "rows"}, "", "\u25a6", act(ActionTag::Table)},
      {"mention-issue", "References", "Mention issue", "A link to an issue", {"issue", "task", "reference", "at"}, "@",
       "\u25ce", open_menu(Mode::MentionIssue)},
      {"mention-doc", "References", "Mention document", "A link that follows renames", {"doc", "page", "reference", "at"},
       "@", "\u25a4", open_menu(Mode::MentionDocument)},
      {"doc-link", "References", "Link to a document", "A [[Title]] link", {"wiki", "page", "doc", "reference"}, "[[",
       "\u25a4", open_menu(Mode::WikiLink)},
      {"mermaid", "Diagrams", "Mermaid diagram", "Flowchart, sequence, gantt\u2026",
       {"diagram", "chart", "flowchart", "sequence", "gantt", "graph"}, "", "\u25c7", open_menu(Mode::Diagram)},
      {"today", "Dates", "Today", "Today\u2019s date", {"date", "now", "day"}, "", "\u25f7", act(ActionTag::Today)},
      {"tomorrow", "Dates", "Tomorrow", "Tomorrow\u2019s date", {"date", "day"}, "", "\u25f7", act(ActionTag::Tomorrow)},
      {"ai", "AI", "Write with AI", "Continue, draft, improve, translate\u2026", {"ai", "assistant", "write", "generate", "llm"},
       "Ctrl+J", "\u2726", act(ActionTag::WriteWithAi)},
  };
}

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// first string of an entry is the id that choose passes to the new code block; only the second is
// matched against the query.
const std::vector<Language>& languages() {
  static const std::vector<Language> list = {
      {"", "Plain text"}, {"ts", "TypeScript"}, {"tsx", "TSX"},     {"js", "JavaScript"}, {"json", "JSON"},
      {"bash", "Shell"},  {"python", "Python"}, {"rust", "Rust"},   {"go", "Go"},         {"sql", "SQL"},
      {"html", "HTML"},   {"css", "CSS"},       {"yaml", "YAML"},   {"toml", "TOML"},     {"diff", "Diff"},
      {"md", "Markdown"}, {"swift", "Swift"},   {"kotlin", "Kotlin"},
  };
  return list;
}

// Menu items refer to these templates by index, which works because the list never changes once
// built. The source text is inserted into the block as it stands.
const std::vector<DiagramTemplate>& diagrams() {
  static const std::vector<DiagramTemplate> list = {
      {"flowchart", "Flowchart", "flowchart LR\n  A[Start] --> B{Decide}\n  B -->|Yes| C[Do it]\n  B -->|No| D[Skip]"},
      {"sequence", "Sequence",
       "sequenceDiagram\n  participant A as Client\n  participant B as Server\n  A->>B: Request\n  B-->>A: Response"},
      {"gantt", "Gantt",
       "gantt\n  title Plan\n  dateFormat YYYY-MM-DD\n  section Work\n  First task :a1, 2026-01-01, 3d\n  Second task :after "
       "a1, 2d"},
      {"class", "Class", "classDiagram\n  class Animal {\n    +name: string\n    +speak()\n  }\n  Animal <|-- Dog"},
      {"state", "State", "stateDiagram-v2\n  [*] --> Idle\n  Idle --> Running: start\n  Running --> Idle: stop"},
      {"er", "Entity relationship", "erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ LINE : contains"},
      {"pie", "Pie", "pie title Share\n  \"A\" : 40\n  \"B\" : 35\n  \"C\" : 25"},
      {"mindmap", "Mind map", "mindmap\n  root((Topic))\n    Idea\n    Question"},
  };
  return list;
}

// Returns how well the query fits, lower being better, or nullopt for no match: 0 label prefix, 1
// start of a later word, 2 alias prefix, 3 anywhere in the label, 4 letters in order with gaps.
// For "Heading 1", "hea" gives 0, "title" gives 2 through its alias, "ading" gives 3 and "hdg"
// gives 4. The tests run from best to worst, so the first hit decides.
std::optional<int> match_tier(std::string_view query, std::string_view label, const std::vector<std::string>& aliases) {
  // Plain Unicode lower case on both sides: no accent folding, so "é" finds "École".
  const std::string q = unicode_text::to_lower(unicode_text::trim(query));
  // A blank query matches every entry equally, which leaves the order to the recent list and the
  // source order.
  if (q.empty()) return 0;
  const std::string t = unicode_text::to_lower(label);
  if (t.starts_with(q)) return 0;
  // Code points rather than bytes, so the word and letter steps below cannot stop in the middle of
  // a multi-byte character.
  const std::u32string tc = unicode_text::to_u32(t), qc = unicode_text::to_u32(q);
  auto separator = [](char32_t c) { return unicode_text::is_white_space(c) || c == '-' || c == '/'; };
  for (std::size_t i = 0; i < tc.size(); ++i)
    if ((i == 0 || separator(tc[i - 1])) && !separator(tc[i]) && std::u32string_view(tc).substr(i).starts_with(qc)) {
      std::size_t end = i;
      while (end < tc.size() && !separator(tc[end])) ++end;
      // The query must fit inside this one word. "list" reaches tier 1 in "Bulleted list", but "to
      // a" in "Link to a document" does not, since "to" has only 2 of its 4 characters; it falls
      // through to tier 3.
      if (end - i >= qc.size()) return 1;
    }
  for (const auto& a : aliases)
    if (unicode_text::to_lower(a).starts_with(q)) return 2;
  if (t.find(q) != std::string::npos) return 3;
  // Greedy subsequence test: each label character that equals the next wanted one moves the
  // position on, and reaching the end of the query means all were found in order.
  std::size_t at = 0;
  for (char32_t c : tc)
    if (at < qc.size() && c == qc[at]) ++at;
  if (at == qc.size()) return 4;
  return std::nullopt;
}

std::string MenuItem::label() const {
  switch (tag) {
    case Tag::Command: return command.label;
    case Tag::Language: return language.label;
    case Tag::Diagram: return diagrams()[diagram].label;
    case Tag::DocumentTitle: return title;
    // The identifier is optional, so a mention without one shows its title alone.
    case Tag::Mention: return mention.identifier ? *mention.identifier + "  " + mention.title : mention.title;
  }
  // Reached only if the tag holds none of the listed values.
  return {};
}

namespace {

// Ranks entries by tier, then by place in the recent list, then by place in the source list.
template <typename Entry, typename Label, typename Aliases, typename Key>
std::vector<Entry> ranked(const std::vector<Entry>& entries, std::string_view query, Label label, Aliases aliases,
                          Key key, const std::vector<std::string>* recent) {
  struct Scored {
    int tier;
    std::size_t recent;
    std::size_t index;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A label callback may return a temporary string; it lives until match_tier has returned, so
    // viewing it there is valid.
    auto tier = match_tier(query, label(entries[i]), aliases(entries[i]));
    if (!tier) continue;
    // The largest value puts entries outside the recent list behind all recent ones of the same
    // tier. With a null list every entry keeps it, and the source order decides.
    std::size_t r = SIZE_MAX;
    if (recent) {
      auto it = std::find(recent->begin(), recent->end(), key(entries[i]));
      if (it != recent->end()) r = static_cast<std::size_t>(it - recent->begin());
    }
    scored.push_back({*tier, r, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.recent != b.recent) return a.recent < b.recent;
    return a.index < b.index;
  });
  std::vector<Entry> out;
  for (const auto& s : scored) out.push_back(entries[s.index]);
  return out;
}

// The alias callbacks return a reference, so they need an object that outlives the call.
const std::vector<std::string> kNoAliases;

}  // namespace

// Order and limits are settled here: filter and rank first, cut to the maximum afterwards, so the
// cap drops the weakest matches. Items own copies of their data, except diagrams, which carry an
// index.
std::vector<MenuItem> menu_items(const Menu& menu, const Sources& sources) {
  std::vector<MenuItem> out;
  auto command_item = [](SlashCommand c) {
    MenuItem m;
    m.tag = MenuItem::Tag::Command;
    m.command = std::move(c);
    return m;
  };
  if (shows_commands(menu.mode)) {
    auto all = catalogue();
    if (!sources.writing_service) all.pop_back();
    // With nothing typed, recent commands come first under their own group, followed by the whole
    // catalogue, so a recent command is listed twice.
    if (unicode_text::trim(menu.query).empty()) {
      std::size_t shown = 0;
      for (const auto& id : sources.recent) {
        if (shown == kMaxRecentShown) break;
        auto it = std::find_if(all.begin(), all.end(), [&](const SlashCommand& c) { return c.id == id; });
        // The same recent list also ranks mentions, so it can hold ids that name no command. These
        // are skipped without using up one of the kMaxRecentShown places.
        if (it == all.end()) continue;
        // A copy, because the original must keep its own group for the full listing that follows.
        SlashCommand copy = *it;
        copy.group = "Recent";
        out.push_back(command_item(std::move(copy)));
        ++shown;
      }
      for (auto& c : all) out.push_back(command_item(std::move(c)));
      return out;
    }
    for (auto& c : ranked(
             all, menu.query, [](const SlashCommand& c) { return std::string_view(c.label); },
             [](const SlashCommand& c) -> const std::vector<std::string>& { return c.aliases; },
             [](const SlashCommand& c) { return c.id; }, &sources.recent))
      out.push_back(command_item(std::move(c)));
    return out;
  }
  switch (menu.mode) {
    case Mode::CodeLanguage:
      for (auto& l : ranked(
               languages(), menu.query, [](const Language& l) { return std::string_view(l.label); },
               [](const Language&) -> const std::vector<std::string>& { return kNoAliases; },
               [](const Language& l) { return l.id; }, nullptr)) {
        MenuItem m;
        m.tag = MenuItem::Tag::Language;
        m.language = std::move(l);
        out.push_back(std::move(m));
      }
      break;
    case Mode::Diagram: {
      // Ranks indices instead of templates, since the menu item stores the position in diagrams().
      std::vector<std::size_t> idx;
      for (std::size_t i = 0; i < diagrams().size(); ++i) idx.push_back(i);
      for (std::size_t i : ranked(
               idx, menu.query, [](std::size_t i) { return std::string_view(diagrams()[i].label); },
               [](std::size_t) -> const std::vector<std::string>& { return kNoAliases; },
               [](std::size_t i) { return diagrams()[i].id; }, nullptr)) {
        MenuItem m;
        m.tag = MenuItem::Tag::Diagram;
        m.diagram = i;
        out.push_back(std::move(m));
      }
      break;
    }
    case Mode::WikiLink:
      for (auto& t : ranked(
               sources.document_titles, menu.query, [](const std::string& t) { return std::string_view(t); },
               [](const std::string&) -> const std::vector<std::string>& { return kNoAliases; },
               [](const std::string& t) { return t; }, nullptr)) {
        if (out.size() == kMaxTitles) break;
        MenuItem m;
        m.tag = MenuItem::Tag::DocumentTitle;
        m.title = std::move(t);
        out.push_back(std::move(m));
      }
      break;
    // Serves both mention modes. The two filters below each apply to one mode only, so one pool
    // yields either issues or documents.
    default: {
      std::vector<api::Mentionable> pool;
      for (const auto& m : sources.mentionables) {
        // Every entry that is not an issue is a document, whatever word the hub uses for it.
        if (menu.mode == Mode::MentionIssue && !m.is_issue()) continue;
        if (menu.mode == Mode::MentionDocument && m.is_issue()) continue;
        pool.push_back(m);
      }
      // Identifier and title are joined for matching, so either can be typed: for "AB-12 Fix
      // login", "ab" gives tier 0, while "12" and "login" each start a word and give tier 1.
      auto list = ranked(
          pool, menu.query,
          [](const api::Mentionable& m) { return m.identifier ? *m.identifier + " " + m.title : m.title; },
          [](const api::Mentionable&) -> const std::vector<std::string>& { return kNoAliases; },
          [](const api::Mentionable& m) { return m.id; }, &sources.recent);
      // Moves items of the current workspace to the front and keeps the ranked order within both
      // halves. A weak match from this workspace therefore precedes a strong one from another, and
      // it has to happen before the cap below.
      if (sources.workspace_id)
        std::stable_partition(list.begin(), list.end(),
                              [&](const api::Mentionable& m) { return m.workspace_id == *sources.workspace_id; });
      for (auto& m : list) {
        if (out.size() == kMaxMentions) break;
        MenuItem item;
        item.tag = MenuItem::Tag::Mention;
        item.mention = std::move(m);
        out.push_back(std::move(item));
      }
      break;
    }
  }
  return out;
}

Outcome choose(blocks::Doc& doc, Menu& menu, std::size_t caret, const MenuItem& item,
               const std::pair<std::string, std::string>& dates) {
  Outcome out;
  auto found = doc.index_of(menu.row);
  if (!found) return out;
  std::size_t index = *found;
  out.applied = true;
  // Clamps the caret to the text and never lets the range end before it starts. With menu.start 4
  // and 9 bytes of text, a caret of 12 gives 9, and a caret of 2 gives 4, an empty range.
  std::size_t qend = std::max(menu.start, std::min(caret, doc.rows()[index].content.text.size()));
  auto delete_query = [&](bool trim) { return doc.delete_text(index, menu.start, qend, trim); };
  auto close = [&] {
    out.close_menu = true;
    out.changed = true;
  };
  // Puts text with the given marks in place of the query and returns the byte offset just after
  // it, where the caret or the next insertion goes.
  auto replace_query = [&](std::string_view text, std::vector<rich::InlineMark> marks) {
    auto& c = doc.row(index).content;
    std::size_t s = std::min(menu.start, c.text.size());
    c.replace_range(s, std::min(qend, c.text.size()), text, marks);
    return s + text.size();
  };

  switch (item.tag) {
    case MenuItem::Tag::Command: {
      const SlashCommand& cmd = item.command;
      slash_menu::remember(cmd.id);
      switch (cmd.action.tag) {
        case ActionTag::SetKind:
          close();
          delete_query(true);
          doc.set_kind(index, cmd.action.kind);
          // Read after the deletion, so the caret lands at the end of the text that remains.
          out.caret = blocks::Caret{index, doc.rows()[index].content.text.size()};
          break;
        case ActionTag::Callout: {
          close();
          delete_query(true);
          doc.set_kind(index, BlockKind::quote());
          // The prefix is parsed from markdown, so the caret offset must be measured on the
          // resulting display text, not on the constant. The old content is appended before the
          // row is overwritten, which leaves the caret between prefix and old text.
          rich::RichText content = rich::from_markdown(kCalloutPrefix);
          std::size_t after = content.text.size();
          content.append(doc.rows()[index].content);
          doc.row(index).content = std::move(content);
          out.caret = blocks::Caret{index, after};
          break;
        }
        case ActionTag::Divider: {
          close();
          delete_query(true);
          // put_block reports the row where the block ended up, and later steps use that instead
          // of index. The empty paragraph after the divider gives the caret a row to type in.
          std::size_t at = doc.put_block(index, BlockKind::divider(), {});
          doc.insert_row(at + 1, doc.make_row(BlockKind::paragraph(), 0, {}));
          out.caret = blocks::Caret{at + 1, 0};
          break;
        }
        case ActionTag::Table: {
          close();
          delete_query(true);
          std::size_t at = doc.put_block(index, BlockKind::table(), rich::RichText(std::string(kTableTemplate)));
          out.fresh_table = std::string(kTableTemplate);
          // The caret and the selection of bytes 2 to 10 are fixed offsets into kTableTemplate, so
          // they have to change together with it.
          out.caret = blocks::Caret{at, 10};
          out.select = std::pair<std::size_t, std::size_t>{2, 10};
          break;
        }
        case ActionTag::Today:
        case ActionTag::Tomorrow: {
          close();
          // The caller supplies both dates as finished text; they are inserted without marks.
          std::size_t end = replace_query(cmd.action.tag == ActionTag::Today ? dates.first : dates.second, {});
          out.caret = blocks::Caret{index, end};
          break;
        }
        // The one command that does not call close(), because the menu carries on in its new mode.
        // The selection and query are reset, as they referred to the previous list.
        case ActionTag::OpenMenu: {
          out.refresh_mentions = cmd.action.mode == Mode::MentionIssue || cmd.action.mode == Mode::MentionDocument;
          menu.mode = cmd.action.mode;
          menu.selected = 0;
          menu.query.clear();
          // Keeps the byte at menu.start and removes what was typed after it. With start 4 and
          // caret 9, bytes 5 to 9 go and the caret moves to 5, ready for a new query.
          doc.delete_text(index, menu.start + 1, qend, false);
          out.caret = blocks::Caret{index, std::min(menu.start + 1, doc.rows()[index].content.text.size())};
          break;
        }
        case ActionTag::WriteWithAi:
          close();
          // delete_query supplies the caret offset here, so the deletion happens while the caret
          // is being built.
          out.caret = blocks::Caret{index, delete_query(false)};
          out.open_assistant = true;
          break;
      }
      break;
    }
    case MenuItem::Tag::Language:
    case MenuItem::Tag::Diagram: {
      close();
      delete_query(true);
      // Both choices become a code block: a language starts empty with the caret at 0, while a
      // diagram gets its template under the id "mermaid" with the caret at the end.
      bool code = item.tag == MenuItem::Tag::Language;
      std::string source = code ? std::string() : diagrams()[item.diagram].source;
      std::size_t at = doc.put_block(index, BlockKind::code(code ? item.language.id : "mermaid"), rich::RichText(source));
      out.caret = blocks::Caret{at, source.size()};
      break;
    }
    case MenuItem::Tag::DocumentTitle: {
      close();
      std::size_t end = replace_query(item.title, {rich::InlineMark::link("wiki:" + item.title)});
      // The space carries no marks, so typing goes on outside the link. Title "Plan" at start 0 is
      // linked over bytes 0 to 4, the space is byte 4 and the caret is 5.
      doc.row(index).content.replace_range(end, end, " ", {});
      out.caret = blocks::Caret{index, end + 1};
      break;
    }
    case MenuItem::Tag::Mention: {
      const api::Mentionable& m = item.mention;
      slash_menu::remember(m.id);
      close();
      // Three insertions in a row, each starting where the last one ended: a plain "@", the linked
      // label, then a plain space. With start 0 and identifier "AB-1", the link covers bytes 1 to
      // 5 and the caret ends at 6.
      std::size_t at = replace_query("@", {});
      std::string label = m.identifier ? *m.identifier : m.title;
      // The link target is built from kind and id, not from the visible label, so the label can be
      // an identifier or a title without affecting it.
      doc.row(index).content.replace_range(at, at, label, {rich::InlineMark::link(m.kind + ":" + m.id)});
      std::size_t end = at + label.size();
      doc.row(index).content.replace_range(end, end, " ", {});
      out.caret = blocks::Caret{index, end + 1};
      break;
    }
  }
  return out;
}

}  // namespace slash
