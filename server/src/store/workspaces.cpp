/*
 * Stores workspaces, who belongs to them and the payments for their plans. Ownership is kept as
 * owner_id on the workspace, while roles sit in the member rows, and no function here brings the
 * two in line: callers creating a workspace insert the row and then its members. In the same way a
 * payment's status and the workspace's tier are changed by separate calls. Removing a member or a
 * workspace takes several statements, which need to run in one write.
 */
#include "store/workspaces.h"

namespace zev::server::store {
namespace {

// Reads the columns every lookup below selects first: w.id, w.name, w.owner_id, w.ai_enabled,
// w.tier, w.created_at, w.avatar_id.
workspace_row read_workspace(const statement &stmt, int first = 0) {
    // `first` is the index of w.id in the row. With the default 0 the workspace fills columns 0 to
    // 6, so a query's own extra columns start at 7.
    workspace_row row;
    row.id = stmt.column_text(first);
    row.name = stmt.column_text(first + 1);
    row.owner_id = stmt.column_text(first + 2);
    row.ai_enabled = stmt.column_int64(first + 3) != 0;
    row.tier = stmt.column_text(first + 4);
    row.created_at = stmt.column_int64(first + 5);
    // NULL leaves avatar_id empty, which keeps "no picture" distinct from an empty id.
    if (!stmt.column_is_null(first + 6))
        row.avatar_id = stmt.column_text(first + 6);
    return row;
}

} // namespace

std::optional<workspace_row> find_workspace(connection &db, std::string_view id) {
    auto stmt = db.prepare("SELECT w.id, w.name, w.owner_id, w.ai_enabled, w.tier, w.created_at, w.avatar_id FROM workspaces w "
                           "WHERE w.id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    return read_workspace(stmt);
}

// Starts from the member row, so a workspace that exists but lacks this user gives nothing, just
// like an unknown workspace.
std::optional<membership> find_membership(connection &db, std::string_view workspace_id, std::string_view user_id) {
    auto stmt = db.prepare("SELECT w.id, w.name, w.owner_id, w.ai_enabled, w.tier, w.created_at, w.avatar_id, m.role, m.joined_at "
                           "FROM workspace_members m JOIN workspaces w ON w.id = m.workspace_id "
                           "WHERE m.workspace_id = ?1 AND m.user_id = ?2");
    stmt.bind(1, workspace_id).bind(2, user_id);
    if (!stmt.step())
        return std::nullopt;
    // Columns 7 and 8 are role and joined_at, right after the seven that read_workspace takes.
    return membership{read_workspace(stmt), stmt.column_text(7), stmt.column_int64(8)};
}

// The workspace id settles equal join times, so the order does not vary between calls.
std::vector<membership> memberships_of(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("SELECT w.id, w.name, w.owner_id, w.ai_enabled, w.tier, w.created_at, w.avatar_id, m.role, m.joined_at "
                           "FROM workspace_members m JOIN workspaces w ON w.id = m.workspace_id "
                           "WHERE m.user_id = ?1 ORDER BY m.joined_at, w.id");
    stmt.bind(1, user_id);
    std::vector<membership> out;
    while (stmt.step())
        out.push_back(membership{read_workspace(stmt), stmt.column_text(7), stmt.column_int64(8)});
    return out;
}

std::int64_t count_owned_workspaces(connection &db, std::string_view user_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM workspaces WHERE owner_id = ?1");
    stmt.bind(1, user_id);
    // An aggregate without GROUP BY returns one row even when nothing matches, so the count is
    // read without testing step.
    stmt.step();
    return stmt.column_int64(0);
}

// The inner join supplies the username, and a member row without a matching user is left out.
std::vector<member_row> members_of(connection &db, std::string_view workspace_id) {
    auto stmt = db.prepare("SELECT m.user_id, u.username, m.role, m.joined_at FROM workspace_members m "
                           "JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ?1 ORDER BY m.joined_at, m.user_id");
    stmt.bind(1, workspace_id);
    std::vector<member_row> out;
    while (stmt.step())
        out.push_back(member_row{stmt.column_text(0), stmt.column_text(1), stmt.column_text(2), stmt.column_int64(3)});
    return out;
}

// Reads the member table alone, with no join and no ORDER BY: callers must not rely on the order.
std::vector<std::string> member_ids(connection &db, std::string_view workspace_id) {
    auto stmt = db.prepare("SELECT user_id FROM workspace_members WHERE workspace_id = ?1");
    stmt.bind(1, workspace_id);
    std::vector<std::string> out;
    while (stmt.step())
        out.push_back(stmt.column_text(0));
    return out;
}

// avatar_id is not written even when the row carries one; set_workspace_avatar does that. The
// owner gets no member row here either, so without a call to insert_member find_membership would
// not find them.
void insert_workspace(connection &db, const workspace_row &workspace) {
    db.prepare("INSERT INTO workspaces (id, name, owner_id, ai_enabled, tier, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, workspace.id)
        .bind(2, workspace.name)
        .bind(3, workspace.owner_id)
        .bind(4, workspace.ai_enabled)
        .bind(5, workspace.tier)
        .bind(6, workspace.created_at)
        .run();
}

void rename_workspace(connection &db, std::string_view id, std::string_view name) {
    db.prepare("UPDATE workspaces SET name = ?2 WHERE id = ?1").bind(1, id).bind(2, name).run();
}

std::optional<std::string> set_workspace_avatar(connection &db, std::string_view id, std::string_view avatar_id) {
    // Has to be read before the UPDATE, which overwrites the old id.
    auto previous = find_workspace(db, id);
    db.prepare("UPDATE workspaces SET avatar_id = ?2 WHERE id = ?1").bind(1, id).bind(2, avatar_id).run();
    // Empty both when the workspace had no picture and when there is no such workspace; in the
    // second case the UPDATE matched nothing.
    return previous ? previous->avatar_id : std::nullopt;
}

void set_workspace_ai_enabled(connection &db, std::string_view id, bool enabled) {
    db.prepare("UPDATE workspaces SET ai_enabled = ?2 WHERE id = ?1").bind(1, id).bind(2, enabled).run();
}

void set_workspace_tier(connection &db, std::string_view id, std::string_view tier) {
    db.prepare("UPDATE workspaces SET tier = ?2 WHERE id = ?1").bind(1, id).bind(2, tier).run();
}

void delete_workspace(connection &db, std::string_view id) {
    // Pins point at their target by entity_type and entity_id, so the type is matched as well: the
    // same id under another type stays pinned.
    db.prepare("DELETE FROM pins WHERE entity_type = 'workspace' AND entity_id = ?1").bind(1, id).run();
    db.prepare("DELETE FROM workspaces WHERE id = ?1").bind(1, id).run();
}

// A plain INSERT with no conflict clause, so it does not update the role of an existing member;
// set_member_role is for that.
void insert_member(connection &db, std::string_view workspace_id, std::string_view user_id, std::string_view role,
                   std::int64_t joined_at) {
    db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role, joined_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, workspace_id)
        .bind(2, user_id)
        .bind(3, role)
        .bind(4, joined_at)
        .run();
}

// Changes the member row only. Giving somebody the role "owner" leaves the workspace's owner_id as
// it was.
void set_member_role(connection &db, std::string_view workspace_id, std::string_view user_id, std::string_view role) {
    db.prepare("UPDATE workspace_members SET role = ?3 WHERE workspace_id = ?1 AND user_id = ?2")
        .bind(1, workspace_id)
        .bind(2, user_id)
        .bind(3, role)
        .run();
}

void delete_member(connection &db, std::string_view workspace_id, std::string_view user_id) {
    // This table is filtered by topic, so the subquery finds the workspace's topics. The user's
    // places on topics of other workspaces stay.
    db.prepare("DELETE FROM topic_allowed_users WHERE user_id = ?2 AND topic_id IN "
               "(SELECT id FROM topics WHERE workspace_id = ?1)")
        .bind(1, workspace_id)
        .bind(2, user_id)
        .run();
    // Same reach as above: unread counts and the like go for this workspace only, so a member who
    // joins again does not meet old state.
    db.prepare("DELETE FROM topic_user_state WHERE user_id = ?2 AND topic_id IN "
               "(SELECT id FROM topics WHERE workspace_id = ?1)")
        .bind(1, workspace_id)
        .bind(2, user_id)
        .run();
    db.prepare("DELETE FROM workspace_members WHERE workspace_id = ?1 AND user_id = ?2")
        .bind(1, workspace_id)
        .bind(2, user_id)
        .run();
}

// Records the payment as given. The workspace's tier does not change until set_workspace_tier is
// called.
void insert_plan_payment(connection &db, const plan_payment &payment) {
    db.prepare("INSERT INTO workspace_plan_payments (id, workspace_id, tier, amount_minor, status, created_by, "
               "created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, payment.id)
        .bind(2, payment.workspace_id)
        .bind(3, payment.tier)
        .bind(4, payment.amount_minor)
        .bind(5, payment.status)
        .bind(6, payment.created_by)
        .bind(7, payment.created_at)
        .bind(8, payment.expires_at)
        .run();
}

std::optional<plan_payment> find_plan_payment(connection &db, std::string_view id) {
    auto stmt = db.prepare("SELECT id, workspace_id, tier, amount_minor, status, created_by, created_at, expires_at "
                           "FROM workspace_plan_payments WHERE id = ?1");
    stmt.bind(1, id);
    if (!stmt.step())
        return std::nullopt;
    // Filled by position, so the SELECT list has to keep the field order of plan_payment.
    return plan_payment{stmt.column_text(0),  stmt.column_text(1),  stmt.column_text(2),  stmt.column_int64(3),
                        stmt.column_text(4),  stmt.column_text(5),  stmt.column_int64(6), stmt.column_int64(7)};
}

// Overwrites whatever status is stored, without looking at the old one or at expires_at; callers
// decide beforehand whether the change is allowed. An unknown id changes nothing.
void set_plan_payment_status(connection &db, std::string_view id, std::string_view status) {
    db.prepare("UPDATE workspace_plan_payments SET status = ?2 WHERE id = ?1").bind(1, id).bind(2, status).run();
}

} // namespace zev::server::store
