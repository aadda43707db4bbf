#pragma once

// A workspace with a kanban topic that its owner and a member see, a user outside it, and the
// calls the board tests make on that topic's board.

#include "support/service_fixture.h"
#include "support/workspace_client.h"
#include "support/ws_client.h"

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <vector>

namespace zev::server::testing {

class board_test : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string topic_id;
    std::string board_id;

    void SetUp() override;

    // "/api/boards/<board id>" followed by `rest`.
    [[nodiscard]] std::string board_path(const std::string &rest = {}) const;
    // The board as `who` loads it by id; fails the test unless that answers 200.
    [[nodiscard]] boost::json::object load(const workspace_client &who) const;
    [[nodiscard]] std::vector<std::string> column_ids() const;
    // A new card's record.
    boost::json::object add_card(const std::string &column_id, const std::string &title) const;
    // Titles of the column's cards in the order clients show them (position, then creation).
    [[nodiscard]] std::vector<std::string> titles_in(const std::string &column_id) const;

    // A socket signed in as `who`.
    [[nodiscard]] std::unique_ptr<ws_client> connect(const workspace_client &who) const;
    // The frames that reach the socket before the answer to a ping sent now.
    static std::vector<received> frames_before_pong(ws_client &socket);
};

} // namespace zev::server::testing
