// The workspace search over REST: what it finds and in which order, what it must never show (deleted
// messages, private topics of others, other workspaces), its pages, and the queries it refuses.
// Messages are written straight into the store so that their times, and ties of times, are exact.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include "store/topic_messages.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;

std::string message_id(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "5a1e0000-0000-4000-8000-%012d", n);
    return text;
}

// Percent-encodes everything but letters and digits, so queries reach the service as typed.
std::string encoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[u >> 4]);
            out.push_back(digits[u & 15]);
        }
    }
    return out;
}

// The owner, a member, an admin the private topic lists, and an outsider; the general topic, a
// private topic and a kanban topic.
class MessageSearch : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client admin{service, service.seed_user("adm")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string general;
    std::string secret;
    std::string board;
    int next_id = 0;

    void SetUp() override {
        owner.add_member(workspace_id, "mem");
        owner.add_member(workspace_id, "adm", "admin");
        general = owner.topic_ids(workspace_id).front();
        secret = owner.create_topic(workspace_id, "secret",
                                    {{"topic_visibility", "private"}, {"allowed_user_ids", boost::json::array{admin.id()}}});
        board = owner.create_topic(workspace_id, "tasks", {{"topic_type", "kanban"}});
    }

    // Stores a message of `author` in the topic at `time`; its id.
    std::string put(const std::string &topic, const std::string &body, std::int64_t time,
                    const workspace_client *author = nullptr) {
        store::topic_message m;
        m.id = message_id(++next_id);
        m.workspace_id = workspace_id;
        m.topic_id = topic;
        m.author_id = (author ? author : &member)->id();
        m.client_id = message_id(100000 + next_id);
        m.body = body;
        m.created_at = time;
        service.app().db.write([&](store::write_transaction &tx) { store::insert_topic_message(tx.db, m); });
        return m.id;
    }
    void remove(const std::string &topic, const std::string &id) {
        service.app().db.write([&](store::write_transaction &tx) {
            const auto m = store::find_topic_message(tx.db, topic, id);
            ASSERT_TRUE(m);
            store::delete_topic_message(tx.db, *m, R"({"content_type":"deleted","body":""})");
        });
    }

    reply search(const workspace_client &who, const std::string &q, const std::string &extra = "") const {
        return who.get("/api/workspaces/" + workspace_id + "/messages/search?q=" + encoded(q) + extra);
    }
    // The ids a search finds, in the order given; fails the test on any answer but 200.
    std::vector<std::string> found(const workspace_client &who, const std::string &q, const std::string &extra = "") const {
        const auto answer = search(who, q, extra);
        EXPECT_EQ(answer.status, 200u) << answer.body;
        std::vector<std::string> ids;
        if (answer.status == 200u) {
            const auto body = answer.json();
            for (const auto &m : body.at("messages").as_array())
                ids.emplace_back(m.at("id").as_string());
        }
        return ids;
    }
};

TEST_F(MessageSearch, MatchesTheSearchableTextInAnyCaseAndTakesWildcardsLiterally) {
    const auto plain = put(general, "Отчёт за ПЯТНИЦУ готов", 1000);
    const auto percent = put(general, "скидка 50% для всех", 1001);
    const auto fifty = put(general, "скидка 50 рублей", 1002);
    const auto underscore = put(general, "файл my_report.pdf", 1003);
    const auto caption = put(general, R"({"content_type":"image","body":"Закат над морем","attachments":[{"id":"x"}]})", 1004);
    const auto file_name = put(general, R"({"content_type":"file","body":"","attachments":[{"filename":"Budget-2026.xlsx"}]})", 1005);
    put(general, R"({"content_type":"reaction","body":"пятница","reaction_to":"x"})", 1006);
    const auto markup = put(general, "<img src=x onerror=alert(1)> ловушка", 1007);
    put(general, R"({"content_type":"text","body":"обычный текст"})", 1008);

    const struct {
        std::string query;
        std::vector<std::string> ids;
    } cases[] = {
        {"пятницу", {plain}},               // Cyrillic, the other case
        {"  ОТЧЁТ  ", {plain}},             // trimmed, folded
        {"50%", {percent}},                 // "%" is no wildcard
        {"%", {percent}},
        {"my_r", {underscore}},             // "_" is no wildcard
        {"_", {underscore}},
        {"закат", {caption}},               // a picture's caption
        {"budget-2026", {file_name}},       // a file's name
        {"content_type", {}},               // the envelope's keys are not its text
        {"<img src=x", {markup}},           // markup is text like any other
        {"скидка 50", {fifty, percent}},    // newest first
        {"нет такого", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(member, c.query), c.ids) << c.query;

    const auto answer = search(member, "закат").json().as_object();
    EXPECT_EQ(answer.at("workspace_id").as_string(), workspace_id);
    EXPECT_EQ(answer.at("query").as_string(), "закат");
    EXPECT_FALSE(answer.at("has_more").as_bool());
    EXPECT_TRUE(answer.at("next_before").is_null());
    const auto &hit = answer.at("messages").as_array().at(0).as_object();
    EXPECT_EQ(hit.at("topic_id").as_string(), general);
    EXPECT_EQ(hit.at("topic_name").as_string(), "general");
    EXPECT_EQ(hit.at("topic_type").as_string(), "chat");
    EXPECT_TRUE(hit.at("board_id").is_null());
    EXPECT_EQ(hit.at("author_id").as_string(), member.id());
    EXPECT_EQ(hit.at("created_at").as_int64(), 1004);
    EXPECT_NE(hit.at("body").as_string().find("\"image\""), std::string::npos); // the stored body itself
}

TEST_F(MessageSearch, LeavesOutDeletedMessagesAndTopicsTheCallerMayNotSee) {
    const auto kept = put(general, "маяк один", 10);
    const auto gone = put(general, "маяк два", 11);
    const auto hidden = put(secret, "маяк в тайной теме", 12);
    const auto on_board = put(board, "маяк на доске", 13);
    remove(general, gone);

    // The member is not listed by the private topic; the admin is; the owner sees every topic.
    EXPECT_EQ(found(member, "маяк"), (std::vector<std::string>{on_board, kept}));
    EXPECT_EQ(found(admin, "маяк"), (std::vector<std::string>{on_board, hidden, kept}));
    EXPECT_EQ(found(owner, "маяк"), (std::vector<std::string>{on_board, hidden, kept}));
    EXPECT_TRUE(found(member, "тайной").empty());
    EXPECT_TRUE(found(member, "два").empty());

    // Asking for the private topic by id tells the member no more than a topic that is not there.
    EXPECT_EQ(search(member, "маяк", "&topic_id=" + secret).status, 404u);
    EXPECT_EQ(found(admin, "маяк", "&topic_id=" + secret), std::vector<std::string>{hidden});
    EXPECT_EQ(found(member, "маяк", "&topic_id=" + general), std::vector<std::string>{kept});

    const auto board_hit = search(member, "доске").json().at("messages").as_array().at(0).as_object();
    EXPECT_EQ(board_hit.at("topic_type").as_string(), "kanban");
    EXPECT_TRUE(board_hit.at("board_id").is_string());
}

TEST_F(MessageSearch, AnswersOnlyMembersOfThatWorkspace) {
    put(general, "секрет команды", 10);
    EXPECT_EQ(search(outsider, "секрет").status, 403u);
    EXPECT_EQ(search(outsider, "секрет").code(), "NOT_MEMBER");
    // The outsider's own workspace does not open this one's messages.
    const auto own = outsider.create_workspace("Mine");
    const auto theirs = outsider.get("/api/workspaces/" + own + "/messages/search?q=" + encoded("секрет"));
    ASSERT_EQ(theirs.status, 200u);
    EXPECT_TRUE(theirs.json().at("messages").as_array().empty());
    EXPECT_EQ(service.get("/api/workspaces/" + workspace_id + "/messages/search?q=x").status, 401u);
}

TEST_F(MessageSearch, PagesNewestFirstThroughTiesOfTimeWithoutRepeatsOrGaps) {
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i)
        expected.push_back(put(general, "страница " + std::to_string(i), 100 + i / 2)); // pairs share a time
    put(general, "не то", 200);
    std::reverse(expected.begin(), expected.end()); // time, then id, both grow with i here

    std::vector<std::string> seen;
    std::string cursor;
    for (int page = 0; page < 5; ++page) {
        const auto answer = search(member, "страница", "&limit=3" + cursor).json().as_object();
        for (const auto &m : answer.at("messages").as_array())
            seen.emplace_back(m.at("id").as_string());
        if (!answer.at("has_more").as_bool()) {
            EXPECT_TRUE(answer.at("next_before").is_null());
            break;
        }
        cursor = "&before=" + std::to_string(answer.at("next_before").as_int64()) +
                 "&before_id=" + std::string(answer.at("next_before_id").as_string());
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(MessageSearch, ClampsTheLimitAndRefusesMalformedQueries) {
    for (int i = 0; i < 55; ++i)
        put(general, "много " + std::to_string(i), 1000 + i);
    const struct {
        std::string extra;
        std::size_t count;
    } limits[] = {{"", 20}, {"&limit=0", 1}, {"&limit=-5", 1}, {"&limit=7", 7}, {"&limit=500", 50}};
    for (const auto &l : limits)
        EXPECT_EQ(found(member, "много", l.extra).size(), l.count) << l.extra;

    const std::string long_query(201, 'a');
    const std::string longest(200, 'a');
    const std::string longest_cyrillic = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "я"; // 400 bytes, 200 characters
        return text;
    }();
    EXPECT_EQ(search(member, longest).status, 200u);
    EXPECT_EQ(search(member, longest_cyrillic).status, 200u);
    const auto base = "/api/workspaces/" + workspace_id + "/messages/search";
    const std::string refused[] = {
        base,                                            // no q
        base + "?q=",                                    // empty
        base + "?q=%20%20%09",                           // blank once trimmed
        base + "?q=" + long_query,                       // 201 characters
        base + "?q=x&limit=abc",
        base + "?q=x&before=100",                        // cursor half given
        base + "?q=x&before_id=" + message_id(1),
        base + "?q=x&before=100&before_id=not-a-uuid",
    };
    for (const auto &target : refused) {
        const auto answer = member.get(target);
        EXPECT_EQ(answer.status, 400u) << target;
    }
}

} // namespace
} // namespace zev::server::testing
