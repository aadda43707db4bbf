#pragma once

// A signed-in caller of one documentation library (a documentation topic or vault): creating,
// saving and moving pages with the library's root filled in, and the raw answers for the checks.

#include "support/workspace_client.h"

#include <boost/json.hpp>
#include <optional>
#include <string>

namespace zev::server::testing {

class docs_client {
  public:
    // A library of a documentation topic.
    docs_client(const workspace_client &user, std::string workspace_id, std::string topic_id);
    // A library of a documentation vault.
    docs_client(const workspace_client &user, std::string vault_id);

    // A documentation vault of the user; its id.
    static std::string create_vault(const workspace_client &user, const std::string &name = "Notes");

    // The same library seen by another user.
    [[nodiscard]] docs_client as(const workspace_client &other) const;

    [[nodiscard]] const workspace_client &user() const { return *user_; }
    [[nodiscard]] boost::json::object root() const;
    // "workspaceId=…&topicId=…" or "vaultId=…".
    [[nodiscard]] std::string root_query() const;

    [[nodiscard]] reply create(const boost::json::object &fields = {}) const;
    // A new page; its id. Throws when refused.
    std::string create_page(const std::string &title = "", const std::optional<std::string> &parent = {},
                            std::optional<double> position = {}) const;
    [[nodiscard]] reply save(const std::string &page_id, const std::string &if_match,
                             const boost::json::object &body) const;
    // Saves a document of one paragraph; the answer.
    [[nodiscard]] reply save_text(const std::string &page_id, std::int64_t revision, const std::string &title,
                                  const std::string &text) const;
    [[nodiscard]] reply move(const std::string &page_id, const boost::json::value &new_parent,
                             double position) const;
    [[nodiscard]] reply get(const std::string &target) const { return user_->get(target); }
    // The tree's nodes by id.
    [[nodiscard]] boost::json::object tree() const;
    [[nodiscard]] boost::json::object page(const std::string &page_id) const;

  private:
    const workspace_client *user_;
    std::string workspace_id_;
    std::string topic_id_;
    std::string vault_id_;
};

// A block document of paragraphs with these texts.
[[nodiscard]] boost::json::array paragraphs(std::initializer_list<std::string> texts);

} // namespace zev::server::testing
