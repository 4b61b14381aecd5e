/*
 * Turns a codebase model into a folder tree, treemap tiles and two graph layouts, as plain
 * geometry without drawing. Everything is tied together by position: groups and blocks hold
 * indexes into the model's files, and links, circles, boxes, labels and agents follow the order of
 * the groups or blocks. Both graph layouts first choose their groups, then merge file links with
 * group_links, and only then compute places. No state is kept between calls, and the random
 * generator starts from a fixed seed, so the same input gives the same picture.
 */
#include "state/graph/codebase_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace codebase_layout {

namespace {

// An empty file counts as one line, so it still gets an area in the treemap.
std::uint64_t counted_lines(const ModelFile& f) { return f.lines == 0 ? 1 : f.lines; }

// Returns at least one part, even for an empty path; package_key relies on that when it subtracts
// one from the count.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

std::string_view last_part(std::string_view s) {
  auto slash = s.rfind('/');
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

// The separator is checked too, so "src" does not contain "srcs/a". A path equal to `dir` is not
// inside it.
bool starts_with_dir(std::string_view path, std::string_view dir) {
  return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

// Folders while the tree is built, with a name index for the lookups only.
struct Building {
  std::string path, name;
  // Indexes into the list of folders being built, in order of creation; pointers would break when
  // that list grows.
  std::vector<std::size_t> children;
  std::unordered_map<std::string, std::size_t> by_name;
  std::vector<Index> files;
};

// Children are finished before their parent, so their totals are ready to be added. The file lists
// are moved out of `all`, which therefore serves for one pass only.
FolderNode finish(std::vector<Building>& all, std::size_t at, const std::vector<ModelFile>& files, bool is_root) {
  FolderNode node;
  node.path = all[at].path;
  node.name = all[at].name;
  node.files = std::move(all[at].files);
  for (std::size_t c : all[at].children) node.children.push_back(finish(all, c, files, false));
  if (!is_root) {
    // A folder that holds nothing but one folder is merged into it: "a" with only "b" inside
    // becomes a node named "a/b" that keeps the path "a/b". The root is exempt, so its path stays
    // empty and its own children stay visible.
    while (node.files.empty() && node.children.size() == 1) {
      FolderNode only = std::move(node.children[0]);
      only.name = node.name + "/" + only.name;
      node = std::move(only);
    }
  }
  // Sorted after the children were folded, so the joined names decide the order.
  std::stable_sort(node.children.begin(), node.children.end(), [](const FolderNode& a, const FolderNode& b) { return a.name < b.name; });
  // A folded chain's node arrives with the last folder's totals already summed: count afresh.
  node.file_count = node.files.size();
  node.line_total = node.written_count = node.changed_count = 0;
  for (Index f : node.files) {
    node.line_total += counted_lines(files[f]);
    node.written_count += files[f].written ? 1 : 0;
    node.changed_count += files[f].changed ? 1 : 0;
  }
  for (const auto& c : node.children) {
    node.file_count += c.file_count;
    node.line_total += c.line_total;
    node.written_count += c.written_count;
    node.changed_count += c.changed_count;
  }
  return node;
}

// A folder's own files come before those of its children. dependency_layout takes a group's key
// from its first file, so this order matters there.
void collect(const FolderNode& node, std::vector<Index>& out) {
  out.insert(out.end(), node.files.begin(), node.files.end());
  for (const auto& c : node.children) collect(c, out);
}

// Adds to the totals already in `into`, so they must start at zero. Indexes past the model's files
// are skipped.
template <class T>
void sum_files(T& into, const std::vector<ModelFile>& files) {
  for (Index f : into.files) {
    if (f >= files.size()) continue;
    into.line_total += counted_lines(files[f]);
    into.written_count += files[f].written ? 1 : 0;
    into.changed_count += files[f].changed ? 1 : 0;
  }
}

}  // namespace

// Entry 0 is the root. Each path is walked from there, creating folders on first sight, and the
// file index lands in the last folder; the final part, the file's name, makes no folder.
FolderNode build_tree(const std::vector<ModelFile>& files) {
  std::vector<Building> all(1);
  for (Index i = 0; i < files.size(); ++i) {
    auto parts = split(files[i].path);
    std::size_t at = 0;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      std::string part(parts[k]);
      auto it = all[at].by_name.find(part);
      if (it == all[at].by_name.end()) {
        Building child;
        child.name = part;
        child.path = all[at].path.empty() ? part : all[at].path + "/" + part;
        // This may relocate the whole list, so the parent is reached by index again afterwards and
        // no reference is held across it.
        all.push_back(std::move(child));
        const std::size_t made = all.size() - 1;
        all[at].children.push_back(made);
        all[at].by_name.emplace(std::move(part), made);
        at = made;
      } else {
        at = it->second;
      }
    }
    all[at].files.push_back(i);
  }
  return finish(all, 0, files, true);
}

// The chain begins with the root and so is never empty. A path the tree does not know ends at its
// deepest known ancestor: "src/gone" gives the root and "src" if "src" is a node.
std::vector<const FolderNode*> find_path(const FolderNode& root, std::string_view path) {
  std::vector<const FolderNode*> chain{&root};
  if (path.empty()) return chain;
  const FolderNode* at = &root;
  while (true) {
    const FolderNode* next = nullptr;
    // Besides the folder itself and its ancestors, a child below the path matches too. Folding may
    // have left no node for "a/b" but one for "a/b/c", which then stands in for it.
    for (const auto& c : at->children)
      if (c.path == path || starts_with_dir(path, c.path) || starts_with_dir(c.path, path)) {
        next = &c;
        break;
      }
    if (!next) break;
    chain.push_back(next);
    // The node is at the path or already beyond it, so going deeper would leave what was asked
    // for.
    if (path.size() <= next->path.size()) break;
    at = next;
  }
  return chain;
}

std::vector<Index> subtree_files(const FolderNode& node) {
  std::vector<Index> out;
  collect(node, out);
  return out;
}

// Starts with what lies directly in `focus` and keeps opening the folder with the most files until
// no candidate is left. Folders under `min_files` stay closed, and so do those without subfolders.
std::vector<FileGroup> fold(const FolderNode& focus, const std::vector<ModelFile>& files, std::size_t budget,
                            std::uint64_t min_files) {
  struct Item {
    const FolderNode* node;
    // Set when the item stands for only the files directly in the folder, not for its subfolders.
    bool loose;
  };
  auto expansion = [](const FolderNode& n) {
    std::vector<Item> out;
    for (const auto& c : n.children) out.push_back({&c, false});
    if (!n.files.empty()) out.push_back({&n, true});
    return out;
  };
  std::vector<Item> list = expansion(focus);
  std::unordered_set<std::string> kept_whole;
  while (true) {
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Item& it = list[i];
      if (it.loose || it.node->children.empty() || it.node->file_count < min_files || kept_whole.contains(it.node->path)) continue;
      // The strict comparison lets the earlier of two equally large folders go first.
      if (!pick || it.node->file_count > list[*pick].node->file_count) pick = i;
    }
    if (!pick) break;
    std::vector<Item> repl = expansion(*list[*pick].node);
    // Opening is allowed when the result fits, or while the list is under half the budget, even if
    // that overshoots. With a budget of 28, a list of 10 may open a folder of 30 entries and reach
    // 39; a list of 20 may not open one of 10, which would make 29.
    if (list.size() - 1 + repl.size() <= budget || static_cast<double>(list.size()) < static_cast<double>(budget) / 2) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(*pick));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(*pick), repl.begin(), repl.end());
    } else {
      // Not tried again. The list does not shrink, so the folder would not fit later either, and
      // without this mark the loop would pick it for ever.
      kept_whole.insert(list[*pick].node->path);
    }
  }
  std::vector<FileGroup> out;
  out.reserve(list.size());
  for (const Item& it : list) {
    FileGroup g;
    // The suffix tells a folder's loose files from the folder as a whole, as both carry the same
    // path.
    g.id = it.loose ? it.node->path + "/*" : it.node->path;
    g.path = it.node->path;
    g.name = it.node->name.empty() ? "." : it.node->name;
    g.files = it.loose ? it.node->files : subtree_files(*it.node);
    g.loose = it.loose;
    sum_files(g, files);
    out.push_back(std::move(g));
  }
  return out;
}

// Links within one group or touching a file outside all groups are dropped. Direction counts, so a
// to b and b to a are two entries, and the weight is the number of file links merged. The result
// keeps the order of first appearance.
std::vector<GroupLink> group_links(const std::vector<std::vector<Index>>& members,
                                   const std::vector<std::pair<Index, Index>>& links) {
  constexpr Index kNone = std::numeric_limits<Index>::max();
  // One past the highest file index in use, so the table below needs no knowledge of the model's
  // size.
  Index top = 0;
  for (const auto& m : members)
    for (Index f : m) top = std::max(top, f + 1);
  std::vector<Index> group_of(top, kNone);
  for (Index g = 0; g < members.size(); ++g)
    for (Index f : members[g]) group_of[f] = g;
  std::vector<GroupLink> out;
  std::unordered_map<std::uint64_t, std::size_t> seen;
  const std::uint64_t n = members.size();
  for (const auto& [from, to] : links) {
    if (from >= top || to >= top) continue;
    const Index a = group_of[from], b = group_of[to];
    if (a == kNone || b == kNone || a == b) continue;
    // Unique per ordered pair because b is below n: with 10 groups, 3 to 4 gives 34 and 4 to 3
    // gives 43.
    const std::uint64_t key = a * n + b;
    if (auto it = seen.find(key); it != seen.end()) {
      ++out[it->second].weight;
    } else {
      seen.emplace(key, out.size());
      out.push_back({a, b, 1});
    }
  }
  return out;
}

// A package is what precedes the first "src", or else up to two leading folders.
// "apps/web/src/main.ts" gives "apps/web" in folder "apps"; "src/ui/a.cpp" gives "src/ui" in
// "src", since a leading "src" has nothing before it.
std::pair<std::string, std::string> package_key(std::string_view path) {
  auto parts = split(path);
  std::size_t depth;
  auto src = std::find(parts.begin(), parts.end(), std::string_view("src"));
  if (src != parts.end() && src != parts.begin()) depth = static_cast<std::size_t>(src - parts.begin());
  else depth = std::min<std::size_t>(2, parts.size() - 1);
  // A file at the top has no folder, so its own name becomes the key.
  if (depth == 0) depth = 1;
  std::string key;
  for (std::size_t i = 0; i < depth && i < parts.size(); ++i) {
    if (i) key += '/';
    key += parts[i];
  }
  auto slash = key.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : key.substr(0, slash);
  return {std::move(key), std::move(folder)};
}

std::vector<Block> package_blocks(const std::vector<ModelFile>& files) {
  std::vector<Block> out;
  std::unordered_map<std::string, std::size_t> by_key;
  for (Index i = 0; i < files.size(); ++i) {
    auto [key, folder] = package_key(files[i].path);
    auto it = by_key.find(key);
    if (it == by_key.end()) {
      Block b;
      b.id = key;
      b.label = std::string(last_part(key));
      b.folder = folder;
      // The size is read before the block is appended, so it is the index the new block will get.
      it = by_key.emplace(key, out.size()).first;
      out.push_back(std::move(b));
    }
    // Taken only after a possible push_back, which could have moved the blocks.
    Block& b = out[it->second];
    b.files.push_back(i);
    b.line_total += counted_lines(files[i]);
    b.written_count += files[i].written ? 1 : 0;
    b.changed_count += files[i].changed ? 1 : 0;
  }
  return out;
}

std::vector<Block> blocks_from_groups(const std::vector<FileGroup>& groups, std::string_view focus) {
  std::vector<Block> out;
  out.reserve(groups.size());
  for (const auto& g : groups) {
    // The path as seen from the focus: with focus "web", "web/ui/button" becomes "ui/button" and
    // its block gets the folder "ui". The focus's own loose files leave it empty.
    std::string rel;
    if (!focus.empty() && starts_with_dir(g.path, focus)) rel = g.path.substr(focus.size() + 1);
    else if (g.path == focus) rel.clear();
    else rel = g.path;
    Block b;
    auto slash = rel.rfind('/');
    b.folder = (slash == std::string::npos || slash == 0) ? std::string() : rel.substr(0, slash);
    b.id = g.id;
    b.label = g.loose ? g.name + " (files)" : g.name;
    b.files = g.files;
    b.line_total = g.line_total;
    b.written_count = g.written_count;
    b.changed_count = g.changed_count;
    out.push_back(std::move(b));
  }
  return out;
}

// Orders the blocks so that links mostly point one way, gives each a layer above those it links
// to, sorts the rows to shorten links, and sets the boxes. For links a to b to c, c gets layer 0,
// b layer 1 and a layer 2, and a is drawn on top. Link ends must be valid block indexes.
LayerLayout layer(const std::vector<Block>& blocks, const std::vector<GroupLink>& links) {
  const std::size_t n = blocks.size();
  LayerLayout out;
  if (n == 0) return out;
  // Weights towards blocks not yet removed. They are signed because they are only ever lowered
  // after this and are compared with zero.
  std::vector<std::int64_t> out_w(n, 0), in_w(n, 0);
  std::vector<std::vector<std::size_t>> outgoing(n), incoming(n);
  for (std::size_t e = 0; e < links.size(); ++e) {
    out_w[links[e].from] += static_cast<std::int64_t>(links[e].weight);
    in_w[links[e].to] += static_cast<std::int64_t>(links[e].weight);
    outgoing[links[e].from].push_back(e);
    incoming[links[e].to].push_back(e);
  }
  std::vector<bool> alive(n, true);
  std::size_t left = n;
  std::vector<std::size_t> sources, sinks;
  // Takes the block's links off its neighbours' weights, which may turn those into sources or
  // sinks on the next look.
  auto remove = [&](std::size_t u) {
    alive[u] = false;
    --left;
    for (std::size_t e : outgoing[u]) in_w[links[e].to] -= static_cast<std::int64_t>(links[e].weight);
    for (std::size_t e : incoming[u]) out_w[links[e].from] -= static_cast<std::int64_t>(links[e].weight);
  };
  while (true) {
    bool removed = true;
    while (removed) {
      removed = false;
      for (std::size_t u = 0; u < n; ++u) {
        if (!alive[u]) continue;
        // Checked before the source case, so a block without links counts as a sink.
        if (out_w[u] <= 0) {
          sinks.push_back(u);
          remove(u);
          removed = true;
        } else if (in_w[u] <= 0) {
          sources.push_back(u);
          remove(u);
          removed = true;
        }
      }
    }
    if (left == 0) break;
    // Only blocks that still have weight both in and out are left, so there is a cycle. The one
    // with the greatest surplus of outgoing weight is taken as a source; links into it from blocks
    // still present will point backwards.
    std::optional<std::size_t> best;
    for (std::size_t u = 0; u < n; ++u)
      if (alive[u] && (!best || out_w[u] - in_w[u] > out_w[*best] - in_w[*best])) best = u;
    sources.push_back(*best);
    remove(*best);
  }
  std::vector<std::size_t> order = sources;
  // Sinks were found from the end inwards, so the first one removed goes last.
  order.insert(order.end(), sinks.rbegin(), sinks.rend());
  std::vector<std::size_t> position(n);
  for (std::size_t i = 0; i < n; ++i) position[order[i]] = i;

  // Only links that follow the order are kept. They cannot form a cycle, which the longest-path
  // step below depends on.
  std::vector<std::vector<std::size_t>> forward(n);
  for (const auto& l : links)
    if (position[l.from] < position[l.to]) forward[l.from].push_back(l.to);
  std::vector<std::uint64_t> lay(n, 0);
  // Walked from the end, so the layers of all forward targets are final before they are used.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    for (std::size_t v : forward[*it]) lay[*it] = std::max(lay[*it], lay[v] + 1);
  const std::uint64_t layers = *std::max_element(lay.begin(), lay.end()) + 1;

  std::vector<std::vector<std::size_t>> rows(layers);
  for (std::size_t u = 0; u < n; ++u) rows[lay[u]].push_back(u);
  for (auto& r : rows)
    std::stable_sort(r.begin(), r.end(), [&](std::size_t a, std::size_t b) {
      // Blocks of one folder start side by side, the ones with more files first; the sweeps below
      // refine this.
      if (blocks[a].folder != blocks[b].folder) return blocks[a].folder < blocks[b].folder;
      return blocks[a].files.size() > blocks[b].files.size();
    });
  // A place within the row from 0 to 1, so rows of different length can be compared: three blocks
  // sit at 0, 0.5 and 1.
  std::vector<double> x(n, 0.5);
  auto place = [&] {
    for (const auto& r : rows)
      for (std::size_t k = 0; k < r.size(); ++k) x[r[k]] = r.size() == 1 ? 0.5 : static_cast<double>(k) / static_cast<double>(r.size() - 1);
  };
  place();
  std::vector<std::vector<std::size_t>> neighbours(n);
  for (const auto& l : links) {
    neighbours[l.from].push_back(l.to);
    neighbours[l.to].push_back(l.from);
  }
  // Each sweep sorts every row by the mean place of its blocks' neighbours, in whatever layer they
  // are. Places change only once all rows are sorted, so the rows of one sweep work from the same
  // values.
  for (int sweep = 0; sweep < 6; ++sweep) {
    for (auto& r : rows) {
      std::vector<double> bary(n);
      for (std::size_t u : r) {
        if (neighbours[u].empty()) {
          // Without neighbours the block's present place serves as its sort value.
          bary[u] = x[u];
          continue;
        }
        double s = 0;
        for (std::size_t v : neighbours[u]) s += x[v];
        bary[u] = s / static_cast<double>(neighbours[u].size());
      }
      std::stable_sort(r.begin(), r.end(), [&](std::size_t a, std::size_t b) { return bary[a] < bary[b]; });
    }
    place();
  }

  out.boxes.resize(n);
  out.layer_of = lay;
  double y = 0;
  // The highest layer is drawn first. The decrement sits in the condition because an unsigned
  // counter cannot go below 0.
  for (std::uint64_t l = layers; l-- > 0;) {
    const auto& r = rows[l];
    const double first = y;
    // A layer wraps after 7 boxes, each line centred on x = 0. A full line is 6 * 20 + 7 * 176 =
    // 1352 wide, and boxes start 196 apart.
    for (std::size_t start = 0; start < r.size(); start += 7) {
      const std::size_t c = std::min<std::size_t>(7, r.size() - start);
      const double width = static_cast<double>(c - 1) * 20 + static_cast<double>(c) * 176;
      out.width = std::max(out.width, width);
      for (std::size_t k = 0; k < c; ++k) out.boxes[r[start + k]] = {static_cast<double>(k) * 196 - width / 2, y, 176, 64, l};
      // A further line of the same layer follows after a gap of 16, the last adds only its box
      // height: ten blocks take 80 + 64 = 144.
      y += start + 7 < r.size() ? 80 : 64;
    }
    // The band reaches 12 beyond the boxes above and below.
    out.bands.push_back({l, first - 12, (y - first) + 24});
    if (l > 0) y += 56;
  }
  out.height = y;
  return out;
}

// Agents come in order of how many of the block's files they wrote; equal counts stay in the order
// they were met.
std::vector<std::vector<Index>> block_agents(const std::vector<Block>& blocks, const AgentMap& agents) {
  std::vector<std::vector<Index>> out;
  out.reserve(blocks.size());
  for (const auto& b : blocks) {
    std::vector<std::pair<Index, std::uint64_t>> counts;
    for (Index f : b.files) {
      auto it = agents.find(f);
      if (it == agents.end()) continue;
      for (Index a : it->second) {
        auto c = std::find_if(counts.begin(), counts.end(), [a](const auto& p) { return p.first == a; });
        if (c == counts.end()) counts.push_back({a, 1});
        else ++c->second;
      }
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& p, const auto& q) { return p.second > q.second; });
    std::vector<Index> ids;
    for (const auto& [a, count] : counts) ids.push_back(a);
    out.push_back(std::move(ids));
  }
  return out;
}

ArchitectureLayout architecture_layout(const CodebaseModel& model, std::string_view focus, const AgentMap& agents) {
  ArchitectureLayout out;
  if (focus.empty()) {
    out.blocks = package_blocks(model.files);
  } else {
    // The node found may differ from the focus when folders were folded or the path is unknown, so
    // its own path, not `focus`, is used for the blocks.
    const FolderNode& node = *find_path(model.root, focus).back();
    out.blocks = blocks_from_groups(fold(node, model.files, 28, 6), node.path);
  }
  std::vector<std::vector<Index>> members;
  members.reserve(out.blocks.size());
  for (const auto& b : out.blocks) members.push_back(b.files);
  out.links = group_links(members, model.links);
  out.layers = layer(out.blocks, out.links);
  out.agents = block_agents(out.blocks, agents);
  // A link that follows the order leads to a lower layer, so one that stays level or climbs
  // belongs to a cycle.
  for (const auto& l : out.links)
    if (out.layers.layer_of[l.to] >= out.layers.layer_of[l.from]) ++out.cycle_links;
  // Such links get extra room on top, 4 each and 160 at most: 10 links give 40, and from 40 links
  // on it stays the same.
  const double extra = std::min(4.0 * static_cast<double>(out.cycle_links), 160.0);
  // Leaves 110 on either side, 40 plus the extra room above and 20 below.
  out.bounds = {-110 - out.layers.width / 2, -40 - extra, out.layers.width + 220, out.layers.height + 60 + extra};
  return out;
}

// The root keeps large groups from dwarfing the rest: 4 files give 9.8 and 25 files give 17.
double circle_radius(std::uint64_t files) { return 5 + 2.4 * std::sqrt(static_cast<double>(files)); }

// Relies on 32-bit arithmetic wrapping around. The result is at least 0 and below 1.
double Mulberry32::next() {
  state += 0x6D2B79F5u;
  std::uint32_t t = state;
  t = (t ^ (t >> 15)) * (t | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

// Places circles by simulated forces, then pushes apart those that are too close. Equal keys form
// a cluster whose circles are drawn together. Link ends must be valid indexes into `keys`; a
// missing file count is read as 0.
std::vector<NodeCircle> force_layout(const std::vector<std::string>& keys, const std::vector<std::uint64_t>& file_counts,
                                     const std::vector<GroupLink>& links, std::uint32_t iterations) {
  const std::size_t n = keys.size();
  std::vector<std::size_t> cluster(n);
  std::vector<std::string> cluster_keys;
  {
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < n; ++i) {
      auto it = seen.find(keys[i]);
      if (it == seen.end()) {
        it = seen.emplace(keys[i], cluster_keys.size()).first;
        cluster_keys.push_back(keys[i]);
      }
      cluster[i] = it->second;
    }
  }
  const std::size_t k = cluster_keys.size();
  std::vector<double> x(n), y(n), radius(n);
  // Must come before the grid, which would divide by zero columns.
  if (n == 0) return {};
  // Clusters start on a nearly square grid around the origin, 160 apart. Five of them give 3
  // columns and 2 rows, with the first centred at (-160, -80).
  const double cols = std::ceil(std::sqrt(static_cast<double>(k)));
  const double rows = std::ceil(static_cast<double>(k) / cols);
  Mulberry32 rng(7);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = static_cast<double>(cluster[i]);
    const double cx = (std::fmod(c, cols) - (cols - 1) / 2) * 160;
    const double cy = (std::floor(c / cols) - (rows - 1) / 2) * 160;
    // Two draws per circle, in this order; changing the order or number of draws changes the whole
    // layout.
    const double u = rng.next();
    const double v = rng.next();
    x[i] = cx + (u - 0.5) * 40;
    y[i] = cy + (v - 0.5) * 40;
    radius[i] = circle_radius(i < file_counts.size() ? file_counts[i] : 0);
  }
  std::vector<double> strength(links.size());
  // Heavier links pull harder, and links between clusters a quarter as hard: weight 4 gives 0.044
  // within a cluster and 0.011 across.
  for (std::size_t e = 0; e < links.size(); ++e)
    strength[e] = (std::sqrt(static_cast<double>(links[e].weight)) * 0.012 + 0.02) *
                  (cluster[links[e].from] == cluster[links[e].to] ? 1 : 0.25);
  // 2116 is 46 squared, 46 being the length at which a link is at rest. Circles of different
  // clusters repel each other more strongly.
  const double same_k = 2116 * 0.7, other_k = 2116 * 1.2;
  std::vector<double> fx(n), fy(n), ccx(k), ccy(k), ccn(k);
  for (std::uint32_t r = 0; r < iterations; ++r) {
    // The longest step allowed in this round. It falls from 18.5 almost to 0.5, so the layout
    // settles instead of swinging.
    const double limit = (1 - static_cast<double>(r) / iterations) * 18 + 0.5;
    std::fill(fx.begin(), fx.end(), 0);
    std::fill(fy.begin(), fy.end(), 0);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        const double dx = x[i] - x[j], dy = y[i] - y[j];
        // The lower bound avoids a division by zero for circles on the same spot. Pairs more than
        // 500 apart are ignored.
        const double q = std::max(dx * dx + dy * dy, 0.01);
        if (q > 250000) continue;
        const double f = (cluster[i] == cluster[j] ? same_k : other_k) / q;
        fx[i] += dx * f, fy[i] += dy * f;
        fx[j] -= dx * f, fy[j] -= dy * f;
      }
    for (std::size_t e = 0; e < links.size(); ++e) {
      const std::size_t a = links[e].from, b = links[e].to;
      const double dx = x[b] - x[a], dy = y[b] - y[a];
      double l = std::sqrt(dx * dx + dy * dy);
      if (l == 0) l = 1;
      // Positive beyond 46 and negative below, so a link pulls when long and pushes when short. At
      // length 66 with strength 0.044 the force is 20 * 0.044 = 0.88.
      const double s = (l - 46) * strength[e] / l;
      fx[a] += dx * s, fy[a] += dy * s;
      fx[b] -= dx * s, fy[b] -= dy * s;
    }
    std::fill(ccx.begin(), ccx.end(), 0);
    std::fill(ccy.begin(), ccy.end(), 0);
    std::fill(ccn.begin(), ccn.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ccx[cluster[i]] += x[i], ccy[cluster[i]] += y[i], ccn[cluster[i]] += 1;
    // Every cluster was created by a member, so no count is zero.
    for (std::size_t c = 0; c < k; ++c) ccx[c] /= ccn[c], ccy[c] /= ccn[c];
    for (std::size_t i = 0; i < n; ++i) {
      // A weak pull to the origin keeps unlinked parts from drifting away, a stronger one to the
      // cluster's centre holds it together.
      const double gx = fx[i] - 0.03 * x[i] + 0.1 * (ccx[cluster[i]] - x[i]);
      const double gy = fy[i] - 0.03 * y[i] + 0.1 * (ccy[cluster[i]] - y[i]);
      double len = std::sqrt(gx * gx + gy * gy);
      if (len == 0) len = 1;
      const double m = std::isnan(len) ? limit : std::min(len, limit);
      x[i] += gx / len * m;
      y[i] += gy / len * m;
    }
  }
  // Forces alone do not rule out overlaps. Each pair closer than its radii plus 26 is moved apart,
  // half the shortfall each: radii 17 and 9.8 need 52.8, so at distance 42.8 both move by 5. A
  // move can bring other pairs too close, hence the repeated passes.
  for (int pass = 0; pass < 80; ++pass)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        const double dx = x[j] - x[i], dy = y[j] - y[i];
        double l = std::sqrt(dx * dx + dy * dy);
        if (l == 0) l = 0.01;
        const double need = radius[i] + radius[j] + 26;
        if (l >= need) continue;
        const double s = (need - l) * 0.5 / l;
        x[i] -= dx * s, y[i] -= dy * s;
        x[j] += dx * s, y[j] += dy * s;
      }
  std::vector<NodeCircle> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {x[i], y[i], radius[i]};
  return out;
}

// `shared` is the number of groups with the same package key. At the root a package with a single
// group takes the package's name. Otherwise the label is the path from the focus without a leading
// "src": in "apps/web", "apps/web/src/ui" becomes "ui".
std::string group_label(const FileGroup& group, std::string_view key, std::size_t shared, const FolderNode& focus,
                        bool focus_is_root) {
  if (shared <= 1 && focus_is_root) return std::string(last_part(key));
  std::string rel;
  if (starts_with_dir(group.path, focus.path)) {
    rel = group.path.substr(focus.path.size() + 1);
    if (rel == "src") rel.clear();
    else if (rel.starts_with("src/")) rel = rel.substr(4);
  } else {
    rel = group.name;
  }
  if (group.loose) return (rel.empty() ? std::string("src") : rel) + " (files)";
  return rel.empty() ? group.name : rel;
}

// Lists each agent once, in the order met; unlike block_agents it does not rank them.
std::vector<std::vector<Index>> group_agents(const std::vector<FileGroup>& groups, const AgentMap& agents) {
  std::vector<std::vector<Index>> out;
  out.reserve(groups.size());
  for (const auto& g : groups) {
    std::vector<Index> ids;
    for (Index f : g.files)
      if (auto it = agents.find(f); it != agents.end())
        for (Index a : it->second)
          if (std::find(ids.begin(), ids.end(), a) == ids.end()) ids.push_back(a);
    out.push_back(std::move(ids));
  }
  return out;
}

DependencyLayout dependency_layout(const CodebaseModel& model, std::string_view focus, const AgentMap& agents) {
  DependencyLayout out;
  auto chain = find_path(model.root, focus);
  const FolderNode& node = *chain.back();
  // Also true for a focus the tree does not know at all, as the chain then holds just the root.
  const bool at_root = chain.size() == 1;
  out.groups = fold(node, model.files, at_root ? 72 : 48, 6);
  std::vector<std::vector<Index>> members;
  for (const auto& g : out.groups) members.push_back(g.files);
  out.links = group_links(members, model.links);
  std::vector<std::string> keys;
  std::vector<std::uint64_t> counts;
  std::unordered_map<std::string, std::size_t> shared;
  for (const auto& g : out.groups) {
    keys.push_back(g.files.empty() || g.files[0] >= model.files.size() ? std::string() : package_key(model.files[g.files[0]].path).first);
    counts.push_back(g.files.size());
    // Counted over all groups first, since labels and clusters both need the final number.
    ++shared[keys.back()];
  }
  out.nodes = force_layout(keys, counts, out.links, 400);
  for (std::size_t i = 0; i < out.groups.size(); ++i) out.labels.push_back(group_label(out.groups[i], keys[i], shared[keys[i]], node, at_root));

  // A ring is made at the first group of a key and skipped at later ones. Keys with a single group
  // get none.
  std::unordered_set<std::string> ringed;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (shared[keys[i]] < 2 || ringed.contains(keys[i])) continue;
    ringed.insert(keys[i]);
    Cluster c;
    c.key = keys[i];
    double sx = 0, sy = 0, m = 0;
    for (std::size_t j = 0; j < keys.size(); ++j)
      if (keys[j] == keys[i]) sx += out.nodes[j].x, sy += out.nodes[j].y, m += 1;
    c.x = sx / m, c.y = sy / m;
    // Needs the centre computed just above: the ring reaches 18 past the outer edge of its
    // farthest circle.
    for (std::size_t j = 0; j < keys.size(); ++j)
      if (keys[j] == keys[i])
        c.radius = std::max(c.radius, std::hypot(out.nodes[j].x - c.x, out.nodes[j].y - c.y) + out.nodes[j].radius + 18);
    out.clusters.push_back(std::move(c));
  }
  out.agents = group_agents(out.groups, agents);
  for (const auto& g : out.groups) {
    if (g.files.empty()) {
      out.lead_files.push_back(0);
      continue;
    }
    // Finds the group's most frequent icon and keeps the first file that has it as the lead. With
    // icons A, B, B the lead is the second file; a tie goes to the icon met first.
    std::vector<std::pair<std::string_view, std::pair<Index, std::uint64_t>>> types;
    for (Index f : g.files) {
      std::string_view icon = f < model.icons.size() ? std::string_view(model.icons[f]) : std::string_view();
      auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == icon; });
      if (it == types.end()) types.push_back({icon, {f, 1}});
      else ++it->second.second;
    }
    auto best = types.begin();
    for (auto it = types.begin(); it != types.end(); ++it)
      if (it->second.second > best->second.second) best = it;
    out.lead_files.push_back(best->second.first);
  }
  // Without circles the limits below would stay at their extreme start values, so a unit rectangle
  // is returned.
  if (out.nodes.empty()) {
    out.bounds = {0, 0, 1, 1};
    return out;
  }
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = std::numeric_limits<double>::lowest(), y1 = x1;
  for (const auto& c : out.nodes) {
    x0 = std::min(x0, c.x - c.radius), x1 = std::max(x1, c.x + c.radius);
    y0 = std::min(y0, c.y - c.radius), y1 = std::max(y1, c.y + c.radius + 18);
  }
  for (const auto& c : out.clusters) {
    x0 = std::min(x0, c.x - c.radius), x1 = std::max(x1, c.x + c.radius);
    y0 = std::min(y0, c.y - c.radius - 18), y1 = std::max(y1, c.y + c.radius);
  }
  // Each side is at least 1, so the bounds have no empty side.
  out.bounds = {x0, y0, std::max(x1 - x0, 1.0), std::max(y1 - y0, 1.0)};
  return out;
}

// Gives out room in order of priority: a label is shown if it overlaps none shown before it.
// `widths` and `priorities` need an entry for each circle.
std::vector<bool> place_labels(const std::vector<NodeCircle>& circles, const std::vector<double>& widths,
                               const std::vector<double>& priorities, double scale, double label_height) {
  std::vector<std::size_t> order(circles.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return priorities[a] > priorities[b]; });
  std::vector<bool> shown(circles.size(), false);
  std::vector<Rect> taken;
  for (std::size_t i : order) {
    const double w = widths[i] + 4;
    // Positions are scaled, label sizes are not. At scale 2, a circle at (10, 0) with radius 17
    // and a label width of 60 gives a box 64 wide at (-12, 36).
    const Rect box{circles[i].x * scale - w / 2, (circles[i].y + circles[i].radius) * scale + 2, w, label_height};
    bool clash = false;
    // Boxes that merely touch do not clash.
    for (const Rect& t : taken)
      if (box.x < t.x + t.width && t.x < box.x + box.width && box.y < t.y + t.height && t.y < box.y + box.height) {
        clash = true;
        break;
      }
    if (clash) continue;
    shown[i] = true;
    taken.push_back(box);
  }
  return shown;
}

// Appends the folder's tile, then all tiles below it, so a parent stands before its children in
// `out`. Areas follow line counts, and strips are filled so that tiles stay close to square.
void treemap(const FolderNode& node, Rect r, std::uint64_t depth, std::optional<std::size_t> parent,
             const std::vector<ModelFile>& files, std::vector<TreemapTile>& out) {
  TreemapTile tile;
  tile.kind = TreemapTile::Kind::Folder;
  tile.parent = parent;
  tile.path = node.path;
  tile.name = node.name;
  tile.x = r.x, tile.y = r.y, tile.width = r.width, tile.height = r.height;
  tile.depth = depth;
  tile.header = depth > 0 && r.height > 30 && r.width > 40;
  // Copied because the tile is moved away on the next line.
  const bool header = tile.header;
  out.push_back(std::move(tile));
  // Children refer to their parent by index, which stays valid while `out` grows.
  const std::size_t me = out.size() - 1;
  // A folder this small keeps its own tile but gets none for its contents.
  if (r.width * r.height < 24) return;
  // The header takes 18 at the top, with a margin of 2 on the other sides; without one the margin
  // is 1 all round. The outermost folder uses its full area.
  if (depth > 0) r = header ? Rect{r.x + 2, r.y + 18, r.width - 4, r.height - 20} : Rect{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
  if (r.height <= 1 || r.width <= 1) return;

  struct Item {
    std::string_view name;
    double value;
    const FolderNode* folder;
    Index file;
    Rect rect;
  };
  std::vector<Item> items;
  for (const auto& c : node.children) items.push_back({c.name, static_cast<double>(c.line_total), &c, 0, {}});
  for (Index f : node.files)
    items.push_back({last_part(files[f].path), static_cast<double>(counted_lines(files[f])), nullptr, f, {}});
  // Largest first, which the strip filling below relies on; names settle ties, so the order does
  // not hang on how the items were collected.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.value != b.value) return a.value > b.value;
    return a.name < b.name;
  });
  double total = 0;
  for (const auto& it : items) total += it.value;
  if (!(total > 0)) {
    for (auto& it : items) it.rect = {r.x, r.y, 0, 0};
  } else {
    // Converts lines to area so that the items fill the rectangle exactly: 600 by 400 with 1200
    // lines gives 200 per line.
    const double scale = r.width * r.height / total;
    std::vector<double> area(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) area[i] = items[i].value * scale;
    Rect free = r;
    // The worst ratio of long to short side in a strip laid along the shorter side. In a free area
    // of 6 by 4, one item of area 6 gives 2.67 and two give 1.5, so the second joins the strip.
    auto worst = [&](double sum, double big, double small) {
      const double s = std::isnan(free.height) ? free.width : std::min(free.width, free.height);
      return std::max(s * s * big / (sum * sum), (sum * sum) / (s * s * small));
    };
    std::size_t i = 0;
    while (i < items.size()) {
      std::size_t end = i + 1;
      double sum = area[i], big = area[i], small = area[i];
      while (end < items.size()) {
        const double s2 = sum + area[end], b2 = std::max(big, area[end]), m2 = std::min(small, area[end]);
        if (worst(s2, b2, m2) > worst(sum, big, small)) break;
        sum = s2, big = b2, small = m2;
        ++end;
      }
      // The strip takes the full shorter side and the free area shrinks by its thickness. Two
      // items of area 6 in 6 by 4 form a strip 3 wide, each 2 high, leaving 3 by 4.
      if (free.height <= free.width) {
        const double w = sum / free.height;
        double y = free.y;
        for (std::size_t k = i; k < end; ++k) {
          const double h = area[k] / w;
          items[k].rect = {free.x, y, w, h};
          y += h;
        }
        free.x += w;
        free.width -= w;
      } else {
        const double h = sum / free.width;
        double x = free.x;
        for (std::size_t k = i; k < end; ++k) {
          const double w = area[k] / h;
          items[k].rect = {x, free.y, w, h};
          x += w;
        }
        free.y += h;
        free.height -= h;
      }
      i = end;
    }
  }
  for (const auto& it : items) {
    if (it.folder) {
      // Adds the folder's own tile as well, so none is made for it here.
      treemap(*it.folder, it.rect, depth + 1, me, files, out);
      continue;
    }
    TreemapTile f;
    f.kind = TreemapTile::Kind::File;
    f.file = it.file;
    f.parent = me;
    f.path = files[it.file].path;
    f.name = std::string(it.name);
    f.x = it.rect.x, f.y = it.rect.y, f.width = it.rect.width, f.height = it.rect.height;
    f.depth = depth + 1;
    out.push_back(std::move(f));
  }
}

}  // namespace codebase_layout
