#pragma once
// Which card came from which: the canvas's items in creator-first order, the creator forest of
// the tree layout, and the provenance links of the grid and free layouts (a line from the right
// edge of a creator to the left edge of what it created, routed around the islands).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "state/canvas/layout.h"

namespace canvas_provenance {

using canvas::CanvasCard;
using canvas::PlacedCard;

struct ProvenanceLink {
  std::string id;  // from + ">" + to
  std::string from, to;
  std::vector<std::string> members;  // the cards this link stands for; empty for a card's own link
  canvas::Path path;
};

// Two creator records name the same creator: the same conversation, or neither names one and
// their panes are the same (or both absent).
bool same_creator(const std::optional<api::Creator>& a, const std::optional<api::Creator>& b);

// For each position in [from, to): whether its creator chain ends at a root, and its steps; a
// chain that loops gives false with the steps taken before the loop closed.
std::vector<std::pair<bool, std::size_t>> chain_depths(const std::vector<std::optional<std::size_t>>& links, std::size_t from,
                                                       std::size_t to);

// The first placed card (space cards excluded) that the record designates.
const PlacedCard* creator_of(const api::Creator& ref, const std::vector<PlacedCard>& cards);
std::vector<CanvasCard> order_by_creator(std::vector<CanvasCard> items);
// The tree layout's forest: items moved under the card that created them, and created key to
// creator card key.
std::pair<std::vector<CanvasCard>, std::map<std::string, std::string>> creator_forest(std::vector<CanvasCard> items);
// `islands`: the member keys of each island (the grid's row bands' top keys, one per island).
std::vector<ProvenanceLink> links(const std::vector<CanvasCard>& items, const std::vector<PlacedCard>& placed,
                                  const std::vector<std::vector<std::string>>& islands);
float distance_to_link(const canvas::Path& path, canvas::Pt point);
std::set<std::string> lit_keys(const ProvenanceLink& link);
std::map<std::string, std::string> member_targets(const ProvenanceLink& link);

}  // namespace canvas_provenance
