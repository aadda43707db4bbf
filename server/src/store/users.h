#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

[[nodiscard]] std::optional<user_record> find_user_by_id(connection &db, std::string_view id);
// E-mails compare without case.
[[nodiscard]] std::optional<user_record> find_user_by_email(connection &db, std::string_view email);
[[nodiscard]] std::optional<user_record> find_user_by_username(connection &db, std::string_view username);

// The calls below write: run them inside database::write.

// Creates the user with a fresh id; on a name or e-mail already in use nothing is written.
[[nodiscard]] std::pair<std::optional<user_record>, create_user_error>
create_user(connection &db, const new_user &user, std::int64_t now_ms);
void delete_user(connection &db, std::string_view id);
// Revokes every token issued so far.
void raise_token_version(connection &db, std::string_view id);
void set_username(connection &db, std::string_view id, std::string_view username);
void set_email_verified(connection &db, std::string_view id);
// A new password also proves the mailbox: the reset link reached it.
void set_password_and_verify_email(connection &db, std::string_view id, std::string_view password_hash);
void store_legal_acceptance(connection &db, std::string_view user_id, std::string_view json,
                            std::int64_t now_ms);
// Removes every account but the service's own.
void delete_all_people(connection &db);

} // namespace zev::server::store
