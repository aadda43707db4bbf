#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::store {

struct user_record {
    std::string id;
    std::string username;
    std::optional<std::string> email;
    std::optional<std::string> password_hash;
    bool email_verified = false;
    bool is_bot = false;
    bool is_admin = false;
    bool deleted = false;
    std::int64_t token_version = 1;
    std::int64_t created_at = 0;
};

struct new_user {
    std::string username;
    std::optional<std::string> email;
    std::optional<std::string> password_hash;
    bool email_verified = false;
    bool is_admin = false;
};

enum class create_user_error { none, username_taken, email_taken };

class user_store {
public:
    explicit user_store(database &db) : db_(db) {}

    [[nodiscard]] std::optional<user_record> find_by_id(std::string_view id);
    [[nodiscard]] std::optional<user_record> find_by_email(std::string_view email);
    [[nodiscard]] std::optional<user_record> find_by_username(std::string_view username);
    // Creates the user with a fresh id; on a name or e-mail already in use nothing is written.
    [[nodiscard]] std::pair<std::optional<user_record>, create_user_error> create(const new_user &user,
                                                                                   std::int64_t now_ms);
    // Revokes every token issued so far.
    void raise_token_version(std::string_view id);
    // Removes every account but the service's own.
    void delete_all_people();

private:
    database &db_;
};

} // namespace zev::server::store
