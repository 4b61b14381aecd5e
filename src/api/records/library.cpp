/*
 * Reads the library of a conversation: a view with its scopes and places, and the items in it.
 * LibraryView reads its items through the LibraryItem table, so an item is treated alike alone and
 * inside a view.
 */
#include "api/records/library.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// No field is required: a short array form takes the defaults of the fields it leaves off.
JSON_TYPE(LibraryItem) {
  // Two kinds of absence are kept apart: a defaulted field falls back to an empty text or zero,
  // while an optional one stays none, so a missing "changed" can be told from false. An array of
  // three values sets kind, key and title, which is why a new field belongs at the end.
  static const auto r = json::Record<LibraryItem>("LibraryItem")
                            .defaulted("kind", &LibraryItem::kind)
                            .defaulted("key", &LibraryItem::key)
                            .defaulted("title", &LibraryItem::title)
                            .optional_default("detail", &LibraryItem::detail)
                            .optional_default("url", &LibraryItem::url)
                            .optional_default("path", &LibraryItem::path)
                            .optional_default("status", &LibraryItem::status)
                            .optional_default("changed", &LibraryItem::changed)
                            .optional_default("pullRequest", &LibraryItem::pull_request)
                            .optional_default("spaceId", &LibraryItem::space_id)
                            .optional_default("conversationId", &LibraryItem::conversation_id)
                            .defaulted("tool", &LibraryItem::tool)
                            .defaulted("firstAt", &LibraryItem::first_at)
                            .defaulted("lastAt", &LibraryItem::last_at);
  return r;
}

JSON_TYPE(LibraryView) {
  // A missing "scope" or "items" reads the same as one sent empty, so the view cannot tell the two
  // apart.
  static const auto r = json::Record<LibraryView>("LibraryView")
                            .defaulted("scopes", &LibraryView::scopes)
                            .defaulted("scope", &LibraryView::scope)
                            .defaulted("items", &LibraryView::items)
                            .defaulted("places", &LibraryView::places);
  return r;
}

corvex::Result<LibraryItem> LibraryItem::from_json(std::string_view text) { return records::read_text<LibraryItem>(text); }
corvex::Result<LibraryView> LibraryView::from_json(std::string_view text) { return records::read_text<LibraryView>(text); }

}  // namespace api
