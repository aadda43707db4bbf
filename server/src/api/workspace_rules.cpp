/*
 * Decides from role strings alone who may act in a workspace, and checks the names and keys that
 * clients send. The functions are pure: they read no database and keep no state, so an answer
 * holds only as long as the role passed in is current, and callers should read that role in the
 * same transaction that acts on it. The permission checks reduce the caller's role to an actor
 * first, while a target's role is compared as raw text.
 */
#include "api/workspace_rules.h"

#include "api/account_rules.h"

#include <algorithm>
#include <array>

namespace zev::server::api {
namespace {

enum class actor { owner, admin, member };

// The match is exact, so "bot", "" or "Owner" all come out as member, the actor with the fewest
// rights over others.
actor acting(std::string_view role) {
    if (role == "owner")
        return actor::owner;
    if (role == "admin")
        return actor::admin;
    return actor::member;
}

// Rows that are never managed: the owner's and the bot's.
bool is_managed_row(std::string_view role) {
    // Works on the raw text because acting() would turn "bot" into an ordinary member.
    return role != "owner" && role != "bot";
}

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx. "Анна" is 8 bytes, 4 of
// them continuations, so it counts as 4.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

bool may(std::string_view role, workspace_action action) {
    const auto who = acting(role);
    switch (action) {
    case workspace_action::create_topic:
    case workspace_action::rename_workspace:
    case workspace_action::change_avatar:
    case workspace_action::switch_ai:
    case workspace_action::manage_topic:
        return who != actor::member;
    case workspace_action::delete_workspace:
    case workspace_action::change_roles:
    case workspace_action::pay_plan:
        return who == actor::owner;
    // The one action refused to the owner alone, so leaving cannot strip a workspace of its owner.
    case workspace_action::leave_workspace:
        return who != actor::owner;
    }
    // Reached only by a value outside the enumerators; it is refused.
    return false;
}

// "owner" can be granted by nobody, not even the owner.
bool may_add_member(std::string_view role, std::string_view granted) {
    switch (acting(role)) {
    case actor::owner:
        return granted == "member" || granted == "admin";
    case actor::admin:
        return granted == "member";
    case actor::member:
        return false;
    }
    return false;
}

// Looks at the target's present role only; the route checks the new one.
bool may_change_role(std::string_view role, std::string_view target) {
    return acting(role) == actor::owner && is_managed_row(target);
}

bool may_remove_member(std::string_view role, std::string_view target) {
    switch (acting(role)) {
    case actor::owner:
        return is_managed_row(target);
    case actor::admin:
        // Stricter than the owner's case: an admin cannot remove another admin, nor a row with an
        // unfamiliar role.
        return target == "member";
    case actor::member:
        return false;
    }
    return false;
}

bool is_workspace_admin(std::string_view role) {
    return acting(role) != actor::member;
}

// Length is taken after trimming and in code points: 128 Cyrillic letters pass although they take
// 256 bytes, and a name of spaces alone is refused.
std::optional<std::string> valid_name(std::string_view raw) {
    auto name = trimmed(raw);
    const auto length = code_points(name);
    if (length == 0 || length > max_name_code_points)
        return std::nullopt;
    return name;
}

bool is_color_variant(std::string_view value) {
    // Keep the array size equal to the list: a spare element would be an empty view and make "" a
    // valid colour.
    static constexpr std::array<std::string_view, 10> variants{"accent", "alt",   "soft", "muted",  "rose",
                                                              "amber",  "lime",  "cyan", "violet", "crimson"};
    return std::find(variants.begin(), variants.end(), value) != variants.end();
}

bool is_icon_key(std::string_view value) {
    // The empty case needs its own test, since all_of is true for an empty range.
    if (value.empty() || value.size() > 64)
        return false;
    // Checks the form only, not that such an icon exists. Every allowed character is one byte, so
    // size() above is also the character count.
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool is_notify_mode(std::string_view value) {
    return value == "all" || value == "mentions" || value == "none";
}

} // namespace zev::server::api
