// The field's keys: caret and selection moves, deletion, line breaks, marks, history and the
// clipboard are the field's own; the keys it cannot act on alone go to its owner as events.
#include "kit/text_editor.h"
#include "views/block_editor/rich_field.h"

namespace views {

namespace {

using Kind = RichFieldEvent::Kind;
using Ctx = gui::Context<RichField>;

// Ties action type A to one step on the field. The handler asks the target for its field when the
// action arrives, not when it is bound, so the element needs no fixed field. `f` runs inside the
// field's own update, which is where every handler below gets its context.
template <class A, class F>
void bind_key(gui::Div& d, const std::shared_ptr<const RichFieldTarget>& target, F f) {
  d.on_action<A>([target, f](const A&, gui::Window& w, gui::App& app) {
    auto field = (*target)(w, app);
    // With no field to act on, the action travels on to handlers further out instead of being
    // swallowed here.
    if (!field) return app.propagate();
    field->update(app, [&](RichField& me, Ctx& cx) { f(me, w, cx); });
  });
}

// Builds the event for a key that belongs to the open menu; the owner learns from `key` which step
// is meant.
RichFieldEvent menu_key(MenuKey k) {
  RichFieldEvent e{Kind::MenuKey};
  e.key = k;
  return e;
}

// Removes the bytes from `a` up to but not including `b` by putting empty text in their place, so
// deletion and typing share one path through `insert_text`.
void delete_range(RichField& f, std::size_t a, std::size_t b, gui::Window& w, Ctx& cx) {
  f.insert_text(a, b, "", false, cx);
  (void)w;  // the next frame re-places the candidate window at the caret
}

// Up and Down try three things in order: the open menu, another line of this field, then the
// owner. Only the last leaves the field.
void vertical(RichField& f, bool down, Ctx& cx) {
  // The menu comes first, or the arrows would move the caret in the text while a menu waits for a
  // choice.
  if (f.menu_open) {
    f.emit(menu_key(down ? MenuKey::Down : MenuKey::Up), cx);
    return;
  }
  // Empty when the field has no line in that direction; otherwise `first` is the text offset to
  // land on.
  if (auto to = f.line_offset(down)) {
    f.collapse_to(to->first, cx);
    return;
  }
  RichFieldEvent e{down ? Kind::DownFromBottom : Kind::UpFromTop};
  // The caret's x goes with the event, since an offset in this text says nothing about a place
  // outside it.
  e.x = f.caret_x();
  f.emit(std::move(e), cx);
}

}  // namespace

// Puts a handler for each of the field's actions on `d`. The keys that trigger them are bound
// separately in `register_keys`; an action dispatched another way ends in the same handler.
void RichField::register_actions(gui::Div& d, RichFieldTarget target_of) {
  using namespace rich_field;
  // One copy of the target is shared by all handlers, since each closure would otherwise carry its
  // own.
  auto target = std::make_shared<const RichFieldTarget>(std::move(target_of));
  // The view points into the field's content, so the handlers ask for it afresh on each use and do
  // not hold it across an edit.
  auto text = [](const RichField& f) -> std::string_view { return f.content().text; };
  bind_key<Left>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) {
    auto s = f.selection();
    // With a selection the caret goes to its near end without a further step: 2 to 5 selected
    // gives 2. With none, it moves back one whole character, which may be several bytes.
    f.collapse_to(s.first != s.second ? s.first : rich_text::char_before(text(f), f.caret()), cx);
  });
  bind_key<Right>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) {
    auto s = f.selection();
    // The mirror of Left: 2 to 5 selected gives 5.
    f.collapse_to(s.first != s.second ? s.second : rich_text::char_after(text(f), f.caret()), cx);
  });
  // The selecting moves step from the caret, not from the lower or upper end of the selection.
  bind_key<SelectLeft>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(rich_text::char_before(text(f), f.caret()), cx); });
  bind_key<SelectRight>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(rich_text::char_after(text(f), f.caret()), cx); });
  // Unlike Left and Right, the word moves start at the caret even when something is selected.
  bind_key<WordLeft>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.collapse_to(rich_text::word_start(text(f), f.caret()), cx); });
  bind_key<WordRight>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.collapse_to(rich_text::word_end(text(f), f.caret()), cx); });
  bind_key<SelectWordLeft>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(rich_text::word_start(text(f), f.caret()), cx); });
  bind_key<SelectWordRight>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(rich_text::word_end(text(f), f.caret()), cx); });
  // `line_start_offset` gives both ends of the caret's line: `first` its start, `second` its end.
  bind_key<Home>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.collapse_to(f.line_start_offset().first, cx); });
  bind_key<End>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.collapse_to(f.line_start_offset().second, cx); });
  bind_key<SelectHome>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(f.line_start_offset().first, cx); });
  bind_key<SelectEnd>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.extend_to(f.line_start_offset().second, cx); });
  bind_key<Up>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { vertical(f, false, cx); });
  bind_key<Down>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { vertical(f, true, cx); });
  bind_key<SelectUp>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    auto to = f.line_offset(false);
    // On the top line the selection runs to the start of the text. Selecting stays within this
    // field: no event goes to the owner, as it does for plain Up.
    f.extend_to(to ? to->first : 0, cx);
  });
  bind_key<SelectDown>(d, target, [text](RichField& f, gui::Window&, Ctx& cx) {
    auto to = f.line_offset(true);
    // On the bottom line the selection runs to the end of the text.
    f.extend_to(to ? to->first : text(f).size(), cx);
  });
  // Kept in a variable because the kit's SelectAll, bound at the end, uses it too.
  auto select_all = [](RichField& f, gui::Window&, Ctx& cx) { f.select_all(cx); };
  bind_key<SelectAll>(d, target, select_all);

  // The order of the cases matters: a selection is deleted even when the caret stands at 0, and
  // only an empty selection there is passed to the owner.
  bind_key<Backspace>(d, target, [text](RichField& f, gui::Window& w, Ctx& cx) {
    auto s = f.selection();
    if (s.first != s.second) return delete_range(f, s.first, s.second, w, cx);
    std::size_t c = f.caret();
    if (c == 0) return f.emit(RichFieldEvent{Kind::BackspaceAtStart}, cx);
    std::size_t before = rich_text::char_before(text(f), c);
    // With the menu open, erasing the slash is reported instead of done here. For "ab/" with the
    // caret at 3, `before` is 2 and the piece compared is the one byte "/"; the text is left as it
    // is and the owner decides.
    if (f.menu_open && text(f).substr(before, c - before) == "/") return f.emit(menu_key(MenuKey::SlashErased), cx);
    delete_range(f, before, c, w, cx);
  });
  // Same order as Backspace but without the slash case: with the menu open, a word is simply
  // deleted.
  bind_key<WordBackspace>(d, target, [text](RichField& f, gui::Window& w, Ctx& cx) {
    auto s = f.selection();
    if (s.first != s.second) return delete_range(f, s.first, s.second, w, cx);
    std::size_t c = f.caret();
    if (c == 0) return f.emit(RichFieldEvent{Kind::BackspaceAtStart}, cx);
    delete_range(f, rich_text::word_start(text(f), c), c, w, cx);
  });
  bind_key<Delete>(d, target, [text](RichField& f, gui::Window& w, Ctx& cx) {
    auto s = f.selection();
    if (s.first != s.second) return delete_range(f, s.first, s.second, w, cx);
    std::size_t c = f.caret();
    // At the end of the text there is nothing ahead to delete, and the owner is not told, unlike
    // Backspace at the start.
    if (c >= text(f).size()) return;
    delete_range(f, c, rich_text::char_after(text(f), c), w, cx);
  });

  // The menu takes Enter first, then a plain field takes it as a line break; otherwise the owner
  // gets it with the caret's offset.
  bind_key<Enter>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    if (f.menu_open) return f.emit(menu_key(MenuKey::Accept), cx);
    auto s = f.selection();
    if (f.plain()) return f.insert_text(s.first, s.second, "\n", true, cx);
    // The selection goes before the offset is read, so that `offset` counts in the text that
    // remains.
    if (s.first != s.second) f.insert_text(s.first, s.second, "", false, cx);
    RichFieldEvent e{Kind::Enter};
    e.offset = f.caret();
    f.emit(std::move(e), cx);
  });
  // A line break in any field, plain or not, and also while the menu is open; it replaces the
  // selection.
  bind_key<Newline>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    auto s = f.selection();
    f.insert_text(s.first, s.second, "\n", true, cx);
  });
  bind_key<Submit>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.emit(RichFieldEvent{Kind::Submit}, cx); });

  bind_key<Bold>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.toggle_mark(rich::InlineMark::bold(), cx); });
  bind_key<Italic>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.toggle_mark(rich::InlineMark::italic(), cx); });
  bind_key<Code>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.toggle_mark(rich::InlineMark::code(), cx); });
  bind_key<Strike>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.toggle_mark(rich::InlineMark::strike(), cx); });

  bind_key<Undo>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.undo(cx); });
  bind_key<Redo>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.redo(cx); });
  bind_key<Copy>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.copy(cx.app()); });
  bind_key<Cut>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.cut(cx); });
  bind_key<Paste>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.paste(cx); });

  // With the menu open Tab accepts, just as Enter does.
  bind_key<Indent>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    if (f.menu_open) return f.emit(menu_key(MenuKey::Accept), cx);
    RichFieldEvent e{Kind::Indent};
    e.outdent = false;
    f.emit(std::move(e), cx);
  });
  // Shares the event kind with Indent, told apart by `outdent`. The menu is not asked, so this
  // goes to the owner even while it is open.
  bind_key<Outdent>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    RichFieldEvent e{Kind::Indent};
    e.outdent = true;
    f.emit(std::move(e), cx);
  });
  // One press gives one event: while the menu is open only the dismissal is sent, and the plain
  // Escape needs another press after it has closed.
  bind_key<Escape>(d, target, [](RichField& f, gui::Window&, Ctx& cx) {
    if (f.menu_open) return f.emit(menu_key(MenuKey::Dismiss), cx);
    f.emit(RichFieldEvent{Kind::Escape}, cx);
  });
  bind_key<WriteWithAi>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.emit(RichFieldEvent{Kind::WriteWithAi}, cx); });

  // The kit's standard text actions, dispatched to a focused field, do what the field's own do.
  bind_key<kit::input::Cut>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.cut(cx); });
  bind_key<kit::input::Copy>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.copy(cx.app()); });
  bind_key<kit::input::Paste>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.paste(cx); });
  bind_key<kit::input::Undo>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.undo(cx); });
  bind_key<kit::input::Redo>(d, target, [](RichField& f, gui::Window&, Ctx& cx) { f.redo(cx); });
  bind_key<kit::input::SelectAll>(d, target, select_all);
}

// Registers the action types with the app, then binds keys to them under the "RichField" context.
// It works on the app rather than on one field, and the handlers come from `register_actions`.
void RichField::register_keys(gui::App& app) {
  using namespace rich_field;
  auto& reg = app.actions();
  reg.add<Left>(); reg.add<Right>(); reg.add<WordLeft>(); reg.add<WordRight>();
  reg.add<Home>(); reg.add<End>(); reg.add<Up>(); reg.add<Down>();
  reg.add<SelectLeft>(); reg.add<SelectRight>(); reg.add<SelectWordLeft>(); reg.add<SelectWordRight>();
  reg.add<SelectHome>(); reg.add<SelectEnd>(); reg.add<SelectUp>(); reg.add<SelectDown>(); reg.add<SelectAll>();
  reg.add<Backspace>(); reg.add<WordBackspace>(); reg.add<Delete>();
  reg.add<Enter>(); reg.add<Newline>(); reg.add<Submit>();
  reg.add<Bold>(); reg.add<Italic>(); reg.add<Code>(); reg.add<Strike>();
  reg.add<Undo>(); reg.add<Redo>(); reg.add<Copy>(); reg.add<Cut>(); reg.add<Paste>();
  reg.add<Indent>(); reg.add<Outdent>(); reg.add<Escape>(); reg.add<WriteWithAi>();

  std::vector<gui::KeyBinding> b;
  // A key string that `create` does not accept is left out, and the other bindings still go in.
  auto add = [&](std::string_view keys, std::unique_ptr<gui::Action> a) {
    auto kb = gui::KeyBinding::create(keys, std::move(a), "RichField");
    if (kb) b.push_back(std::move(kb.value()));
  };
  add("backspace", std::make_unique<Backspace>());
  // Shift held from typing capitals does not stop Backspace from deleting.
  add("shift-backspace", std::make_unique<Backspace>());
  add("ctrl-backspace", std::make_unique<WordBackspace>());
  add("alt-backspace", std::make_unique<WordBackspace>());
  add("delete", std::make_unique<Delete>());
  add("left", std::make_unique<Left>());
  add("right", std::make_unique<Right>());
  add("shift-left", std::make_unique<SelectLeft>());
  add("shift-right", std::make_unique<SelectRight>());
  // Word moves answer to both ctrl and alt, but selecting by word has only the ctrl-shift form.
  add("ctrl-left", std::make_unique<WordLeft>());
  add("ctrl-right", std::make_unique<WordRight>());
  add("alt-left", std::make_unique<WordLeft>());
  add("alt-right", std::make_unique<WordRight>());
  add("ctrl-shift-left", std::make_unique<SelectWordLeft>());
  add("ctrl-shift-right", std::make_unique<SelectWordRight>());
  add("home", std::make_unique<Home>());
  add("end", std::make_unique<End>());
  add("shift-home", std::make_unique<SelectHome>());
  add("shift-end", std::make_unique<SelectEnd>());
  add("up", std::make_unique<Up>());
  add("down", std::make_unique<Down>());
  add("shift-up", std::make_unique<SelectUp>());
  add("shift-down", std::make_unique<SelectDown>());
  add("ctrl-a", std::make_unique<SelectAll>());
  add("ctrl-c", std::make_unique<Copy>());
  add("ctrl-x", std::make_unique<Cut>());
  add("ctrl-v", std::make_unique<Paste>());
  // Enter has three forms: alone it depends on the menu and the field, with shift it is a line
  // break, with ctrl it submits.
  add("enter", std::make_unique<Enter>());
  add("shift-enter", std::make_unique<Newline>());
  add("ctrl-b", std::make_unique<Bold>());
  add("ctrl-i", std::make_unique<Italic>());
  add("ctrl-e", std::make_unique<Code>());
  add("ctrl-shift-x", std::make_unique<Strike>());
  add("ctrl-z", std::make_unique<Undo>());
  add("ctrl-shift-z", std::make_unique<Redo>());
  add("ctrl-y", std::make_unique<Redo>());
  add("tab", std::make_unique<Indent>());
  add("shift-tab", std::make_unique<Outdent>());
  add("escape", std::make_unique<Escape>());
  add("ctrl-enter", std::make_unique<Submit>());
  add("ctrl-j", std::make_unique<WriteWithAi>());
  app.bind_keys(std::move(b));
}

}  // namespace views
