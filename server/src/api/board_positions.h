#pragma once

// Where cards stand in a column. Clients place a card at the midpoint of its new neighbours, so
// repeated drops at one spot halve the gap each time; before the halves run out of precision
// the column is renumbered, keeping its order, in the same write as the move.

#include "store/boards.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zev::server::api {

// A gap below this between a moved card and a neighbour renumbers the column.
inline constexpr double min_position_gap = 1e-6;
// Renumbered cards stand this far apart, starting at one step.
inline constexpr double renumber_step = 1024;
// Positions a client may send: far enough inside the doubles that "+ 1" still moves a card.
inline constexpr double max_position_magnitude = 1e12;

[[nodiscard]] bool is_position(double position);

// The column's cards in their order (the moved card at its new place): new positions for all of
// them, in that order, when the moved card is not strictly between its neighbours by at least
// min_position_gap; nothing when it has room.
[[nodiscard]] std::optional<std::vector<double>>
renumbered_positions(const std::vector<store::card_place> &ordered, std::string_view moved_id);

} // namespace zev::server::api
