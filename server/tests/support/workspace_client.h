#pragma once

// A signed-in caller of the workspace routes: JSON in, the answer out, with the bearer token
// of one seeded user. Ids go into paths as the test gives them, so tests can send hostile ones.

#include "support/service_fixture.h"

#include <boost/json.hpp>
#include <string>

namespace zev::server::testing {

class workspace_client {
  public:
    workspace_client(running_service &service, seeded_user user) : service_(&service), user_(std::move(user)) {}

    [[nodiscard]] const std::string &id() const { return user_.id; }
    [[nodiscard]] const std::string &token() const { return user_.token; }
    [[nodiscard]] running_service &service() const { return *service_; }

    [[nodiscard]] reply call(http::verb method, const std::string &target,
                             const boost::json::value &body = nullptr) const;
    [[nodiscard]] reply get(const std::string &target) const { return call(http::verb::get, target); }

    // A workspace this user owns; its id.
    std::string create_workspace(const std::string &name = "Team") const;
    // A topic of the workspace; its id. `extra` adds keys to the body (type, visibility, …).
    std::string create_topic(const std::string &workspace_id, const std::string &name,
                             boost::json::object extra = {}) const;
    void add_member(const std::string &workspace_id, const std::string &username,
                    const std::string &role = "member") const;
    // Ids of the topics this user is shown.
    [[nodiscard]] std::vector<std::string> topic_ids(const std::string &workspace_id) const;

  private:
    running_service *service_;
    seeded_user user_;
};

} // namespace zev::server::testing
