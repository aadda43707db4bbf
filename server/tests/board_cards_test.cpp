// Cards over real HTTP: created at the end of their column, saved whole by the editor, moved
// inside and between columns of their own board only (the column renumbered before midpoints
// run out), deleted with their comments, and their checklist items changed one at a time.
#include "support/board_fixture.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

class BoardCards : public board_test {
  protected:
    // Ids in the order column_ids() gives them. The tests index up to columns[2], so the board
    // must have at least three columns.
    std::vector<std::string> columns;
    void SetUp() override {
        board_test::SetUp();
        columns = column_ids();
    }
    // Sends the move as the member and returns the reply unchecked, so it serves both moves that
    // must succeed and moves that must be refused.
    reply move(const std::string &card_id, const std::string &column_id, double position) const {
        return member.call(verb::patch, board_path("/cards/" + card_id + "/move"),
                           object{{"column_id", column_id}, {"position", position}});
    }
    // Returns a copy, because callers pass the temporary object that add_card() returns and the id
    // has to outlive it.
    static std::string id_of(const object &card) { return std::string(card.at("id").as_string()); }
};

TEST_F(BoardCards, NewCardsGoToTheEndOfTheirColumn) {
    const auto first = add_card(columns[0], "  Первая  ");
    EXPECT_EQ(first.at("title").as_string(), "Первая");
    // as_int64() throws when the JSON number was parsed as a double, so a whole position has to
    // arrive as an integer here, while 8.5 further down has to arrive as a double.
    EXPECT_EQ(first.at("position").as_int64(), 1);
    EXPECT_EQ(first.at("assignees"), array{});
    EXPECT_TRUE(first.at("assignee_id").is_null());
    EXPECT_EQ(first.at("comments_count").as_int64(), 0);
    // Moving the single card to 7.5 tells two possible rules apart: last position plus one gives
    // 8.5, while number of cards plus one would give 2.
    ASSERT_EQ(move(id_of(first), columns[0], 7.5).status, 200u);
    EXPECT_EQ(add_card(columns[0], "Вторая").at("position").as_double(), 8.5);
    EXPECT_EQ(add_card(columns[1], "Другая колонка").at("position").as_int64(), 1);
    EXPECT_EQ(titles_in(columns[0]), (std::vector<std::string>{"Первая", "Вторая"}));

    // On a vault board the creator may name themselves, as the client does.
    const auto vault =
        owner.call(verb::post, "/api/vaults", object{{"name", "Сейф"}, {"vault_type", "board"}}).json();
    const std::string vault_board(vault.at("board_id").as_string());
    const auto vault_column =
        owner.get("/api/boards/" + vault_board).json().at("board").at("columns").at(0).at("id");
    const auto own =
        owner.call(verb::post, "/api/boards/" + vault_board + "/cards",
                   object{{"column_id", vault_column}, {"title", "Моё"}, {"assignee_id", owner.id()}});
    ASSERT_EQ(own.status, 200u) << own.body;
    EXPECT_EQ(own.json().at("card").at("assignees"), (array{owner.id().c_str()}));
    // Nobody else can be named there: they do not see the board.
    EXPECT_EQ(owner
                  .call(verb::post, "/api/boards/" + vault_board + "/cards",
                        object{{"column_id", vault_column}, {"title", "x"}, {"assignee_id", member.id()}})
                  .status,
              400u);
}

TEST_F(BoardCards, TheEditorsFullSaveIsStoredAndTheLastSaveWins) {
    const auto card = id_of(add_card(columns[0], "Черновик"));
    // Several values show what the server does with them: the label text has spaces to trim, the
    // checklist is sent with position 2 before position 1, and assignee_id and assignees name the
    // same person because a body where they disagree is refused.
    const object first_save{
        {"title", "Отчёт <b>за</b> март"},
        {"description", "**Сделать** до пятницы\n<script>alert(1)</script>"},
        {"assignee_id", member.id()},
        {"assignees", array{member.id().c_str()}},
        {"is_done", false},
        {"labels", array{object{{"id", "l1"}, {"text", " Срочно "}, {"color", "#c85732"}}}},
        {"checklist", array{object{{"id", "b"}, {"text", "второй"}, {"done", true}, {"position", 2}},
                            object{{"id", "a"}, {"text", "первый"}, {"done", false}, {"position", 1}}}},
        {"color_variant", "amber"},
        {"due_at", 1767225600000},
    };
    const auto saved = member.call(verb::patch, board_path("/cards/" + card), first_save);
    ASSERT_EQ(saved.status, 200u) << saved.body;
    const auto stored = saved.json().at("card").as_object();
    EXPECT_EQ(stored.at("title").as_string(), "Отчёт <b>за</b> март");
    // Compared with the value that was sent, so escaping or removing the markup on the way in
    // would fail here.
    EXPECT_EQ(stored.at("description"), first_save.at("description"));
    EXPECT_EQ(stored.at("assignee_id").as_string(), member.id());
    EXPECT_EQ(stored.at("labels"), (array{object{{"id", "l1"}, {"text", "Срочно"}, {"color", "#c85732"}}}));
    // Items come back in their order, whatever order they were sent in.
    EXPECT_EQ(stored.at("checklist").at(0).at("id").as_string(), "a");
    // This number does not fit in 32 bits, so the check also fails if due_at is narrowed on its
    // way through the store.
    EXPECT_EQ(stored.at("due_at").as_int64(), 1767225600000);

    // The other end saves later: its full card replaces the first one's, checklist included.
    const object second_save{
        {"title", "Отчёт за апрель"}, {"description", nullptr},   {"assignee_id", nullptr},
        {"assignees", array{}},       {"is_done", true},          {"labels", array{}},
        {"checklist", array{}},       {"color_variant", nullptr}, {"due_at", nullptr}};
    // The owner has not loaded the member's version, and the save still succeeds: nothing in the
    // body says which state it was based on.
    ASSERT_EQ(owner.call(verb::patch, board_path("/cards/" + card), second_save).status, 200u);
    const auto after = load(member).at("cards").at(0).as_object();
    for (const auto &[key, value] : second_save) {
        SCOPED_TRACE(std::string(key));
        EXPECT_EQ(after.at(key), value);
    }

    // A single key leaves the rest alone.
    ASSERT_EQ(member.call(verb::patch, board_path("/cards/" + card), object{{"is_done", false}}).status,
              200u);
    EXPECT_EQ(load(owner).at("cards").at(0).at("title").as_string(), "Отчёт за апрель");
}

TEST_F(BoardCards, CardBodiesOutsideTheRulesAreRefusedAndChangeNothing) {
    const auto card = id_of(add_card(columns[0], "Как было"));
    array many_labels;
    // Each label is well formed and has its own id, l0 to l20, so their number is the one thing
    // left to refuse.
    for (int i = 0; i < 21; ++i)
        many_labels.push_back(object{{"id", "l" + std::to_string(i)}, {"text", "x"}, {"color", "#5b7fa5"}});
    // The loop wraps the first object 60 times, giving 61 nested objects; the labels array and the
    // body around it add two more levels.
    object deep{{"x", 1}};
    for (int i = 0; i < 60; ++i)
        deep = object{{"x", deep}};
    struct bad_case {
        const char *what;
        object body;
        // Text that the error answer must contain, so that a case cannot pass by being refused for
        // a different field.
        const char *key;
    };
    // Lengths sit one past the limit named in the case: 513 for 512, 20,001 for 20,000, 65 for 64.
    // The outsider's id belongs to a real user, so that case is about who may see the board, not
    // about the form of the id.
    const std::vector<bad_case> cases{
        {"title over 512", {{"title", std::string(513, 'a')}}, "title"},
        {"blank title", {{"title", " \n "}}, "title"},
        {"title as a number", {{"title", 5}}, "title"},
        {"description over 20,000", {{"description", std::string(20'001, 'a')}}, "description"},
        {"assignee who is no id", {{"assignee_id", "../../admin"}}, "assignee_id"},
        {"two assignees", {{"assignees", array{member.id().c_str(), owner.id().c_str()}}}, "assignees"},
        {"assignees disagree",
         {{"assignee_id", owner.id()}, {"assignees", array{member.id().c_str()}}},
         "assignees"},
        {"outsider as assignee", {{"assignee_id", outsider.id()}}, "assignee_id"},
        {"done as text", {{"is_done", "true"}}, "is_done"},
        {"21 labels", {{"labels", many_labels}}, "labels"},
        {"label colour as a name",
         {{"labels", array{object{{"id", "l"}, {"text", "x"}, {"color", "red"}}}}},
         "labels"},
        {"label colour with markup",
         {{"labels", array{object{{"id", "l"}, {"text", "x"}, {"color", "#fff\"><"}}}}},
         "labels"},
        {"label text over 64",
         {{"labels", array{object{{"id", "l"}, {"text", std::string(65, 'x')}, {"color", "#5b7fa5"}}}}},
         "labels"},
        // Too deep for the body reader itself, which refuses it before any key is read.
        {"labels nested deep", {{"labels", array{deep}}}, ""},
        {"checklist item without done",
         {{"checklist", array{object{{"id", "a"}, {"text", "x"}, {"position", 1}}}}},
         "checklist"},
        {"checklist ids repeated",
         {{"checklist", array{object{{"id", "a"}, {"text", "x"}, {"done", false}, {"position", 1}},
                              object{{"id", "a"}, {"text", "y"}, {"done", false}, {"position", 2}}}}},
         "checklist"},
        {"checklist position fractional",
         {{"checklist", array{object{{"id", "a"}, {"text", "x"}, {"done", false}, {"position", 1.5}}}}},
         "checklist"},
        {"checklist as an object", {{"checklist", object{{"a", 1}}}}, "checklist"},
        {"due date as text", {{"due_at", "tomorrow"}}, "due_at"},
        {"due date before 1970", {{"due_at", -5}}, "due_at"},
        {"colour variant as a number", {{"color_variant", 3}}, "color_variant"},
        {"no known key", {{"column_id", columns[1]}}, "title"},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.what);
        const auto answer = member.call(verb::patch, board_path("/cards/" + card), bad.body);
        EXPECT_EQ(answer.status, 400u) << answer.body;
        EXPECT_EQ(answer.code(), "INVALID_INPUT");
        EXPECT_NE(answer.body.find(bad.key), std::string::npos) << answer.body;
    }
    const auto kept = load(owner).at("cards").at(0).as_object();
    EXPECT_EQ(kept.at("title").as_string(), "Как было");
    // The last case sent columns[1] as column_id through the plain PATCH. The card still being in
    // columns[0] shows that changing column goes through the move call.
    EXPECT_EQ(kept.at("column_id").as_string(), columns[0]);

    EXPECT_EQ(member
                  .call(verb::post, board_path("/cards"),
                        object{{"column_id", columns[0]}, {"title", std::string(513, 'x')}})
                  .status,
              400u);
    EXPECT_EQ(member.call(verb::post, board_path("/cards"), object{{"column_id", columns[0]}}).status, 400u);
    // 512 characters are allowed, also when each takes two bytes.
    std::string cyrillic;
    // 512 times two bytes is 1024 bytes, so a limit counted in bytes would refuse this title.
    for (int i = 0; i < 512; ++i)
        cyrillic += "ж";
    EXPECT_EQ(
        member.call(verb::post, board_path("/cards"), object{{"column_id", columns[0]}, {"title", cyrillic}})
            .status,
        200u);
}

// Separates two answers: 400 when a card is sent to a column that is not on its board, and 404
// when the card is looked up through a board it does not belong to. Deleting follows the second
// rule too, so knowing the card's id is not enough.
TEST_F(BoardCards, MovesStayOnTheirOwnBoard) {
    const auto card = id_of(add_card(columns[0], "Моя"));
    const auto other_topic = owner.create_topic(workspace_id, "Другая доска", {{"topic_type", "kanban"}});
    const auto other_board =
        owner.get("/api/workspaces/" + workspace_id + "/topics/" + other_topic + "/board").json();
    const std::string other_column(other_board.at("board").at("columns").at(0).at("id").as_string());
    const std::string other_board_id(other_board.at("board").at("id").as_string());

    // Into a column of another board (even one the caller sees): refused, the card stays.
    const auto refused = move(card, other_column, 1);
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(refused.code(), "INVALID_INPUT");
    EXPECT_EQ(
        member.call(verb::post, board_path("/cards"), object{{"column_id", other_column}, {"title", "x"}})
            .status,
        400u);
    EXPECT_EQ(titles_in(columns[0]), std::vector<std::string>{"Моя"});
    // Addressed through the other board, the card does not exist.
    EXPECT_EQ(member
                  .call(verb::patch, "/api/boards/" + other_board_id + "/cards/" + card + "/move",
                        object{{"column_id", other_column}, {"position", 1}})
                  .status,
              404u);
    EXPECT_EQ(member.call(verb::delete_, "/api/boards/" + other_board_id + "/cards/" + card).status, 404u);

    for (const auto &bad :
         {object{{"column_id", columns[1]}}, object{{"column_id", columns[1]}, {"position", "1"}},
          object{{"column_id", columns[1]}, {"position", 1e300}}, object{{"position", 1}}}) {
        SCOPED_TRACE(boost::json::serialize(bad));
        EXPECT_EQ(member.call(verb::patch, board_path("/cards/" + card + "/move"), bad).status, 400u);
    }

    // Negative and fractional positions are valid, so a card can be placed before the first one
    // without moving the others. columns[2] is empty, so no renumbering changes the value, and
    // -3.25 is exact in binary, so it can be compared for equality.
    const auto moved = move(card, columns[2], -3.25);
    ASSERT_EQ(moved.status, 200u) << moved.body;
    EXPECT_EQ(moved.json().at("card").at("column_id").as_string(), columns[2]);
    EXPECT_EQ(moved.json().at("card").at("position").as_double(), -3.25);
}

// The 50 drops run out of room twice. Top starts at 1 and bottom at 2, so drop n lands at 1 +
// 1/2^n; drop 20 leaves about 9.5e-7, less than the 1e-6 that board_positions_test.cpp accepts,
// and the column is renumbered in steps of 1024. From there the gap is 1024/2^k, which falls below
// 1e-6 again at k = 30, the fiftieth drop.
TEST_F(BoardCards, FiftyDropsAtOneSpotKeepTheOrder) {
    // "top" and "bottom" stay put; each new card is dropped between "top" and the card dropped
    // before it, as the board view computes it, so the gap halves every time.
    add_card(columns[0], "top");
    const auto bottom = add_card(columns[1], "bottom");
    ASSERT_EQ(move(id_of(bottom), columns[0], 2).status, 200u);
    std::vector<std::string> expected{"top", "bottom"};
    for (int i = 0; i < 50; ++i) {
        const auto title = "card " + std::to_string(i);
        // A new card lands at the end of its column, so it is created elsewhere and then dropped
        // into place.
        const auto card = add_card(columns[1], title);
        // The midpoint of the two cards around the spot, read from the board as a client would.
        const auto board = load(member);
        double top = 0;
        double below = 0;
        // titles_in() gives the column in board order, so index 0 is "top" and index 1 is the card
        // just below the spot: "bottom" on the first round, the previous drop after that.
        const auto &order = titles_in(columns[0]);
        const auto &next_title = order.at(1);
        for (const auto &c : board.at("cards").as_array()) {
            // Whole positions arrive as JSON integers and the others as doubles; to_number accepts
            // both, where as_double() would throw on 1.
            if (c.at("title").as_string() == "top")
                top = c.at("position").to_number<double>();
            if (c.at("title").as_string() == next_title)
                below = c.at("position").to_number<double>();
        }
        // The first drop goes to 1.5 and the next to 1.25. Both neighbours are read again on each
        // pass, because a renumbering changes their positions.
        ASSERT_EQ(move(id_of(card), columns[0], (top + below) / 2).status, 200u);
        expected.insert(expected.begin() + 1, title);
    }
    EXPECT_EQ(titles_in(columns[0]), expected);
    // Positions in the column are distinct and increasing.
    std::vector<double> positions;
    const auto board = load(owner);
    for (const auto &c : board.at("cards").as_array())
        if (c.at("column_id").as_string() == columns[0])
            positions.push_back(c.at("position").to_number<double>());
    // adjacent_find compares neighbours, so the positions are sorted first to bring equal ones
    // together; reaching the end means that no two are equal.
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

TEST_F(BoardCards, DeletingACardTakesItsCommentsWithIt) {
    const auto card = id_of(add_card(columns[0], "Уйдёт"));
    ASSERT_EQ(
        member.call(verb::post, board_path("/cards/" + card + "/comments"), object{{"body", "пока"}}).status,
        200u);
    ASSERT_EQ(member.call(verb::delete_, board_path("/cards/" + card)).status, 200u);
    EXPECT_TRUE(load(owner).at("cards").as_array().empty());
    EXPECT_EQ(member.get(board_path("/cards/" + card + "/comments")).status, 404u);
    EXPECT_EQ(member.call(verb::delete_, board_path("/cards/" + card)).status, 404u);
}

TEST_F(BoardCards, ChecklistItemsAreAddedTickedReorderedAndRemoved) {
    const auto card = id_of(add_card(columns[0], "Список"));
    const auto items = board_path("/cards/" + card + "/checklist");
    std::vector<std::string> ids;
    for (const auto *text : {"один", "два", "три"}) {
        const auto added = member.call(verb::post, items, object{{"text", text}});
        ASSERT_EQ(added.status, 200u) << added.body;
        // ids holds the items made so far, so size() + 1 is the expected position: 1, 2, 3. It
        // must be read before the new id is appended below.
        EXPECT_EQ(added.json().at("item").at("position").as_int64(),
                  static_cast<std::int64_t>(ids.size() + 1));
        EXPECT_FALSE(added.json().at("item").at("done").as_bool());
        ids.emplace_back(added.json().at("item").at("id").as_string());
    }
    const auto ticked = member.call(verb::patch, items + "/" + ids[1], object{{"done", true}});
    ASSERT_EQ(ticked.status, 200u);
    EXPECT_TRUE(ticked.json().at("item").at("done").as_bool());
    // Reordered as the editor does it: every item renumbered 1..n.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(member.call(verb::patch, items + "/" + ids[2 - i], object{{"position", i + 1}}).status,
                  200u);
    // The loop gave ids[2] position 1, ids[1] position 2 and ids[0] position 3. Deleting ids[0]
    // removes the last item, so 1 and 2 remain without a gap.
    ASSERT_EQ(member.call(verb::delete_, items + "/" + ids[0]).status, 200u);
    const auto checklist = load(owner).at("cards").at(0).at("checklist");
    // Compares whole values: the order of the items counts, the order of keys inside an object
    // does not. The tick on the second item has to survive the renumbering.
    EXPECT_EQ(checklist, (array{object{{"id", ids[2]}, {"text", "три"}, {"done", false}, {"position", 1}},
                                object{{"id", ids[1]}, {"text", "два"}, {"done", true}, {"position", 2}}}));

    // The deleted item is 404, while an existing item with a wrong type or nothing to change is
    // 400.
    EXPECT_EQ(member.call(verb::patch, items + "/" + ids[0], object{{"done", true}}).status, 404u);
    EXPECT_EQ(member.call(verb::patch, items + "/" + ids[1], object{{"done", "yes"}}).status, 400u);
    EXPECT_EQ(member.call(verb::patch, items + "/" + ids[1], object{}).status, 400u);
    EXPECT_EQ(member.call(verb::post, items, object{{"text", std::string(513, 'x')}}).status, 400u);
    EXPECT_EQ(outsider.call(verb::post, items, object{{"text", "x"}}).status, 404u);
}

TEST_F(BoardCards, LabelsAreMadeOnTheBoard) {
    const auto made =
        member.call(verb::post, board_path("/labels"), object{{"text", "Метка"}, {"color", "#6f7c44"}});
    ASSERT_EQ(made.status, 200u) << made.body;
    const auto label = made.json().at("label");
    EXPECT_EQ(label.at("text").as_string(), "Метка");
    EXPECT_EQ(label.at("color").as_string(), "#6f7c44");
    EXPECT_FALSE(label.at("id").as_string().empty());
    EXPECT_EQ(
        member
            .call(verb::post, board_path("/labels"), object{{"text", "x"}, {"color", "javascript:alert(1)"}})
            .status,
        400u);
    EXPECT_EQ(
        member.call(verb::post, board_path("/labels"), object{{"text", ""}, {"color", "#6f7c44"}}).status,
        400u);
}

} // namespace
} // namespace zev::server::testing
