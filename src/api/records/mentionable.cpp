/*
 * Reads the issues and documents a user can mention, singly or as a list, through one field table.
 * The key list beside it serves position lookups and repeats the table's names in the same order.
 */
#include "api/records/mentionable.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {
// "title" gives 3 and "workspaceName" gives 6. A new field needs its key at the same place here
// and in the table.
constexpr std::string_view kKeys[] = {"kind", "id", "identifier", "title", "path", "workspaceId", "workspaceName"};
}  // namespace

JSON_TYPE(Mentionable) {
  // "identifier" and "path" may be missing for either kind; the table does not tie them to the
  // word in "kind".
  static const auto r = json::Record<Mentionable>("Mentionable")
                            .required("kind", &Mentionable::kind)
                            .required("id", &Mentionable::id)
                            .optional("identifier", &Mentionable::identifier)
                            .required("title", &Mentionable::title)
                            .optional("path", &Mentionable::path)
                            .required("workspaceId", &Mentionable::workspace_id)
                            .required("workspaceName", &Mentionable::workspace_name);
  return r;
}

corvex::Result<Mentionable> Mentionable::from_json(std::string_view text) { return records::read_text<Mentionable>(text); }
corvex::Result<std::vector<Mentionable>> Mentionable::list_from_json(std::string_view text) {
  return records::read_text<std::vector<Mentionable>>(text);
}
std::optional<std::size_t> Mentionable::field_index(std::string_view key) { return records::key_index(kKeys, key); }

}  // namespace api
