/*
 * Gives each board test a kanban topic made over HTTP and helpers that act on its board. SetUp
 * stores the topic and board ids, and the later board paths are built from that board id. The
 * readers fetch the board afresh as the owner, so they show the server's present state. Socket
 * helpers open signed-in connections and collect what arrived on them.
 */
#include "support/board_fixture.h"

#include <algorithm>

namespace zev::server::testing {

using boost::json::object;

// The header's member initialisers have already seeded the users and created the workspace, so
// "mem" can be added by name. A failed ASSERT leaves both ids unset, and the framework then skips
// the test body.
void board_test::SetUp() {
    owner.add_member(workspace_id, "mem");
    const auto created = owner.call(http::verb::post, "/api/workspaces/" + workspace_id + "/topics",
                                    object{{"name", "Задачи"}, {"topic_type", "kanban"}});
    ASSERT_EQ(created.status, 200u) << created.body;
    topic_id = std::string(created.json().at("topic").at("id").as_string());
    board_id = std::string(created.json().at("topic").at("board_id").as_string());
}

std::string board_test::board_path(const std::string &rest) const {
    return "/api/boards/" + board_id + rest;
}

// Uses EXPECT because ASSERT needs a void function. After a failure the empty object makes a
// caller's at("columns") throw.
object board_test::load(const workspace_client &who) const {
    const auto answer = who.get(board_path());
    EXPECT_EQ(answer.status, 200u) << answer.body;
    if (answer.status != 200)
        return {};
    return answer.json().at("board").as_object();
}

std::vector<std::string> board_test::column_ids() const {
    std::vector<std::string> ids;
    // Held in a local because the loop walks references into it.
    const auto board = load(owner);
    for (const auto &column : board.at("columns").as_array())
        ids.emplace_back(column.at("id").as_string());
    return ids;
}

object board_test::add_card(const std::string &column_id, const std::string &title) const {
    const auto answer = owner.call(http::verb::post, board_path("/cards"),
                                   object{{"column_id", column_id}, {"title", title}});
    EXPECT_EQ(answer.status, 200u) << answer.body;
    if (answer.status != 200)
        return {};
    return answer.json().at("card").as_object();
}

std::vector<std::string> board_test::titles_in(const std::string &column_id) const {
    std::vector<object> cards;
    const auto board = load(owner);
    for (const auto &card : board.at("cards").as_array())
        if (card.at("column_id").as_string() == column_id)
            cards.push_back(card.as_object());
    // Positions 2, 1, 1 created at 5, 9, 7 come out as 1/7, 1/9, 2/5.
    std::stable_sort(cards.begin(), cards.end(), [](const object &a, const object &b) {
        // to_number also accepts a position that was parsed as an integer, where as_double would
        // throw.
        const auto pa = a.at("position").to_number<double>();
        const auto pb = b.at("position").to_number<double>();
        return pa != pb ? pa < pb : a.at("created_at").as_int64() < b.at("created_at").as_int64();
    });
    std::vector<std::string> titles;
    for (const auto &card : cards)
        titles.emplace_back(card.at("title").as_string());
    return titles;
}

std::unique_ptr<ws_client> board_test::connect(const workspace_client &who) const {
    auto socket = std::make_unique<ws_client>(service.port());
    socket->login(who.id(), who.token());
    return socket;
}

// The pong serves as an end marker and is dropped. A next() that yields no frame also ends the
// loop, with the frames gathered so far.
std::vector<received> board_test::frames_before_pong(ws_client &socket) {
    socket.send_frame("sys.ping", {{"nonce", "end"}});
    std::vector<received> frames;
    for (;;) {
        auto frame = socket.next();
        if (!frame || frame->type() == "sys.pong")
            return frames;
        frames.push_back(std::move(*frame));
    }
}

} // namespace zev::server::testing
