#pragma once

#include "store/sqlite.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::accounts {

// The account flows' own switches; tests change them through /__test/accounts.
struct flow_settings {
    bool require_email_verification = false;
    bool email_sent = true;
    std::vector<std::string> invite_codes;
    bool invites_signup_path_only = false;
};

// One mail the service "sent". Kept for the dev mailbox; nothing leaves the machine.
struct mail {
    std::string id;
    std::string to;
    std::string subject;
    std::string text;
    std::vector<std::string> links;
    std::int64_t sent_at_ms = 0;
};

enum class token_kind { verify_email, password_reset };

enum class token_state { valid, unknown, used, expired };

struct token_lookup {
    token_state state = token_state::unknown;
    std::string user_id;
};

struct invite_row {
    std::string id;
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
    std::string comment;
    std::optional<std::string> consumed_by_username;
};

// A one-time secret for a link: 32 random bytes, base64url. Only its SHA-256 is stored.
[[nodiscard]] std::string new_link_secret();
[[nodiscard]] std::string secret_digest(std::string_view secret);

// Tables of the account flows. Rows go with their user (ON DELETE CASCADE), so wiping the
// people of the database also wipes their links.
void ensure_schema(store::database &db);

// Every call below expects the caller to hold the database mutex.
void store_token(store::database &db, token_kind kind, std::string_view digest, std::string_view user_id,
                 std::int64_t now_ms, std::int64_t expires_at_ms);
[[nodiscard]] token_lookup find_token(store::database &db, token_kind kind, std::string_view digest,
                                      std::int64_t now_ms);
// Marks the token used; false when someone else used it first.
[[nodiscard]] bool use_token(store::database &db, token_kind kind, std::string_view digest,
                             std::int64_t now_ms);
// Older links of the same kind stop working once a new one is used.
void retire_tokens(store::database &db, token_kind kind, std::string_view user_id, std::int64_t now_ms);

void store_invite(store::database &db, std::string_view id, std::string_view digest,
                  std::string_view creator_id, std::string_view comment, std::int64_t now_ms,
                  std::int64_t expires_at_ms);
// Valid means known, unused and unexpired.
[[nodiscard]] bool invite_is_valid(store::database &db, std::string_view digest, std::int64_t now_ms);
[[nodiscard]] bool consume_invite(store::database &db, std::string_view digest, std::string_view user_id,
                                  std::int64_t now_ms);
[[nodiscard]] std::vector<invite_row> invites_of(store::database &db, std::string_view creator_id);

void set_password_verified(store::database &db, std::string_view user_id, std::string_view password_hash);
void set_email_verified(store::database &db, std::string_view user_id);
void set_username(store::database &db, std::string_view user_id, std::string_view username);
void store_legal_acceptance(store::database &db, std::string_view user_id, std::string_view json,
                            std::int64_t now_ms);

// The dev mailbox: in memory and appended to <data_dir>/mail.log (0600).
class mailbox {
  public:
    explicit mailbox(std::string log_path) : log_path_(std::move(log_path)) {}
    void send(mail message);
    // Newest first; all when `to` is empty.
    [[nodiscard]] std::vector<mail> list(std::string_view to) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<mail> mails_;
    std::string log_path_;
};

} // namespace zev::server::accounts
