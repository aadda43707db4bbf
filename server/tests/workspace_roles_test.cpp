// Who may do what in a workspace, over the real routes: every action of the role table is
// called directly by an owner, an admin, a member and an outsider. A refused call changes
// nothing that the owner can see.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include <functional>

namespace zev::server::testing {
namespace {

using boost::json::object;

// Runs a table of calls, each made by four callers, and compares the answers with the statuses in
// the table. Each pairing gets its own workspace, filled by the fixture with the same users, so a
// call that succeeds can't spoil the next. Before the call the owner's view is saved as text, and
// after a refusal it must read the same. The remaining tests use the same fixture for rules that
// need several steps: rows nobody may manage, access lost after removal, and finding a user by
// name.
struct people {
    workspace_client owner, admin, member, outsider;
};

// The IDs a table row needs to build its call. The second member and second admin serve as
// targets, so that removing somebody is never confused with a caller removing their own row, which
// is how one leaves.
struct setting {
    std::string workspace_id;
    std::string topic_id; // a topic besides "general"
    std::string member2_id;
    std::string admin2_id;
};

struct role_case {
    const char *action;
    std::function<reply(const workspace_client &caller, const setting &place)> call;
    // Expected status for the owner, an admin, a member; an outsider always gets 403 NOT_MEMBER.
    unsigned owner, admin, member;
};

// `rest` is appended as it stands and needs its own leading slash: "/members" gives
// "/api/workspaces/<id>/members". Left empty, it gives the workspace itself.
std::string ws_path(const setting &place, const std::string &rest = {}) {
    return "/api/workspaces/" + place.workspace_id + rest;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// three numbers closing a row are for owner, admin and member, in that order.
const std::vector<role_case> &role_cases() {
    using http::verb;
    // An admin may manage plain members and topics, but not other admins, the plan or the
    // workspace's existence. The owner's 409 for leaving is the one refusal in the table that
    // isn't a 403, and the test below relies on that when it picks the expected code.
    static const std::vector<role_case> cases{
        {"create a topic", [](auto &c, auto &p) { return c.call(verb::post, ws_path(p, "/topics"), object{{"name", "new"}}); }, 200, 200, 403},
        {"rename the workspace", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p), object{{"name", "Renamed"}}); }, 200, 200, 403},
        {"switch the AI", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p), object{{"ai_enabled", true}}); }, 200, 200, 403},
        {"delete the workspace", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p)); }, 200, 403, 403},
        {"leave", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p, "/members/" + c.id())); }, 409, 204, 204},
        {"list members", [](auto &c, auto &p) { return c.get(ws_path(p, "/members")); }, 200, 200, 200},
        {"add a member", [](auto &c, auto &p) { return c.call(verb::post, ws_path(p, "/members"), object{{"username", "newbie"}}); }, 200, 200, 403},
        {"add an admin", [](auto &c, auto &p) { return c.call(verb::post, ws_path(p, "/members"), object{{"username", "newbie"}, {"role", "admin"}}); }, 200, 403, 403},
        {"make a member admin", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/members/" + p.member2_id), object{{"role", "admin"}}); }, 200, 403, 403},
        {"make an admin member", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/members/" + p.admin2_id), object{{"role", "member"}}); }, 200, 403, 403},
        {"remove a member", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p, "/members/" + p.member2_id)); }, 204, 204, 403},
        {"remove an admin", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p, "/members/" + p.admin2_id)); }, 204, 403, 403},
        {"see the plan", [](auto &c, auto &p) { return c.get(ws_path(p, "/subscription")); }, 200, 200, 200},
        {"pay for a plan", [](auto &c, auto &p) { return c.call(verb::post, ws_path(p, "/subscription/pay"), object{{"tier", "team"}}); }, 200, 403, 403},
        {"pin a topic for everybody", [](auto &c, auto &p) { return c.call(verb::put, ws_path(p, "/pinned-topics"), object{{"topic_id", p.topic_id}}); }, 200, 200, 403},
        {"unpin a topic", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p, "/pinned-topics"), object{{"topic_id", p.topic_id}}); }, 200, 200, 403},
        {"rename a topic", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/topics/" + p.topic_id), object{{"name", "other"}}); }, 200, 200, 403},
        {"colour a topic", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/topics/" + p.topic_id), object{{"icon_key", "star"}, {"color_variant", "rose"}}); }, 200, 200, 403},
        {"hide a topic from the AI", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/topics/" + p.topic_id), object{{"ai_allowed", false}}); }, 200, 200, 403},
        {"make a topic private", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/topics/" + p.topic_id), object{{"topic_visibility", "private"}}); }, 200, 200, 403},
        {"delete a topic", [](auto &c, auto &p) { return c.call(verb::delete_, ws_path(p, "/topics/" + p.topic_id)); }, 200, 200, 403},
        {"choose one's notification mode", [](auto &c, auto &p) { return c.call(verb::patch, ws_path(p, "/topics/" + p.topic_id), object{{"notify_mode", "mentions"}}); }, 200, 200, 200},
        {"mark a topic read", [](auto &c, auto &p) { return c.call(verb::post, ws_path(p, "/topics/" + p.topic_id + "/read")); }, 200, 200, 200},
    };
    return cases;
}

class WorkspaceRoles : public service_test {
  protected:
    // Each inner pair builds one client, in the order of the fields of `people`: owner, admin,
    // member, outsider. Swapping two lines would swap their roles in the tests.
    people who{{service, service.seed_user("owner")},
               {service, service.seed_user("adm")},
               {service, service.seed_user("mem")},
               {service, service.seed_user("outsider")}};
    // These three never call a route themselves, so they are kept as plain users without a client.
    seeded_user member2 = service.seed_user("mem2");
    seeded_user admin2 = service.seed_user("adm2");
    // Stays out of `fresh_workspace`, because the rows that add a member expect 200 and somebody
    // already inside would get 409.
    seeded_user newbie = service.seed_user("newbie");

    // Gives a workspace with five people: the owner, two admins and two members. Members are added
    // by username, so the users must have been seeded before. The same users return in each
    // workspace; only the workspace and topic IDs are new.
    setting fresh_workspace() {
        setting place;
        place.workspace_id = who.owner.create_workspace();
        place.topic_id = who.owner.create_topic(place.workspace_id, "plans");
        who.owner.add_member(place.workspace_id, "adm", "admin");
        who.owner.add_member(place.workspace_id, "mem");
        who.owner.add_member(place.workspace_id, "mem2");
        who.owner.add_member(place.workspace_id, "adm2", "admin");
        place.member2_id = member2.id;
        place.admin2_id = admin2.id;
        return place;
    }

    // Everything of the workspace its owner can read.
    std::string snapshot(const setting &place) {
        std::string out;
        for (const auto *path : {"", "/members", "/topics", "/subscription"}) {
            // The empty path stands for the owner's workspace list, where the name and settings
            // are read. The status is stored beside the body, so a route that starts to fail also
            // counts as a change.
            const auto res = who.owner.get(path[0] ? ws_path(place, path) : "/api/workspaces");
            out += std::to_string(res.status) + res.body + "\n";
        }
        return out;
    }
};

TEST_F(WorkspaceRoles, EachRoleIsAnsweredByTheRoleTableAndRefusalsChangeNothing) {
    for (const auto &row : role_cases()) {
        // Holds pointers so that the outsider can be recognised below by address. Its 403 is fixed
        // here and has no column in the table.
        const std::pair<const workspace_client *, unsigned> callers[] = {
            {&who.owner, row.owner}, {&who.admin, row.admin}, {&who.member, row.member}, {&who.outsider, 403}};
        for (const auto &[caller, expected] : callers) {
            // Made anew for each caller, since an earlier one may have deleted the workspace or
            // removed a target. The delete that ends the loop ignores its answer for the same
            // reason: in the owner's "delete the workspace" case nothing is left to delete.
            const auto place = fresh_workspace();
            // Has to be taken between setup and call; any later and a change made by a refused
            // call would be part of both texts.
            const auto before = snapshot(place);
            const auto res = row.call(*caller, place);
            SCOPED_TRACE(std::string(row.action) + " by " + caller->id());
            EXPECT_EQ(res.status, expected) << res.body;
            if (expected == 204) {
                EXPECT_TRUE(res.body.empty());
            }
            if (expected >= 400) {
                // The outsider is tested first because its 403 carries another code than a
                // member's. For example, an admin deleting the workspace expects 403 and so
                // FORBIDDEN_ADMIN, while the owner leaving expects 409 and falls through to
                // OWNER_CANNOT_LEAVE.
                const auto *code = caller == &who.outsider ? "NOT_MEMBER" : expected == 403 ? "FORBIDDEN_ADMIN" : "OWNER_CANNOT_LEAVE";
                EXPECT_EQ(res.code(), code);
                EXPECT_EQ(snapshot(place), before);
            }
            // One owner keeps few workspaces: each case's goes again.
            (void)who.owner.call(http::verb::delete_, ws_path(place));
        }
    }
}

TEST_F(WorkspaceRoles, OwnerAndBotRowsAreNeverManaged) {
    const auto place = fresh_workspace();
    using http::verb;
    // The AI is switched on first, as the check below expects the bot as the last row of the
    // member list.
    ASSERT_EQ(who.owner.call(verb::patch, ws_path(place), object{{"ai_enabled", true}}).status, 200u);
    const std::string bot_id = "00000000-0000-4000-8000-000000000002";
    const auto members = who.owner.get(ws_path(place, "/members")).json();
    EXPECT_EQ(members.at("members").as_array().back().at("role").as_string(), "bot");

    // Uses the strongest caller for each action: the owner may otherwise change roles, and an
    // admin may otherwise remove members, so the refusal comes from the target's row.
    for (const auto &target : {who.owner.id(), bot_id}) {
        EXPECT_EQ(who.owner.call(verb::patch, ws_path(place, "/members/" + target), object{{"role", "admin"}}).code(), "FORBIDDEN_ADMIN");
        EXPECT_EQ(who.admin.call(verb::delete_, ws_path(place, "/members/" + target)).code(), "FORBIDDEN_ADMIN");
    }
    // Only the bot is tried here. The owner removing their own row counts as leaving, which the
    // role table covers with its 409.
    EXPECT_EQ(who.owner.call(verb::delete_, ws_path(place, "/members/" + bot_id)).code(), "FORBIDDEN_ADMIN");
    // A role outside "member" and "admin" is never granted, not even "owner" by the owner.
    for (const auto *role : {"owner", "bot", "Admin", ""})
        EXPECT_EQ(who.owner.call(verb::patch, ws_path(place, "/members/" + member2.id), object{{"role", role}}).status, 400u) << role;
}

TEST_F(WorkspaceRoles, ARemovedOrLeavingMemberLosesTheWorkspace) {
    const auto place = fresh_workspace();
    ASSERT_EQ(who.admin.call(http::verb::delete_, ws_path(place, "/members/" + who.member.id())).status, 204u);
    EXPECT_EQ(who.member.get(ws_path(place, "/topics")).code(), "NOT_MEMBER");
    // Empty, not just shorter, because this workspace is the only one the fixture put the member
    // in.
    EXPECT_TRUE(who.member.get("/api/workspaces").json().at("workspaces").as_array().empty());

    // The admin leaves by deleting their own row. Afterwards the code is NOT_MEMBER and not
    // FORBIDDEN_ADMIN, so the former role leaves no trace in the answer.
    ASSERT_EQ(who.admin.call(http::verb::delete_, ws_path(place, "/members/" + who.admin.id())).status, 204u);
    EXPECT_EQ(who.admin.call(http::verb::post, ws_path(place, "/topics"), object{{"name", "x"}}).code(), "NOT_MEMBER");
}

TEST_F(WorkspaceRoles, AddingAMemberFindsTheUserByTheNormalisedName) {
    const auto place = fresh_workspace();
    using http::verb;
    // The spaces and capitals must be dropped for this to match the seeded "newbie". No role is
    // sent, so the "member" checked below is the default.
    const auto added = who.owner.call(verb::post, ws_path(place, "/members"), object{{"username", "  NewBie "}});
    ASSERT_EQ(added.status, 200u) << added.body;
    EXPECT_EQ(added.json().at("member").at("user_id").as_string(), newbie.id);
    EXPECT_EQ(added.json().at("member").at("role").as_string(), "member");

    // `username` is a JSON value so that rows can send wrong types. A string that matches nobody,
    // even an empty one, is a 404; a number or an array is a 400. The first row depends on the
    // successful add above, without which "newbie" would be accepted.
    const struct {
        boost::json::value username;
        unsigned status;
        const char *code;
    } refusals[] = {
        {"newbie", 409, "ALREADY_MEMBER"},
        {"nobody_here", 404, "USER_NOT_FOUND"},
        {"tavrick_ai", 404, "USER_NOT_FOUND"},
        {"", 404, "USER_NOT_FOUND"},
        {"../nobody_x", 404, "USER_NOT_FOUND"},
        {42, 400, "INVALID_INPUT"},
        {boost::json::array{"newbie"}, 400, "INVALID_INPUT"},
    };
    // Taken after that add, so it already contains the new member. One comparison after the loop
    // covers all the refusals together.
    const auto before = snapshot(place);
    for (const auto &refusal : refusals) {
        const auto res = who.owner.call(verb::post, ws_path(place, "/members"), object{{"username", refusal.username}});
        EXPECT_EQ(res.status, refusal.status) << boost::json::serialize(refusal.username);
        EXPECT_EQ(res.code(), refusal.code);
    }
    EXPECT_EQ(snapshot(place), before);
}

} // namespace
} // namespace zev::server::testing
