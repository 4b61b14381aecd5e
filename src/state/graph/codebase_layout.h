#pragma once
// The codebase graph's layouts, without drawing: a space's files as a folder tree, folded into at
// most a few dozen file groups; the architecture of layered blocks with its cycle count; the
// dependency circles placed by a seeded force simulation; and the squarified treemap. Every result
// is deterministic: maps only look things up, sorts are stable with explicit tie-breaks, and the
// only random numbers come from a generator with a fixed seed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace codebase_layout {

using Index = std::uint64_t;

struct ModelFile {
  std::string path;
  std::uint64_t lines = 0;
  bool written = false;
  bool changed = false;
  bool operator==(const ModelFile&) const = default;
};

struct FolderNode {
  std::string path;  // from the space folder; empty for the root
  std::string name;  // the last part, or a folded chain's parts joined by "/"
  std::vector<FolderNode> children;  // sorted by name, byte by byte
  std::vector<Index> files;          // directly in this folder, in file order
  std::uint64_t file_count = 0, line_total = 0, written_count = 0, changed_count = 0;
};

struct FileGroup {
  std::string id;  // the folder's path; "{path}/*" for a loose group
  std::string path;
  std::string name;  // "." for the root
  std::vector<Index> files;
  std::uint64_t line_total = 0, written_count = 0, changed_count = 0;
  bool loose = false;  // only the files directly in the folder
};

struct GroupLink {
  Index from = 0, to = 0;
  std::uint64_t weight = 0;
  bool operator==(const GroupLink&) const = default;
};

struct Block {
  std::string id, label, folder;
  std::vector<Index> files;
  std::uint64_t line_total = 0, written_count = 0, changed_count = 0;
};

struct BlockBox {
  double x = 0, y = 0, width = 176, height = 64;
  std::uint64_t layer = 0;
};
struct LayerBand {
  std::uint64_t layer = 0;
  double top = 0, height = 0;
};
struct LayerLayout {
  std::vector<BlockBox> boxes;
  std::vector<LayerBand> bands;  // from the top layer down to layer 0
  std::vector<std::uint64_t> layer_of;
  double width = 0, height = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// File index → the indexes of the agents that wrote it, each once, in order of first appearance.
using AgentMap = std::unordered_map<Index, std::vector<Index>>;

// The model of one files answer, shared read-only by the layouts, the paints and the panels.
struct CodebaseModel {
  std::vector<ModelFile> files;
  std::vector<std::pair<Index, Index>> links;  // importer, imported; both below the file count
  FolderNode root;
  std::vector<std::vector<Index>> imports, importers;  // per file
  std::vector<std::uint64_t> importer_counts;          // per file, as the hub counts them
  std::vector<std::string> icons;                      // per file: its file-type icon path
  std::vector<std::pair<std::string, std::string>> colours;  // per file: light and dark colour texts
  std::string folder;
};

FolderNode build_tree(const std::vector<ModelFile>& files);
// The folders from the root down to the deepest one matching `path`; the root is always first.
std::vector<const FolderNode*> find_path(const FolderNode& root, std::string_view path);
std::vector<Index> subtree_files(const FolderNode& node);
std::vector<FileGroup> fold(const FolderNode& focus, const std::vector<ModelFile>& files, std::size_t budget,
                            std::uint64_t min_files);
std::vector<GroupLink> group_links(const std::vector<std::vector<Index>>& members,
                                   const std::vector<std::pair<Index, Index>>& links);
// The package a path belongs to and the folder of that key.
std::pair<std::string, std::string> package_key(std::string_view path);
std::vector<Block> package_blocks(const std::vector<ModelFile>& files);
std::vector<Block> blocks_from_groups(const std::vector<FileGroup>& groups, std::string_view focus);
LayerLayout layer(const std::vector<Block>& blocks, const std::vector<GroupLink>& links);
std::vector<std::vector<Index>> block_agents(const std::vector<Block>& blocks, const AgentMap& agents);

struct ArchitectureLayout {
  std::vector<Block> blocks;
  std::vector<GroupLink> links;
  LayerLayout layers;
  std::vector<std::vector<Index>> agents;
  std::uint64_t cycle_links = 0;
  Rect bounds;
};
ArchitectureLayout architecture_layout(const CodebaseModel& model, std::string_view focus, const AgentMap& agents);

struct NodeCircle {
  double x = 0, y = 0, radius = 0;
};
struct Cluster {
  std::string key;
  double x = 0, y = 0, radius = 0;
};
struct DependencyLayout {
  std::vector<FileGroup> groups;
  std::vector<GroupLink> links;
  std::vector<NodeCircle> nodes;
  std::vector<std::string> labels;
  std::vector<Cluster> clusters;
  std::vector<std::vector<Index>> agents;
  std::vector<Index> lead_files;
  Rect bounds;
};

// 5 + 2.4 √files.
double circle_radius(std::uint64_t files);
// The published Mulberry32 step.
struct Mulberry32 {
  std::uint32_t state;
  explicit Mulberry32(std::uint32_t seed) : state(seed) {}
  double next();
};
std::vector<NodeCircle> force_layout(const std::vector<std::string>& keys, const std::vector<std::uint64_t>& file_counts,
                                     const std::vector<GroupLink>& links, std::uint32_t iterations);
// `shared` is the number of groups with the group's package key (itself included).
std::string group_label(const FileGroup& group, std::string_view key, std::size_t shared, const FolderNode& focus,
                        bool focus_is_root);
std::vector<std::vector<Index>> group_agents(const std::vector<FileGroup>& groups, const AgentMap& agents);
DependencyLayout dependency_layout(const CodebaseModel& model, std::string_view focus, const AgentMap& agents);
// Which labels fit: greedy by priority (greatest first, ties in circle order), boxes under the circles.
std::vector<bool> place_labels(const std::vector<NodeCircle>& circles, const std::vector<double>& widths,
                               const std::vector<double>& priorities, double scale, double label_height);

struct TreemapTile {
  enum class Kind : std::uint8_t { Folder, File };
  Kind kind = Kind::Folder;
  Index file = 0;
  std::optional<std::size_t> parent;
  std::string path, name;
  double x = 0, y = 0, width = 0, height = 0;
  std::uint64_t depth = 0;
  bool header = false;
};
// Appends the folder's tile and, recursively, every tile inside it, in pre-order.
void treemap(const FolderNode& node, Rect rect, std::uint64_t depth, std::optional<std::size_t> parent,
             const std::vector<ModelFile>& files, std::vector<TreemapTile>& out);

}  // namespace codebase_layout
