// Boards over real HTTP: every kanban topic and board vault has its board with three columns;
// a board is read and changed only by those who see its topic or own its vault; columns are
// created, renamed, placed and deleted with their cards; every change reaches the board's
// viewers and nobody else.
#include "store/database.h"
#include "store/migrations.h"
#include "support/board_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

class Boards : public board_test {};

// Keeps the order of the answer, so a comparison checks the order of the columns as well as their
// names.
std::vector<std::string> column_names(const object &board) {
    std::vector<std::string> names;
    for (const auto &column : board.at("columns").as_array())
        names.emplace_back(column.at("name").as_string());
    return names;
}

TEST_F(Boards, AKanbanTopicStartsWithThreeColumnsAndLoadsByTopicOrId) {
    const auto by_id = load(member);
    EXPECT_EQ(by_id.at("id").as_string(), board_id);
    EXPECT_EQ(column_names(by_id), (std::vector<std::string>{"Надо сделать", "В работе", "Готово"}));
    EXPECT_TRUE(by_id.at("cards").as_array().empty());

    const auto by_topic = member.get("/api/workspaces/" + workspace_id + "/topics/" + topic_id + "/board");
    ASSERT_EQ(by_topic.status, 200u) << by_topic.body;
    EXPECT_EQ(by_topic.json().at("board"), by_id);

    // A chat topic has no board.
    const auto chat = owner.topic_ids(workspace_id).front();
    // Relies on the first topic listed being a chat and not the fixture's kanban topic.
    EXPECT_EQ(owner.get("/api/workspaces/" + workspace_id + "/topics/" + chat + "/board").status, 404u);
}

// A caller who may not see a board gets 404 on paths that start from the board id, the same as if
// it did not exist. The path through the workspace answers 403 to someone outside the workspace
// and 404 to a member who cannot see the topic.
TEST_F(Boards, OnlyViewersOfTheTopicSeeOrChangeItsBoard) {
    const auto column = column_ids().front();
    // Outside the workspace: the board does not exist for them.
    EXPECT_EQ(outsider.get(board_path()).status, 404u);
    EXPECT_EQ(outsider.get("/api/workspaces/" + workspace_id + "/topics/" + topic_id + "/board").status,
              403u);
    EXPECT_EQ(
        outsider.call(verb::post, board_path("/cards"), object{{"column_id", column}, {"title", "x"}}).status,
        404u);
    EXPECT_EQ(outsider.call(verb::post, board_path("/columns"), object{{"name", "x"}}).status, 404u);
    EXPECT_EQ(outsider.call(verb::delete_, board_path("/columns/" + column)).status, 404u);

    // A private board of the owner's: the member stops seeing it, and a private board is still
    // seen by those it lists.
    ASSERT_EQ(owner
                  .call(verb::patch, "/api/workspaces/" + workspace_id + "/topics/" + topic_id,
                        object{{"topic_visibility", "private"}, {"allowed_user_ids", boost::json::array{}}})
                  .status,
              200u);
    EXPECT_EQ(member.get(board_path()).status, 404u);
    EXPECT_EQ(member.get("/api/workspaces/" + workspace_id + "/topics/" + topic_id + "/board").status, 404u);
    EXPECT_EQ(
        member.call(verb::post, board_path("/labels"), object{{"text", "x"}, {"color", "#c85732"}}).status,
        404u);
    ASSERT_EQ(owner
                  .call(verb::patch, "/api/workspaces/" + workspace_id + "/topics/" + topic_id,
                        object{{"allowed_user_ids", boost::json::array{member.id().c_str()}}})
                  .status,
              200u);
    // The second PATCH sent allowed_user_ids alone, so the topic is still private from the first
    // one; the member is let in by the list.
    EXPECT_EQ(member.get(board_path()).status, 200u);

    // Deleting the topic deletes its board.
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + workspace_id + "/topics/" + topic_id).status,
              200u);
    EXPECT_EQ(owner.get(board_path()).status, 404u);
}

TEST_F(Boards, ABoardVaultHasItsBoardForItsOwnerOnly) {
    const auto created =
        owner.call(verb::post, "/api/vaults", object{{"name", "Мои дела"}, {"vault_type", "board"}});
    ASSERT_EQ(created.status, 200u) << created.body;
    const std::string vault_id(created.json().at("id").as_string());
    const std::string vault_board(created.json().at("board_id").as_string());
    const auto listed = owner.get("/api/vaults").json().as_array();
    // The new vault is expected last in the list, and the list has to carry the same board id as
    // the reply to the creation.
    EXPECT_EQ(listed.back().at("board_id").as_string(), vault_board);

    const auto loaded = owner.get("/api/vaults/" + vault_id + "/board");
    ASSERT_EQ(loaded.status, 200u) << loaded.body;
    EXPECT_EQ(loaded.json().at("board").at("id").as_string(), vault_board);
    EXPECT_EQ(column_names(loaded.json().at("board").as_object()).size(), 3u);
    EXPECT_EQ(owner.get("/api/boards/" + vault_board).status, 200u);

    EXPECT_EQ(member.get("/api/vaults/" + vault_id + "/board").status, 404u);
    EXPECT_EQ(member.get("/api/boards/" + vault_board).status, 404u);
    EXPECT_EQ(
        member.call(verb::post, "/api/boards/" + vault_board + "/columns", object{{"name", "x"}}).status,
        404u);

    // A notes vault has no board; deleting the vault deletes its board.
    const auto notes = owner.call(verb::post, "/api/vaults", object{{"name", "Заметки"}});
    // No vault_type was sent, so notes is what a vault becomes by default, and its board_id is
    // null rather than absent.
    EXPECT_TRUE(notes.json().at("board_id").is_null());
    EXPECT_EQ(owner.get("/api/vaults/" + std::string(notes.json().at("id").as_string()) + "/board").status,
              404u);
    ASSERT_EQ(owner.call(verb::delete_, "/api/vaults/" + vault_id).status, 200u);
    EXPECT_EQ(owner.get("/api/boards/" + vault_board).status, 404u);
}

TEST_F(Boards, ColumnsAreAddedRenamedPlacedAndDeletedWithTheirCards) {
    const auto added = member.call(verb::post, board_path("/columns"), object{{"name", "  Бэклог  "}});
    ASSERT_EQ(added.status, 200u) << added.body;
    const auto column = added.json().at("column").as_object();
    EXPECT_EQ(column.at("name").as_string(), "Бэклог");
    // The fourth column gets 3, whereas the first card of a column gets 1.
    EXPECT_EQ(column.at("position").as_int64(), 3);
    const std::string backlog(column.at("id").as_string());

    const auto renamed =
        member.call(verb::patch, board_path("/columns/" + backlog), object{{"name", "Идеи"}});
    ASSERT_EQ(renamed.status, 200u);
    EXPECT_EQ(renamed.json().at("column").at("name").as_string(), "Идеи");

    // Positions are set as sent: moving "Идеи" to the front takes one PATCH per column moved.
    auto ids = column_ids();
    // ids[0] to ids[2] are the three original columns and ids[3] is the new one. The loop sets
    // them to 1, 2 and 3, so for a moment the last of them shares 3 with the new column; the
    // server accepts that, and the final PATCH to 0 settles the order.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(
            member.call(verb::patch, board_path("/columns/" + ids[i]), object{{"position", i + 1}}).status,
            200u);
    ASSERT_EQ(member.call(verb::patch, board_path("/columns/" + backlog), object{{"position", 0}}).status,
              200u);
    EXPECT_EQ(column_names(load(owner)),
              (std::vector<std::string>{"Идеи", "Надо сделать", "В работе", "Готово"}));

    // One card goes to the column to be deleted and one to a column that stays, so the check
    // covers both that cards go with their column and that others are left alone.
    add_card(backlog, "первая");
    add_card(ids[0], "вторая");
    ASSERT_EQ(member.call(verb::delete_, board_path("/columns/" + backlog)).status, 200u);
    const auto after = load(owner);
    EXPECT_EQ(column_names(after), (std::vector<std::string>{"Надо сделать", "В работе", "Готово"}));
    ASSERT_EQ(after.at("cards").as_array().size(), 1u);
    EXPECT_EQ(after.at("cards").as_array().front().at("title").as_string(), "вторая");
    EXPECT_EQ(member.call(verb::delete_, board_path("/columns/" + backlog)).status, 404u);
}

TEST_F(Boards, ColumnBodiesOutsideTheRulesAreRefused) {
    const auto column = column_ids().front();
    const std::string long_name(129, 'x');
    // Holds the method and path as well as the body, because the table mixes creating a column
    // with changing one.
    struct bad_case {
        const char *what;
        verb method;
        std::string path;
        boost::json::value body;
    };
    const std::vector<bad_case> cases{
        {"blank name", verb::post, "/columns", object{{"name", "   "}}},
        {"name over 128", verb::post, "/columns", object{{"name", long_name}}},
        {"name of the wrong type", verb::post, "/columns", object{{"name", 5}}},
        {"no key", verb::patch, "/columns/" + column, object{}},
        {"negative position", verb::patch, "/columns/" + column, object{{"position", -1}}},
        {"fractional position", verb::patch, "/columns/" + column, object{{"position", 1.5}}},
        {"position as text", verb::patch, "/columns/" + column, object{{"position", "1"}}},
        {"nested name", verb::patch, "/columns/" + column, object{{"name", object{{"a", object{{"b", 1}}}}}}},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.what);
        const auto answer = owner.call(bad.method, board_path(bad.path), bad.body);
        EXPECT_EQ(answer.status, 400u) << answer.body;
        EXPECT_EQ(answer.code(), "INVALID_INPUT");
    }
    // Ids that are not ids name nothing.
    for (const std::string path : {"/columns/..", "/columns/%2e%2e%2fcards", "/columns/<script>"}) {
        SCOPED_TRACE(path);
        // The body is a valid rename, so the 404 can come from nothing but the id in the path.
        EXPECT_EQ(owner.call(verb::patch, board_path(path), object{{"name", "x"}}).status, 404u);
    }
    // The encoded slashes would climb out of /api/boards/ if they were decoded into path
    // separators; the answer is 404, as for an unknown board.
    EXPECT_EQ(owner.get("/api/boards/..%2F..%2Fvaults").status, 404u);
}

TEST_F(Boards, EveryChangeReachesTheViewersOfTheBoardOnly) {
    // Created before the sockets are opened, so that whatever the new topic announces is not among
    // the frames counted below.
    const auto private_topic = owner.create_topic(
        workspace_id, "Тайное", {{"topic_visibility", "private"}, {"topic_type", "kanban"}});
    auto owner_socket = connect(owner);
    auto member_socket = connect(member);
    auto outsider_socket = connect(outsider);
    const auto column = column_ids().front();
    const auto card = add_card(column, "Задача");
    const std::string card_id(card.at("id").as_string());

    // Each call returns the frames that arrived since the previous call on that socket, so the
    // counts start again at every step. The order of the reads matters: a frame left unread would
    // show up in a later check.
    const auto frames = frames_before_pong(*member_socket);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type(), "board.relay");
    // The relay names the card, its column and who acted, without the title or other content, so a
    // viewer has to load the rest.
    EXPECT_EQ(
        frames[0].payload(),
        (object{{"board_id", board_id},
                {"event", "card.created"},
                {"payload", object{{"card_id", card_id}, {"column_id", column}, {"actor_id", owner.id()}}}}));
    EXPECT_EQ(frames_before_pong(*owner_socket).size(), 1u);
    EXPECT_TRUE(frames_before_pong(*outsider_socket).empty());

    // The private topic's board is the owner's alone.
    const auto private_board =
        owner.get("/api/workspaces/" + workspace_id + "/topics/" + private_topic + "/board").json();
    const std::string private_id(private_board.at("board").at("id").as_string());
    ASSERT_EQ(owner.call(verb::post, "/api/boards/" + private_id + "/columns", object{{"name", "x"}}).status,
              200u);
    EXPECT_TRUE(frames_before_pong(*member_socket).empty());
    EXPECT_EQ(frames_before_pong(*owner_socket).front().payload().at("event").as_string(), "column.created");

    // A refused call tells nobody.
    EXPECT_EQ(member.call(verb::patch, board_path("/cards/" + card_id), object{{"title", ""}}).status, 400u);
    // The owner's earlier frames were read above, so a frame found here could come from nothing
    // but the refused save.
    EXPECT_TRUE(frames_before_pong(*owner_socket).empty());
}

// Data directories from before boards: their kanban topics and board vaults get boards.
TEST(BoardMigration, TopicsAndVaultsFromBeforeGetTheirBoards) {
    // dir is declared before db, so db is destroyed first and the database is no longer open when
    // the directory goes.
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    const auto all = store::schema_migrations();
    // The step is found by its SQL instead of by its number, so steps added before or after it do
    // not break the test.
    const auto boards_step = std::find_if(all.begin(), all.end(), [](const store::migration &step) {
        return std::string_view(step.sql).find("CREATE TABLE boards") != std::string_view::npos;
    });
    // Without a match the range below would cover all the steps, and the database would no longer
    // be in the state from before boards.
    ASSERT_NE(boards_step, all.end());
    store::migrate(db, std::span<const store::migration>(all.begin(), boards_step));
    db.write([](store::write_transaction &tx) {
        // The topic already has the board id 'b' although no boards table exists yet, while the
        // vault is inserted without a board id. These are two different cases for the migration:
        // keep an id, and make one.
        tx.db.exec_script("INSERT INTO users (id, username, created_at) VALUES ('u', 'u', 0);"
                          "INSERT INTO workspaces (id, name, owner_id, created_at) VALUES ('w', 'W', 'u', 0);"
                          "INSERT INTO topics (id, workspace_id, name, topic_type, visibility, ai_allowed, "
                          "board_id, created_at) "
                          "VALUES ('t', 'w', 'Доска', 'kanban', 'public', 1, 'b', 0);"
                          "INSERT INTO vaults (id, owner_id, name, vault_type, created_at) VALUES ('v', 'u', "
                          "'Сейф', 'board', 0);");
    });
    store::migrate(db);
    const auto count = [&](const char *sql) {
        return db.read([&](store::connection &c) {
            auto stmt = c.prepare(sql);
            stmt.step();
            return stmt.column_int64(0);
        });
    };
    // The id the topic already held becomes the id of its board, so what refers to it stays valid.
    EXPECT_EQ(count("SELECT COUNT(*) FROM boards WHERE id = 'b' AND topic_id = 't'"), 1);
    // Joined on both columns, so the vault and its board have to point at each other.
    EXPECT_EQ(count("SELECT COUNT(*) FROM boards b JOIN vaults v ON v.board_id = b.id AND b.vault_id = v.id"),
              1);
    // Two boards with three columns each.
    EXPECT_EQ(count("SELECT COUNT(*) FROM board_columns"), 6);
    // Eight hex digits first and a later group starting with 4: the form of a version 4 UUID, so
    // the vault's board got a newly made id and not a short one like those inserted above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM vaults WHERE board_id GLOB "
                    "'[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]-*-4*'"),
              1);
}

} // namespace
} // namespace zev::server::testing
