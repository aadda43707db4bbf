/*
 * Decides which card positions are acceptable from a client and, once a card has been placed,
 * whether its column has to be numbered afresh.
 */
#include "api/board_positions.h"

#include <algorithm>
#include <cmath>

namespace zev::server::api {

bool is_position(double position) {
    return std::isfinite(position) && std::fabs(position) <= max_position_magnitude;
}

std::optional<std::vector<double>> renumbered_positions(const std::vector<store::card_place> &ordered,
                                                        std::string_view moved_id) {
    const auto moved =
        std::find_if(ordered.begin(), ordered.end(), [&](const auto &card) { return card.id == moved_id; });
    if (moved == ordered.end())
        return std::nullopt;
    const double position = moved->position;
    // No neighbour on a side counts as room. With cards at 2, 2.0000005 (moved) and 3, the gap
    // before is 5e-7, under 1e-6, so the three become 1024, 2048 and 3072. Equal positions leave a
    // gap of 0 and renumber too.
    const bool room_before =
        moved == ordered.begin() || position - std::prev(moved)->position >= min_position_gap;
    const bool room_after =
        std::next(moved) == ordered.end() || std::next(moved)->position - position >= min_position_gap;
    if (room_before && room_after)
        return std::nullopt;
    std::vector<double> positions(ordered.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = renumber_step * static_cast<double>(i + 1);
    return positions;
}

} // namespace zev::server::api
