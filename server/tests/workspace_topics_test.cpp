// Topics over the real routes: names, the three types, privacy, the paged list, the "general"
// topic, per-user notification modes, and hostile ids in paths.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include <algorithm>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Drives the topic routes of one workspace through HTTP-style clients and checks status codes,
// error codes and JSON answers. GoogleTest builds a new fixture object for each test, so every
// test starts with four seeded users and one workspace, to which SetUp adds an admin and two plain
// members. Tests then act as one of those users and read the result back, often as another user.
// Where requests must be refused, several tests take a snapshot of the workspace first and compare
// it afterwards, so a refusal that still changed something fails.
class WorkspaceTopics : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client admin{service, service.seed_user("adm")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client other{service, service.seed_user("other")};
    // Members are initialised in declaration order, so this must stay below owner, whose client
    // makes the request.
    std::string workspace_id = owner.create_workspace("Team");

    void SetUp() override {
        // The names must match those given to seed_user above. Leaving out the role gives a member
        // without admin rights.
        owner.add_member(workspace_id, "adm", "admin");
        owner.add_member(workspace_id, "mem");
        owner.add_member(workspace_id, "other");
    }

    // The rest is appended as it stands, with no escaping, so callers bring their own leading
    // slash or question mark, and tests can put raw percent sequences into the path.
    std::string topics_path(const std::string &rest = {}) const { return "/api/workspaces/" + workspace_id + "/topics" + rest; }

    // Joins the raw topic and member lists as the owner gets them, so comparing two results
    // catches a change in topics, pins or members. It covers this workspace only; a test that
    // touches another one needs a snapshot of its own.
    std::string everything() const {
        return owner.get(topics_path()).body + owner.get("/api/workspaces/" + workspace_id + "/members").body;
    }
};

TEST_F(WorkspaceTopics, ANewWorkspaceHasItsGeneralTopicWhichCannotBeRenamedOrDeleted) {
    const auto topics = owner.get(topics_path()).json().at("topics").as_array();
    // Stops the test here on a wrong count, since the lines below index element 0.
    ASSERT_EQ(topics.size(), 1u);
    const auto general_id = std::string(topics[0].at("id").as_string());
    EXPECT_EQ(topics[0].at("name").as_string(), "general");
    EXPECT_EQ(topics[0].at("topic_type").as_string(), "chat");

    EXPECT_EQ(owner.call(verb::delete_, topics_path("/" + general_id)).code(), "CANNOT_DELETE_GENERAL_TOPIC");
    EXPECT_EQ(owner.call(verb::patch, topics_path("/" + general_id), object{{"name", "main"}}).status, 400u);
    EXPECT_EQ(owner.get(topics_path()).json().at("topics").as_array()[0].at("name").as_string(), "general");
    // Its look may change like any topic's.
    EXPECT_EQ(owner.call(verb::patch, topics_path("/" + general_id), object{{"color_variant", "lime"}}).status, 200u);
}

TEST_F(WorkspaceTopics, NamesAreTrimmedAndLimitedAndMarkupIsKeptAsText) {
    const std::string longest(128, 'x');
    // This letter takes two bytes in UTF-8, so the string has 128 characters but 256 bytes.
    // Accepting it while refusing one letter more shows that the limit counts characters, not
    // bytes.
    std::string longest_cyrillic;
    for (int i = 0; i < 128; ++i)
        longest_cyrillic += "я";
    const struct {
        boost::json::value name;
        unsigned status;
        // Null where only the status is checked.
        const char *stored;
    } cases[] = {
        {"  plans  ", 200, "plans"},
        {boost::json::string(longest), 200, nullptr},
        {boost::json::string(longest_cyrillic), 200, nullptr},
        {"<img src=x onerror=alert(1)>", 200, "<img src=x onerror=alert(1)>"},
        {boost::json::string(longest + "x"), 400, nullptr},
        {boost::json::string(longest_cyrillic + "я"), 400, nullptr},
        {"", 400, nullptr},
        {"   \t ", 400, nullptr},
        {7, 400, nullptr},
        {object{{"name", "x"}}, 400, nullptr},
        {nullptr, 400, nullptr},
    };
    for (const auto &row : cases) {
        // Taken anew for each row, because an accepted row adds a topic and would make an earlier
        // snapshot stale.
        const auto before = everything();
        // Topic and workspace names follow the same rules, so each name goes to both create
        // routes.
        for (const auto &target : {topics_path(), std::string("/api/workspaces")}) {
            const auto res = owner.call(verb::post, target, object{{"name", row.name}});
            EXPECT_EQ(res.status, row.status) << target << " " << boost::json::serialize(row.name);
            if (res.status == 200 && row.stored) {
                const auto answer = res.json();
                // The topic route wraps its record in "topic", the workspace route in "workspace".
                // The reference points into answer, which therefore has to be a named local.
                const auto &record = answer.as_object().contains("topic") ? answer.at("topic") : answer.at("workspace");
                EXPECT_EQ(record.at("name").as_string(), row.stored);
            }
        }
        if (row.status != 200) {
            EXPECT_EQ(everything(), before);
        }
    }
}

TEST_F(WorkspaceTopics, TheThreeTypesAndTheirDefaults) {
    // Takes the body by value so it can add the name. Every topic made here is called "t", so the
    // test also relies on duplicate names being accepted.
    const auto create = [&](object body) {
        body["name"] = "t";
        const auto res = owner.call(verb::post, topics_path(), body);
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().at("topic").as_object();
    };
    const auto chat = create({});
    EXPECT_EQ(chat.at("topic_type").as_string(), "chat");
    EXPECT_TRUE(chat.at("board_id").is_null());
    EXPECT_EQ(chat.at("topic_visibility").as_string(), "public");
    EXPECT_TRUE(chat.at("ai_allowed").as_bool());
    EXPECT_EQ(chat.at("notify_mode").as_string(), "all");

    const auto kanban = create({{"topic_type", "kanban"}});
    EXPECT_EQ(kanban.at("topic_type").as_string(), "kanban");
    EXPECT_TRUE(kanban.at("board_id").is_string());
    EXPECT_EQ(create({{"topic_type", "documentation"}}).at("topic_type").as_string(), "documentation");

    const auto hidden = create({{"topic_visibility", "private"}});
    // No ai_allowed was sent in either case: the default follows the visibility, true for the
    // public topic above and false for a private one.
    EXPECT_FALSE(hidden.at("ai_allowed").as_bool());
    EXPECT_TRUE(hidden.at("can_edit_topic_privacy").as_bool());

    // Each body has a valid name, so the 400 can only come from its second field: an unknown type,
    // an unknown visibility, a string for a boolean, and a string for a list.
    for (const auto &bad : {object{{"name", "t"}, {"topic_type", "board"}}, object{{"name", "t"}, {"topic_visibility", "secret"}},
                            object{{"name", "t"}, {"ai_allowed", "yes"}}, object{{"name", "t"}, {"allowed_user_ids", "x"}}})
        EXPECT_EQ(owner.call(verb::post, topics_path(), bad).status, 400u) << boost::json::serialize(bad);
}

TEST_F(WorkspaceTopics, APrivateTopicIsHiddenFromMembersItDoesNotList) {
    // The admin creates it, not the owner, so that the rights of a creator and of the owner can be
    // told apart below.
    const auto res = admin.call(verb::post, topics_path(),
                                object{{"name", "secret"}, {"topic_visibility", "private"}, {"allowed_user_ids", {member.id()}}});
    ASSERT_EQ(res.status, 200u) << res.body;
    const auto secret = std::string(res.json().at("topic").at("id").as_string());
    // Pinned so that the empty pin list of the excluded user further down proves filtering; the
    // owner's count of one shows the pin is really there.
    ASSERT_EQ(admin.call(verb::put, "/api/workspaces/" + workspace_id + "/pinned-topics", object{{"topic_id", secret}}).status, 200u);

    // The creator is always allowed; the owner sees every topic.
    const auto privacy = admin.get(topics_path("/" + secret + "/privacy")).json();
    auto allowed = privacy.at("allowed_user_ids").as_array();
    // The request named one user; the second entry is the admin who created the topic. The owner
    // sees it without being listed.
    EXPECT_EQ(allowed.size(), 2u);
    for (const auto *viewer : {&owner, &admin, &member}) {
        const auto ids = viewer->topic_ids(workspace_id);
        EXPECT_NE(std::find(ids.begin(), ids.end(), secret), ids.end()) << viewer->id();
    }
    EXPECT_EQ(owner.get(topics_path()).json().at("pinned_topic_ids").as_array().size(), 1u);

    // Not listed, not pinned, and every route on it answers as for a topic that does not exist.
    const auto ids = other.topic_ids(workspace_id);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), secret), ids.end());
    EXPECT_TRUE(other.get(topics_path()).json().at("pinned_topic_ids").as_array().empty());
    const auto before = everything();
    EXPECT_EQ(other.get(topics_path("/" + secret + "/privacy")).status, 404u);
    EXPECT_EQ(other.call(verb::patch, topics_path("/" + secret), object{{"notify_mode", "none"}}).status, 404u);
    EXPECT_EQ(other.call(verb::post, topics_path("/" + secret + "/read")).status, 404u);
    // Asking for the hidden topic by id is not an error, which would reveal that it exists. The
    // page simply holds the general topic alone.
    EXPECT_EQ(other.get(topics_path("?limit=5&ensure_topic_id=" + secret)).json().at("topics").as_array().size(), 1u);
    EXPECT_EQ(other.get("/api/pinned-messages?context_type=workspace_topic&context_id=wt:" + workspace_id + ":" + secret).status, 404u);
    EXPECT_EQ(everything(), before);

    // Only members may be allowed.
    const auto outsider = service.seed_user("outsider");
    EXPECT_EQ(admin.call(verb::post, topics_path(), object{{"name", "x"}, {"topic_visibility", "private"}, {"allowed_user_ids", {outsider.id}}}).status, 400u);
    EXPECT_EQ(admin.call(verb::patch, topics_path("/" + secret), object{{"allowed_user_ids", {outsider.id}}}).status, 400u);
    EXPECT_EQ(everything(), before);

    // Opening it up shows it to everybody.
    ASSERT_EQ(admin.call(verb::patch, topics_path("/" + secret), object{{"topic_visibility", "public"}}).status, 200u);
    const auto now = other.topic_ids(workspace_id);
    EXPECT_NE(std::find(now.begin(), now.end(), secret), now.end());
}

TEST_F(WorkspaceTopics, TheCreatorOfAPrivateTopicMayChangeItsPrivacyButAMemberMayNot) {
    const auto secret = owner.create_topic(workspace_id, "s", {{"topic_visibility", "private"}, {"allowed_user_ids", {member.id()}}});
    // Kept in a local because the loop below holds a reference into it; before C++23, ranging over
    // a temporary answer would leave that reference dangling.
    const auto as_member = member.get(topics_path()).json();
    for (const auto &topic : as_member.at("topics").as_array())
        EXPECT_FALSE(topic.as_object().contains("can_edit_topic_privacy"));
    // This member is on the allowed list and can see the topic, so the answer is a refusal for
    // lack of rights and not the 404 an excluded user gets.
    EXPECT_EQ(member.call(verb::patch, topics_path("/" + secret), object{{"allowed_user_ids", boost::json::array{}}}).code(), "FORBIDDEN_ADMIN");
    // Emptying the list keeps the creator in it.
    ASSERT_EQ(owner.call(verb::patch, topics_path("/" + secret), object{{"allowed_user_ids", boost::json::array{}}}).status, 200u);
    const auto privacy = owner.get(topics_path("/" + secret + "/privacy")).json();
    ASSERT_EQ(privacy.at("allowed_user_ids").as_array().size(), 1u);
    EXPECT_EQ(privacy.at("allowed_user_ids").as_array()[0].as_string(), owner.id());
}

TEST_F(WorkspaceTopics, PagesWalkTheListOnceAndTheEnsuredTopicComesOnTheFirstPage) {
    // Starts with the general topic, so after the loop the vector holds seven ids: that one and
    // the six new ones.
    std::vector<std::string> made{owner.topic_ids(workspace_id).front()};
    for (int i = 0; i < 6; ++i)
        made.push_back(owner.create_topic(workspace_id, "t" + std::to_string(i)));
    const auto full = owner.get(topics_path()).json().as_object();
    EXPECT_FALSE(full.contains("has_more"));
    EXPECT_FALSE(full.contains("next_cursor"));
    ASSERT_EQ(full.at("topics").as_array().size(), made.size());

    // Last of seven in list order, so with pages of three it would normally come only on the third
    // page.
    const auto newest = owner.topic_ids(workspace_id).back();
    std::vector<std::string> seen;
    std::string target = topics_path("?limit=3&ensure_topic_id=" + newest);
    // The bound keeps a cursor that never ends from hanging the test; the checks after the loop
    // then report it.
    for (int page = 0; page < 10; ++page) {
        const auto answer = owner.get(target).json();
        for (const auto &topic : answer.at("topics").as_array())
            seen.emplace_back(topic.at("id").as_string());
        // The ensured topic is placed at the end of the first page.
        if (page == 0) {
            EXPECT_EQ(seen.back(), newest);
        }
        if (!answer.at("has_more").as_bool()) {
            EXPECT_TRUE(answer.at("next_cursor").is_null());
            break;
        }
        // Later pages no longer name the ensured topic, yet must not repeat it when the walk
        // reaches its normal place.
        target = topics_path("?limit=3&cursor=" + std::string(answer.at("next_cursor").as_string()));
    }
    // adjacent_find compares neighbours only, hence the sort. No duplicates together with the
    // right total means that no topic was skipped either.
    auto sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a topic came twice";
    EXPECT_EQ(seen.size(), made.size());

    for (const auto *query : {"?limit=abc", "?limit=", "?cursor=garbage&limit=3", "?cursor=1_%2E%2E_x_y&limit=3"})
        EXPECT_EQ(owner.get(topics_path(query)).status, 400u) << query;
    // Page sizes are clamped, not refused.
    EXPECT_EQ(owner.get(topics_path("?limit=0")).json().at("topics").as_array().size(), 1u);
    // This number is too large for 64 bits, so it must be clamped without failing to parse, unlike
    // "abc" above.
    EXPECT_EQ(owner.get(topics_path("?limit=99999999999999999999")).json().at("topics").as_array().size(), made.size());
}

TEST_F(WorkspaceTopics, NotificationModesBelongToEachUser) {
    const auto topic = owner.create_topic(workspace_id, "news");
    // A plain member may send this patch, although the same route refuses them a privacy change.
    const auto res = member.call(verb::patch, topics_path("/" + topic), object{{"notify_mode", "mentions"}});
    ASSERT_EQ(res.status, 200u) << res.body;
    EXPECT_EQ(res.json().at("topic").at("notify_mode").as_string(), "mentions");
    // Reads the mode from that user's own topic list. A missing topic gives "absent", which
    // matches no mode, so the comparison fails with a readable value.
    const auto mode_of = [&](const workspace_client &who) {
        const auto page = who.get(topics_path()).json();
        for (const auto &t : page.at("topics").as_array())
            if (t.at("id").as_string() == topic)
                return std::string(t.at("notify_mode").as_string());
        return std::string("absent");
    };
    EXPECT_EQ(mode_of(member), "mentions");
    EXPECT_EQ(mode_of(owner), "all");
    // An unknown word, an empty string, a number, and a valid mode wrapped in an array.
    for (const auto &bad : {boost::json::value("loud"), boost::json::value(""), boost::json::value(1), boost::json::value(boost::json::array{"none"})})
        EXPECT_EQ(member.call(verb::patch, topics_path("/" + topic), object{{"notify_mode", bad}}).status, 400u);
    EXPECT_EQ(mode_of(member), "mentions");
    // A patch without any field is refused too, not treated as a successful no-op.
    EXPECT_EQ(member.call(verb::patch, topics_path("/" + topic), object{}).status, 400u);
}

TEST_F(WorkspaceTopics, HostileIdsInPathsReachNothing) {
    const auto mine = owner.create_topic(workspace_id, "mine");
    workspace_client stranger{service, service.seed_user("stranger")};
    const auto elsewhere = stranger.create_workspace("Elsewhere");
    // A topic that really exists, so the 404 answers below are about the workspace it is asked
    // through and not about a made-up id.
    const auto their_topic = stranger.create_topic(elsewhere, "theirs");
    const auto before = everything();
    const auto their_before = stranger.get("/api/workspaces/" + elsewhere + "/topics").body;

    // Another workspace's topic through this one, and this workspace's topic through theirs.
    EXPECT_EQ(owner.get(topics_path("/" + their_topic + "/privacy")).status, 404u);
    EXPECT_EQ(owner.call(verb::delete_, topics_path("/" + their_topic)).status, 404u);
    EXPECT_EQ(owner.call(verb::patch, topics_path("/" + their_topic), object{{"name", "taken"}}).status, 404u);
    EXPECT_EQ(owner.call(verb::put, "/api/workspaces/" + workspace_id + "/pinned-topics", object{{"topic_id", their_topic}}).status, 404u);
    // The owner does not belong to that workspace, so the answer concerns membership and says
    // nothing about the topic.
    EXPECT_EQ(owner.call(verb::delete_, "/api/workspaces/" + elsewhere + "/topics/" + mine).code(), "NOT_MEMBER");

    // In a path %2E stands for a dot, %2F for a slash and %00 for a NUL byte. Decoding before
    // splitting the path, or collapsing dot segments, could turn these ids into a different route.
    // One begins with the id of a real workspace, and the last is merely very long.
    for (const auto &id : {std::string(".."), std::string("%2E%2E"), std::string("..%2F..%2Fpins"), elsewhere + "%2F..",
                           std::string("%00"), std::string(5000, 'a')}) {
        // The same id is tried in the workspace, topic and member position. The role body is
        // valid, so its 404 comes from the id.
        EXPECT_EQ(owner.get("/api/workspaces/" + id + "/topics").code(), "NOT_MEMBER") << id;
        EXPECT_EQ(owner.call(verb::delete_, topics_path("/" + id)).status, 404u) << id;
        EXPECT_EQ(owner.call(verb::patch, "/api/workspaces/" + workspace_id + "/members/" + id, object{{"role", "admin"}}).status, 404u) << id;
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(stranger.get("/api/workspaces/" + elsewhere + "/topics").body, their_before);
}

TEST_F(WorkspaceTopics, HostileBodiesAreRefusedAndTheServiceStaysUp) {
    // Opens 5000 arrays and closes none. A parser that recursed without a depth limit would use
    // stack for each level, so this has to end in an ordinary 400.
    std::string nested = "{\"name\":";
    for (int i = 0; i < 5000; ++i)
        nested += "[";
    // These requests bypass workspace_client, so that malformed text can be sent unchanged and
    // single headers left out.
    const std::map<std::string, std::string> headers{{"Authorization", "Bearer " + owner.token()}, {"Content-Type", "application/json"}};
    const auto before = everything();
    EXPECT_EQ(service.send(verb::post, topics_path(), nested, headers).status, 400u);
    // Valid JSON, but an array where an object is expected.
    EXPECT_EQ(service.send(verb::post, topics_path(), "[\"name\"]", headers).status, 400u);
    EXPECT_EQ(service.send(verb::post, topics_path(), "{\"name\":\"x\"", headers).status, 400u);
    // The name is also far over 128 characters, yet the answer is 413 and not 400: the size of the
    // body is judged before its content.
    EXPECT_EQ(service.send(verb::post, topics_path(), "{\"name\":\"" + std::string(2 * 1024 * 1024, 'a') + "\"}", headers).status, 413u);
    // The body is valid in this case and the next, so the missing header alone decides: no content
    // type here, no token there.
    EXPECT_EQ(service.send(verb::post, topics_path(), "{\"name\":\"x\"}", {{"Authorization", "Bearer " + owner.token()}}).status, 415u);
    EXPECT_EQ(service.send(verb::post, topics_path(), "{\"name\":\"x\"}", {{"Content-Type", "application/json"}}).code(), "AUTH_REQUIRED");
    EXPECT_EQ(everything(), before);
}

} // namespace
} // namespace zev::server::testing
