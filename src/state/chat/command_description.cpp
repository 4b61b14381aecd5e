/*
 * Words a parsed command as a short sentence made of pieces. describe appends plain text and names
 * in reading order; the looked-up names come from the caller, and piece settles whether one shows
 * as a name, a placeholder or a fallback phrase. sentence joins the pieces into one string, while
 * payload_label separately picks the heading for the command's text. The visits have no catch-all
 * case, so a new command type does not compile until it is handled.
 */
#include "state/chat/command_description.h"

namespace corvex_command {
namespace {

// An absent lookup and a Missing one both give the fallback as Plain, so only a found name becomes
// a Name piece.
DescriptionPiece piece(const std::optional<NameLookup>& n, std::string_view fallback) {
  if (n && n->state == NameLookup::State::Found) return Name{n->name};
  if (n && n->state == NameLookup::State::Pending) return Pending{};
  return Plain{std::string(fallback)};
}

// Used to leave out a whole phrase where piece would print a fallback. A pending name is not
// missing, so its placeholder still shows.
bool missing(const std::optional<NameLookup>& n) { return !n || n->state == NameLookup::State::Missing; }

// Joins several lambdas into one callable for std::visit. The using line brings their call
// operators into one overload set; without it the call would be ambiguous between the bases.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

// Bytes after the eighth are not looked at: "deadbeef-notes" passes, while "design-1" fails at its
// "s".
bool is_id_like(std::string_view text) {
  if (text.size() < 8) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// "a/b//" loses its trailing slashes and gives "b"; "///" has nothing left after that and comes
// back whole.
std::string last_segment(std::string_view path) {
  std::string_view rest = path;
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return std::string(path);
  std::size_t slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

std::vector<DescriptionPiece> describe(const CorvexCommand& command, const DescribeNames& names) {
  std::vector<DescriptionPiece> out;
  auto plain = [&](std::string_view t) { out.emplace_back(Plain{std::string(t)}); };
  auto name = [&](std::string t) { out.emplace_back(Name{std::move(t)}); };
  auto actor = [&] { out.push_back(piece(names.actor, "This agent")); };
  auto place = [&] {
    // With no known place the sentence ends before " in ", instead of naming a fallback.
    if (missing(names.place)) return;
    plain(" in ");
    out.push_back(piece(names.place, ""));
  };
  std::visit(Overload{
                 [&](const Send& s) {
                   actor();
                   // A target written as a shell variable, such as $ID, is worded as a message to
                   // an agent even when target_is_terminal is set.
                   if (!shell_variable_name(s.target) && names.target_is_terminal) {
                     plain(" is typing into the terminal ");
                     out.push_back(piece(names.target, "a terminal"));
                   } else {
                     plain(" is sending a message to ");
                     out.push_back(piece(names.target, "an agent"));
                   }
                 },
                 [&](const TabNew& t) {
                   actor();
                   plain(t.agent ? " is starting a new agent" : " is opening a terminal");
                   place();
                 },
                 [&](const AgentStart&) {
                   actor();
                   plain(" is starting a new agent");
                   place();
                 },
                 [&](const Docs& d) {
                   // An id means nothing to a reader, so without a found title it shows as a
                   // placeholder or "a document". A path is readable, so its last segment stands
                   // in until a title is found, with no placeholder.
                   DescriptionPiece doc = is_id_like(d.name) ? piece(names.document_title, "a document")
                                          : (names.document_title && names.document_title->state == NameLookup::State::Found)
                                              ? DescriptionPiece(Name{names.document_title->name})
                                              : DescriptionPiece(Name{last_segment(d.name)});
                   switch (d.action) {
                     case DocAction::Read:
                       plain("Reading ");
                       out.push_back(doc);
                       break;
                     case DocAction::Write:
                       plain(d.append ? "Adding to " : "Writing ");
                       out.push_back(doc);
                       break;
                     case DocAction::Create:
                       plain(d.folder ? "Creating the folder " : "Creating ");
                       out.push_back(doc);
                       break;
                     case DocAction::Rename:
                       plain("Renaming ");
                       out.push_back(doc);
                       if (d.target) {
                         plain(" to ");
                         name(*d.target);
                       }
                       break;
                     case DocAction::Move:
                       plain("Moving ");
                       out.push_back(doc);
                       // "/" stands for the top level and has to be tested first, since
                       // last_segment would hand it back as "/". Without a target the sentence
                       // ends after the document.
                       if (d.target && *d.target == "/") {
                         plain(" to the top level");
                       } else if (d.target) {
                         plain(" into ");
                         // DescribeNames holds no lookup for the destination folder, so an id can
                         // only be worded generally.
                         name(is_id_like(*d.target) ? std::string("another folder") : last_segment(*d.target));
                       }
                       break;
                     case DocAction::Delete:
                       plain("Deleting ");
                       out.push_back(doc);
                       break;
                   }
                 },
                 [&](const Issue& i) {
                   if (i.action == IssueAction::Create) {
                     // plain and name return nothing; returning their call just leaves the lambda
                     // early.
                     if (!i.title) return plain("Creating an issue");
                     plain("Creating the issue ");
                     return name(*i.title);
                   }
                   std::string verb = i.action == IssueAction::Update ? "Updating " : "Commenting on ";
                   if (!i.issue) return plain(verb + "its linked issue");
                   plain(verb);
                   // Without a title the key stands alone. Otherwise the key carries a trailing
                   // space, which parts "AB-12" from the title or placeholder after it.
                   if (missing(names.issue_title)) return name(*i.issue);
                   name(*i.issue + " ");
                   out.push_back(piece(names.issue_title, ""));
                 },
                 [&](const Simple& s) { plain(s.text); },
             },
             command);
  return out;
}

std::optional<PayloadLabel> payload_label(const CorvexCommand& command) {
  auto make = [](std::string_view label, const std::optional<std::string>& text) -> std::optional<PayloadLabel> {
    if (!text) return std::nullopt;
    // The label is a view, which holds up because every label passed to make is a string literal.
    return PayloadLabel{label, *text};
  };
  return std::visit(Overload{
                        [&](const Send& s) { return make("Message", s.payload); },
                        [&](const TabNew& t) { return make(t.agent ? "Prompt" : "Command", t.payload); },
                        [&](const AgentStart& a) { return make("Prompt", a.prompt); },
                        [&](const Docs& d) { return make(d.append ? "Added text" : "Content", d.payload); },
                        [&](const Issue& i) { return make(i.action == IssueAction::Comment ? "Comment" : "Description", i.payload); },
                        [&](const Simple&) -> std::optional<PayloadLabel> { return std::nullopt; },
                    },
                    command);
}

std::string sentence(const std::vector<DescriptionPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    // A name "Ada", the text " is sending a message to " and a pending piece read as "Ada is
    // sending a message to …".
    std::visit(Overload{[&](const Plain& x) { out += x.text; }, [&](const Name& x) { out += x.text; },
                        [&](const Pending&) { out += "…"; }},
               p);
  }
  return out;
}

}  // namespace corvex_command
