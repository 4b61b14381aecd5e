/*
 * Reads a vault tree and a single vault document from JSON. Each reader is a field table built
 * once, on first use, and the entry reader picks the folder or file table by the word under
 * "kind". Folders hold entries again, so reading a folder's children comes back to the entry
 * reader for each child.
 */
#include "api/records/vault.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {
// The order must follow the alternatives of VaultEntry, because match_variant answers with a
// position in this array: "file" gives 1, which is the index of VaultFile.
constexpr std::string_view kTags[] = {"folder", "file"};
}  // namespace

JSON_TYPE(VaultFolder) {
  static const auto r = json::Record<VaultFolder>::variant("VaultEntry::Folder")
                            .required("path", &VaultFolder::path)
                            .required("name", &VaultFolder::name)
                            .required("children", &VaultFolder::children);
  return r;
}

JSON_TYPE(VaultFile) {
  static const auto r = json::Record<VaultFile>::variant("VaultEntry::File")
                            .required("path", &VaultFile::path)
                            .required("name", &VaultFile::name);
  return r;
}

JSON_TYPE(VaultEntry) {
  // These words must stay the same as those in kTags, which is a separate list.
  static const auto u =
      json::Union<VaultEntry>("VaultEntry", "kind").variant<VaultFolder>("folder").variant<VaultFile>("file");
  return u;
}

JSON_TYPE(VaultDocument) {
  static const auto r = json::Record<VaultDocument>("VaultDocument")
                            .required("path", &VaultDocument::path)
                            .required("content", &VaultDocument::content);
  return r;
}

const std::string& VaultEntry::path() const {
  // Both alternatives have a `path`, so one generic lambda serves them. The spelled-out return
  // type matters: without it the lambda would return a copy, and the reference handed out would
  // dangle.
  return std::visit([](const auto& e) -> const std::string& { return e.path; }, static_cast<const variant&>(*this));
}

const std::string& VaultEntry::name() const {
  return std::visit([](const auto& e) -> const std::string& { return e.name; }, static_cast<const variant&>(*this));
}

corvex::Result<VaultEntry> VaultEntry::from_json(std::string_view text) { return records::read_text<VaultEntry>(text); }
corvex::Result<VaultEntry> VaultEntry::from_value(const json::Value& held) {
  return records::read_value<VaultEntry>(held, json::Road::Held);
}
corvex::Result<std::vector<VaultEntry>> VaultEntry::list_from_json(std::string_view text) {
  return records::read_text<std::vector<VaultEntry>>(text);
}
corvex::Result<std::size_t> VaultEntry::match_variant(std::string_view tag) {
  if (auto i = records::key_index(kTags, tag)) return *i;
  return records::unknown_variant(tag, kTags);
}

corvex::Result<VaultDocument> VaultDocument::from_json(std::string_view text) {
  return records::read_text<VaultDocument>(text);
}

}  // namespace api
