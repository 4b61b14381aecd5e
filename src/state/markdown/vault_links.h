#pragma once
// Vault paths and the links between notes: wiki links turned into markdown links, what a clicked
// link points to, relative paths, the workspace prefix and folders of the tree. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/records/vault.h"

namespace vault {

struct LinkDocument { std::string path; bool operator==(const LinkDocument&) const = default; };
struct LinkExternal { std::string href; bool operator==(const LinkExternal&) const = default; };
struct LinkUnresolved { bool operator==(const LinkUnresolved&) const = default; };
using LinkTarget = std::variant<LinkDocument, LinkExternal, LinkUnresolved>;

enum class FindMode { WikiName, Relative };

std::string wiki_links_to_markdown(std::string_view text);
LinkTarget resolve_link(std::string_view href, std::string_view current, const std::vector<std::string>& files);
std::optional<std::string> find_document(std::string_view name, FindMode mode, std::string_view current,
                                         const std::vector<std::string>& files);
std::optional<std::string> normalize_path(std::string_view path);
std::pair<std::optional<std::string>, std::string> split_root(std::string_view path);
const std::vector<api::VaultEntry>* folder_children(const std::vector<api::VaultEntry>& root, std::string_view path);
bool is_markdown(std::string_view path);
// Every file path of the tree, depth first in tree order.
std::vector<std::string> file_paths(const std::vector<api::VaultEntry>& root);

}  // namespace vault
