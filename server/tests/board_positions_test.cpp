// When a move leaves a card without room between its neighbours, the column is renumbered.
#include "api/board_positions.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using api::renumbered_positions;

// Ids follow the order in the list: size() is read before the card is appended, so the first card
// is "c0". The tests name the moved card by these ids.
std::vector<store::card_place> column(std::initializer_list<double> positions) {
    std::vector<store::card_place> out;
    for (const double position : positions)
        out.push_back({"c" + std::to_string(out.size()), position, 0});
    return out;
}

TEST(BoardPositions, AColumnIsRenumberedOnlyWhenTheMovedCardHasNoRoom) {
    struct row {
        const char *what;
        std::vector<store::card_place> order;
        const char *moved;
        bool renumbers;
    };
    // A gap of 5e-7 is too small and 1e-6 is just enough. The row for the exact gap starts at 0
    // because (1 + 1e-6) - 1 is rounded to slightly less than 1e-6 and would fall on the other
    // side.
    const std::vector<row> rows{
        {"alone in its column", column({1}), "c0", false},
        {"between with room", column({1, 1.5, 2}), "c1", false},
        {"first, far before the next", column({-3, 1}), "c0", false},
        {"last, far after the one before", column({1, 1e9}), "c1", false},
        {"equal to the card before", column({1, 1, 2}), "c1", true},
        {"equal to the card after", column({1, 2, 2}), "c1", true},
        {"half a millionth after the card before", column({1, 1 + 5e-7, 2}), "c1", true},
        {"exactly the smallest gap", column({0, 1e-6, 1}), "c1", false},
        {"crowding only other cards", column({1, 1, 5}), "c2", false},
        {"not in the column", column({1, 1}), "zz", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(renumbered_positions(r.order, r.moved).has_value(), r.renumbers);
    }
}

TEST(BoardPositions, RenumberingKeepsTheOrderWithRoomToSpare) {
    // "c1" ties with "c0", so the whole column is renumbered: the n-th card gets n * 1024, in the
    // order of the list that was passed in.
    const auto positions = renumbered_positions(column({1, 1, 1, 2}), "c1");
    ASSERT_TRUE(positions);
    EXPECT_EQ(*positions, (std::vector<double>{1024, 2048, 3072, 4096}));
}

TEST(BoardPositions, OnlySaneNumbersArePositions) {
    EXPECT_TRUE(api::is_position(-2.5));
    EXPECT_TRUE(api::is_position(1e12));
    EXPECT_FALSE(api::is_position(1e13));
    EXPECT_FALSE(api::is_position(std::numeric_limits<double>::infinity()));
    // NaN compares false with every number, so a range check has to be written in a way that fails
    // for it.
    EXPECT_FALSE(api::is_position(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
} // namespace zev::server::testing
