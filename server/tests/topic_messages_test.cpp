// Topic messages over the real socket and REST: who may send, read, edit, delete and react in a
// public and a private topic, who hears each change, resends, hostile bodies and history pages.
// Each check of silence ends on a ping, whose answer comes after any frame sent before it; a
// change made on another socket is awaited on that socket first, as sockets run side by side.
#include "support/service_fixture.h"
#include "support/workspace_client.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Builds a fixed UUID per number, so a test can send the same id twice and compare replies by it.
// The prefix is 24 characters and the padded number 12, and the terminator makes 37: frame_id(1)
// ends in 000000000001.
std::string frame_id(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "7c9e6679-7425-40de-944b-%012d", n);
    return text;
}

// The owner, an admin, two members and an outsider; a public topic and a private one that
// lists the admin (and its creator, the owner).
class TopicMessages : public service_test {
  protected:
    // Initialised in this order after the base class's service: the users must exist before the
    // workspace is created and members are added.
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client admin{service, service.seed_user("adm")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client other_member{service, service.seed_user("mem2")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string general;
    std::string secret;
    // Keyed by user id. Pointers, because a ws_client holds an io_context and cannot be copied or
    // moved. Derived members are destroyed before the base, so the sockets close before the
    // service stops.
    std::map<std::string, std::unique_ptr<ws_client>> sockets;

    void SetUp() override {
        owner.add_member(workspace_id, "adm", "admin");
        owner.add_member(workspace_id, "mem");
        owner.add_member(workspace_id, "mem2");
        general = owner.topic_ids(workspace_id).front();
        // The admin is listed by id, so seeing this topic does not follow from the admin role
        // alone; the two plain members are left out.
        secret = owner.create_topic(workspace_id, "secret",
                                    {{"topic_visibility", "private"}, {"allowed_user_ids", boost::json::array{admin.id()}}});
        for (const auto *who : {&owner, &admin, &member, &other_member, &outsider})
            sockets[who->id()] = connect(*who);
        // Without this, notices from adding members and creating the topic would be counted as
        // frames caused by the test.
        for (auto &[id, socket] : sockets)
            (void)frames_before_pong(*socket); // the change notices of the set-up
    }

    // Opens a further logged-in socket for the user, leaving the one in the map as it is, so one
    // user can have two tabs.
    std::unique_ptr<ws_client> connect(const workspace_client &who) {
        auto socket = std::make_unique<ws_client>(service.port());
        socket->login(who.id(), who.token());
        return socket;
    }
    ws_client &socket_of(const workspace_client &who) { return *sockets.at(who.id()); }

    // Whatever it returns is taken off the socket, so calling it and ignoring the result is how
    // tests clear old frames. A server close ends the list just as the pong does.
    static std::vector<received> frames_before_pong(ws_client &socket) {
        socket.send_frame("sys.ping", {{"nonce", "end"}});
        std::vector<received> frames;
        for (;;) {
            auto frame = socket.next();
            if (!frame || frame->type() == "sys.pong")
                return frames;
            frames.push_back(std::move(*frame));
        }
    }
    static std::vector<std::string> types_before_pong(ws_client &socket) {
        std::vector<std::string> types;
        for (const auto &frame : frames_before_pong(socket))
            types.push_back(frame.type());
        return types;
    }

    object in_topic(const std::string &topic, object extra = {}) const {
        // Written over extra, so a case that needs a wrong or absent workspace or topic has to
        // build its object by hand.
        extra["workspace_id"] = workspace_id;
        extra["topic_id"] = topic;
        return extra;
    }
    // Sends as `who` and returns the acknowledgement's payload.
    object send(const workspace_client &who, const std::string &topic, const std::string &body, int n,
                object extra = {}) {
        extra["body"] = body;
        socket_of(who).send_frame("workspace.msg.send", in_topic(topic, extra), frame_id(n));
        // Frames read before the acknowledgement are dropped, so relays this socket should be
        // checked for must be collected before the next send.
        return socket_of(who).expect("workspace.msg.ack").payload();
    }
    // The sys.error code answering a frame, checked to name it.
    std::string refusal(const workspace_client &who, const std::string &type, const object &payload, int n) {
        socket_of(who).send_frame(type, payload, frame_id(n));
        const auto error = socket_of(who).expect("sys.error");
        // replyTo ties the error to this frame; an error left over from an earlier one would
        // otherwise pass for the answer.
        EXPECT_EQ(error.payload().at("replyTo").as_string(), frame_id(n)) << type;
        return std::string(error.payload().at("code").as_string());
    }
    boost::json::array history(const workspace_client &who, const std::string &topic, const std::string &query = "") {
        const auto page = who.get("/api/workspaces/" + workspace_id + "/topics/" + topic + "/messages" + query);
        EXPECT_EQ(page.status, 200u) << page.body;
        // Returned by value: the parsed document is a temporary that ends with this statement.
        return page.json().at("messages").as_array();
    }
    object topic_record(const workspace_client &who, const std::string &topic) {
        // Read through the list as this user is shown it, so unread_count and mention_count are
        // that user's own.
        const auto list = who.get("/api/workspaces/" + workspace_id + "/topics").json();
        for (const auto &t : list.at("topics").as_array()) {
            if (t.at("id").as_string() == topic)
                return t.as_object();
        }
        // Marks the test failed without stopping it; the caller's at() on the empty object then
        // throws.
        ADD_FAILURE() << "topic not listed";
        return {};
    }
};

TEST_F(TopicMessages, ASendIsAckedToItsSocketAndRelayedToEveryOtherViewerSocket) {
    // A second socket of the sender, to show that the relay skips only the socket that sent and
    // not the user.
    auto second_tab = connect(member);
    // The body holds non-ASCII text, a mention in another letter case than the username and
    // markup; the later checks expect it back unchanged.
    const auto ack = send(member, general, "привет @ADM! <b>не разметка</b>", 1, {{"reply_to", nullptr}});
    EXPECT_EQ(ack.at("client_id").as_string(), frame_id(1));
    EXPECT_EQ(ack.at("author_id").as_string(), member.id());
    EXPECT_NE(ack.at("message_id").as_string(), frame_id(1)); // the server's own id
    EXPECT_TRUE(ack.at("reply_to").is_null());

    for (const auto *viewer : {&owner, &admin, &other_member}) {
        const auto frames = frames_before_pong(socket_of(*viewer));
        // Exactly one frame, and an ASSERT because frames[0] is read next.
        ASSERT_EQ(frames.size(), 1u);
        const auto &relay = frames[0].payload();
        EXPECT_EQ(frames[0].type(), "workspace.msg.relay");
        EXPECT_EQ(relay.at("id"), ack.at("message_id"));
        EXPECT_EQ(relay.at("body"), ack.at("body"));
        EXPECT_EQ(relay.at("created_at"), ack.at("created_at"));
        EXPECT_FALSE(relay.contains("seq"));
    }
    EXPECT_EQ(types_before_pong(*second_tab), std::vector<std::string>{"workspace.msg.relay"});
    // send() has already taken the acknowledgement, so nothing at all may be left here.
    EXPECT_TRUE(types_before_pong(socket_of(member)).empty()); // the sending socket has its ack
    EXPECT_TRUE(types_before_pong(socket_of(outsider)).empty());

    const auto page = history(owner, general);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].at("body").as_string(), "привет @ADM! <b>не разметка</b>");
    EXPECT_TRUE(page[0].at("reactions").as_array().empty());

    // Everybody else reads one more, the one it names also a mention; the author reads none.
    EXPECT_EQ(topic_record(admin, general).at("mention_count").as_int64(), 1);
    EXPECT_EQ(topic_record(owner, general).at("unread_count").as_int64(), 1);
    // The owner has the message unread but is not named in it; "@ADM" matches only the user "adm".
    EXPECT_EQ(topic_record(owner, general).at("mention_count").as_int64(), 0);
    EXPECT_EQ(topic_record(member, general).at("unread_count").as_int64(), 0);
    EXPECT_EQ(topic_record(owner, general).at("last_message_author_id").as_string(), member.id());
    EXPECT_EQ(topic_record(owner, general).at("last_message_preview").as_string(), "привет @ADM! <b>не разметка</b>");
}

TEST_F(TopicMessages, AResendUnderTheSameIdIsAckedAgainWithoutASecondMessageOrRelay) {
    // The relay of this first send is drained from the owner's socket on the next line, so a relay
    // found later can only come from the resend.
    const auto first = send(member, general, "один раз", 2);
    (void)frames_before_pong(socket_of(owner));
    const auto again = send(member, general, "один раз", 2);
    // Compares the whole payload: the second acknowledgement repeats the stored message id and
    // time and does not make new ones.
    EXPECT_EQ(first, again);
    EXPECT_TRUE(types_before_pong(socket_of(owner)).empty());
    EXPECT_EQ(history(owner, general).size(), 1u);
    EXPECT_EQ(topic_record(owner, general).at("unread_count").as_int64(), 1);
}

TEST_F(TopicMessages, OnlyTheTopicsViewersSendAndRead) {
    struct access_case {
        const workspace_client *who;
        std::string topic;
        // Doubles as the switch of the loop below: empty takes the send() path, any other value is
        // the expected error code.
        std::string frame_code; // empty: sent
        unsigned history_status;
    };
    // The workspace is judged before the topic: an outsider gets NOT_MEMBER for both topics, while
    // a member not let into the private one gets NOT_FOUND, as if it did not exist. Reading over
    // REST follows the same split, 403 and 404.
    const std::vector<access_case> cases{
        {&owner, secret, "", 200},           {&admin, secret, "", 200},
        {&member, secret, "NOT_FOUND", 404}, {&outsider, general, "NOT_MEMBER", 403},
        {&outsider, secret, "NOT_MEMBER", 403},
    };
    // Each frame needs an id of its own, as the same sender repeating one would be treated as a
    // resend. The loop uses 11 to 15; later frames start at 30.
    int n = 10;
    for (const auto &c : cases) {
        const auto name = c.who->id() + " in " + (c.topic == secret ? "secret" : "general");
        if (c.frame_code.empty())
            (void)send(*c.who, c.topic, "ok", ++n);
        else
            EXPECT_EQ(refusal(*c.who, "workspace.msg.send", in_topic(c.topic, {{"body", "x"}}), ++n), c.frame_code) << name;
        EXPECT_EQ(c.who->get("/api/workspaces/" + workspace_id + "/topics/" + c.topic + "/messages").status,
                  c.history_status)
            << name;
    }
    // One message each from the owner and the admin; the three refused sends left nothing.
    EXPECT_EQ(history(owner, secret).size(), 2u);
    // A private topic's messages reach only those who may see it.
    EXPECT_TRUE(types_before_pong(socket_of(member)).empty());
    EXPECT_TRUE(types_before_pong(socket_of(other_member)).empty());

    // A topic of another workspace under this one's id, and ids that try paths.
    const auto elsewhere = outsider.create_workspace("Elsewhere");
    // A real topic id, so the refusal must come from its not belonging to the workspace named
    // beside it.
    const auto foreign_topic = outsider.topic_ids(elsewhere).front();
    EXPECT_EQ(refusal(owner, "workspace.msg.send", in_topic(foreign_topic, {{"body", "x"}}), 30), "NOT_FOUND");
    // Built by hand, since in_topic would overwrite the broken workspace id.
    EXPECT_EQ(refusal(owner, "workspace.msg.send", object{{"workspace_id", "../"}, {"topic_id", general}, {"body", "x"}}, 31),
              "INVALID_INPUT");
    EXPECT_EQ(owner.get("/api/workspaces/" + workspace_id + "/topics/%2e%2e/messages").status, 404u);

    // Removal takes effect on the next write.
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + workspace_id + "/members/" + member.id()).status, 204u);
    (void)frames_before_pong(socket_of(member));
    // The socket was logged in before the removal and is still open, so membership has to be
    // looked up for each send and not remembered from login.
    EXPECT_EQ(refusal(member, "workspace.msg.send", in_topic(general, {{"body", "x"}}), 32), "NOT_MEMBER");
}

TEST_F(TopicMessages, HostileBodiesAreRefusedAndNothingIsStored) {
    struct body_case {
        std::string name;
        object payload;
        std::string code;
    };
    // The first three bodies are strings whose text is JSON claiming a reserved content type, so
    // they are refused for what they contain. The others fail on form: size (307200 bytes),
    // emptiness, a body that is no string, a malformed id or an absent topic.
    const std::vector<body_case> cases{
        {"payment card", in_topic(general, {{"body", R"({"content_type":"payment","body":"x"})"}}), "FORBIDDEN_CONTENT_TYPE"},
        {"tombstone", in_topic(general, {{"body", R"({"content_type":"deleted","body":""})"}}), "FORBIDDEN_CONTENT_TYPE"},
        {"system line", in_topic(general, {{"body", R"({"content_type":"system_auto","body":"x"})"}}), "FORBIDDEN_CONTENT_TYPE"},
        {"too large", in_topic(general, {{"body", std::string(300 * 1024, 'x')}}), "INVALID_INPUT"},
        {"empty", in_topic(general, {{"body", ""}}), "INVALID_INPUT"},
        {"object body", in_topic(general, {{"body", object{{"content_type", "text"}}}}), "INVALID_INPUT"},
        {"reply_to not an id", in_topic(general, {{"body", "x"}, {"reply_to", "<script>"}}), "INVALID_INPUT"},
        {"no topic", object{{"workspace_id", workspace_id}, {"body", "x"}}, "INVALID_INPUT"},
    };
    int n = 40;
    for (const auto &c : cases)
        EXPECT_EQ(refusal(member, "workspace.msg.send", c.payload, ++n), c.code) << c.name;
    // Both places are checked: nothing was stored, and nothing was relayed to another viewer.
    EXPECT_TRUE(history(owner, general).empty());
    EXPECT_TRUE(types_before_pong(socket_of(owner)).empty());
}

TEST_F(TopicMessages, AuthorsEditTheirOwnAndAdminsDeleteAnyWhileTheTopicsViewersHear) {
    const auto ack = send(member, general, "исходный", 50);
    const std::string id(ack.at("message_id").as_string());
    const auto target = in_topic(general, {{"message_id", id}});
    // Takes the relay of the original message off every socket, so the lists below hold only what
    // edits and deletions cause.
    for (auto &[user, socket] : sockets)
        (void)frames_before_pong(*socket);

    object edit = target;
    edit["body"] = "правка";
    // Nobody but the author edits; not the owner, not an admin.
    int n = 51;
    // All three can read the message, yet they get the code of a missing one, not a separate
    // refusal.
    for (const auto *who : {&owner, &admin, &other_member})
        EXPECT_EQ(refusal(*who, "workspace.msg.edit", edit, ++n), "MSG_NOT_FOUND") << who->id();
    object hostile_edit = target;
    // The author may edit, so this reaches the content check: an edit must not bring in what a
    // send would be refused for.
    hostile_edit["body"] = R"({"content_type":"payment"})";
    EXPECT_EQ(refusal(member, "workspace.msg.edit", hostile_edit, ++n), "FORBIDDEN_CONTENT_TYPE");

    socket_of(member).send_frame("workspace.msg.edit", edit, frame_id(++n));
    // The author's socket first: its pong comes after the edit was handled.
    for (const auto *viewer : {&member, &owner, &other_member}) {
        const auto frames = frames_before_pong(socket_of(*viewer));
        ASSERT_EQ(frames.size(), 1u) << viewer->id();
        EXPECT_EQ(frames[0].type(), "workspace.msg.edit.relay");
        EXPECT_EQ(frames[0].payload().at("body").as_string(), "правка");
        // An edit keeps the original time, so the message does not move in the history.
        EXPECT_EQ(frames[0].payload().at("created_at"), ack.at("created_at"));
    }
    EXPECT_EQ(history(owner, general)[0].at("body").as_string(), "правка");

    // Deleting: another member may not; an admin may, and the tombstone goes out as an edit.
    EXPECT_EQ(refusal(other_member, "workspace.msg.delete", target, ++n), "MSG_NOT_FOUND");
    // The admin did not write the message; here the role decides, unlike for edits. Draining the
    // admin's socket next ensures the deletion was handled before the member's is read.
    socket_of(admin).send_frame("workspace.msg.delete", target, frame_id(++n));
    (void)frames_before_pong(socket_of(admin));
    const auto frames = frames_before_pong(socket_of(member));
    // One frame only: the refused edits and the refused deletion reached nobody.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type(), "workspace.msg.edit.relay");
    // The tombstone still names the author, not the admin who deleted the message.
    EXPECT_EQ(frames[0].payload().at("author_id").as_string(), member.id());
    // The body is itself JSON text inside the frame, so it takes a second parse.
    const auto tombstone = boost::json::parse(frames[0].payload().at("body").as_string());
    EXPECT_EQ(tombstone.at("content_type"), "deleted");
    const auto page = history(member, general);
    ASSERT_EQ(page.size(), 1u);
    // The history serves the same tombstone that was relayed, so a client that reloads shows what
    // a connected one does.
    EXPECT_EQ(page[0].at("body"), frames[0].payload().at("body"));
    EXPECT_TRUE(page[0].at("reply_to").is_null());
    // A deleted message is changed no more.
    EXPECT_EQ(refusal(member, "workspace.msg.edit", edit, ++n), "MSG_NOT_FOUND");
    // Not even its author may delete it again; a tombstone answers like a message that does not
    // exist.
    EXPECT_EQ(refusal(member, "workspace.msg.delete", target, ++n), "MSG_NOT_FOUND");
}

TEST_F(TopicMessages, TheListPreviewFollowsAnEditOrDeletionOfTheNewestMessageOnly) {
    const auto older = send(member, general, "первое", 60);
    const auto newest = send(member, general, "второе", 61);
    // Sends one change and then waits for the pong on the same socket, so the change has been
    // handled before preview() reads the list over REST.
    const auto change = [&](const char *type, const object &ack, object extra, int n) {
        extra["message_id"] = ack.at("message_id");
        socket_of(member).send_frame(type, in_topic(general, extra), frame_id(n));
        (void)frames_before_pong(socket_of(member));
    };
    const auto preview = [&] { return topic_record(owner, general).at("last_message_preview"); };

    change("workspace.msg.edit", older, {{"body", "первое, исправлено"}}, 62);
    // Editing the older message leaves the preview on the newer one.
    EXPECT_EQ(preview(), "второе");
    change("workspace.msg.edit", newest, {{"body", "второе, исправлено"}}, 63);
    EXPECT_EQ(preview(), "второе, исправлено");
    change("workspace.msg.delete", newest, {}, 64);
    // The preview becomes a fixed deletion text: it neither falls back to the older message nor
    // shows the tombstone's JSON.
    EXPECT_EQ(preview(), "Сообщение удалено");
    // The topic keeps its place in the list.
    EXPECT_EQ(topic_record(owner, general).at("last_message_at"), newest.at("created_at"));
}

TEST_F(TopicMessages, AReactionIsRelayedOnlyWhenItChangesAndPagesShowOwnMarks) {
    const std::string id(send(member, general, "реакции", 60).at("message_id").as_string());
    for (auto &[user, socket] : sockets)
        (void)frames_before_pong(*socket);
    // Does not wait for the result, unlike the change helper of the preview test: callers must
    // drain the acting user's socket before judging silence on another.
    const auto toggle = [&](const workspace_client &who, const char *emoji, const char *action, int n) {
        socket_of(who).send_frame("workspace.reaction.toggle",
                                  in_topic(general, {{"message_id", id}, {"emoji", emoji}, {"action", action}}), frame_id(n));
    };
    toggle(owner, "👍", "add", 61);
    // The owner comes first: its pong shows that the toggle was handled before the member's socket
    // is read. The one who reacts gets the relay too.
    for (const auto *viewer : {&owner, &member}) {
        const auto frames = frames_before_pong(socket_of(*viewer));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].type(), "workspace.reaction.relay");
        EXPECT_EQ(frames[0].payload().at("user_id").as_string(), owner.id());
        EXPECT_EQ(frames[0].payload().at("action").as_string(), "add");
    }
    toggle(owner, "👍", "add", 62); // no change, no relay
    // The admin has no mark on this message, so there is nothing to remove and again nothing to
    // relay.
    toggle(admin, "👍", "remove", 63);
    (void)frames_before_pong(socket_of(owner));
    (void)frames_before_pong(socket_of(admin));
    // Both acting sockets have answered their pings by now, so a relay from either toggle would
    // already be on its way ahead of this pong.
    EXPECT_TRUE(types_before_pong(socket_of(member)).empty());
    toggle(admin, "👍", "add", 64);
    (void)frames_before_pong(socket_of(admin));
    (void)frames_before_pong(socket_of(member));

    const auto marks_of = [&](const workspace_client &who) { return history(who, general)[0].at("reactions").as_array(); };
    // Two users marked it, so count is 2 for every reader, while own depends on who asks: true for
    // the owner, false for the member. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(marks_of(owner), (boost::json::array{object{{"emoji", "👍"}, {"count", 2}, {"own", true}}}));
    EXPECT_EQ(marks_of(member), (boost::json::array{object{{"emoji", "👍"}, {"count", 2}, {"own", false}}}));

    struct bad_case {
        const workspace_client *who;
        object payload;
        std::string code;
    };
    // An emoji text of 65 bytes and an action other than add or remove fail on form. The member
    // cannot see the private topic, so the topic is not found; the admin can, so there it is the
    // message that is missing, as it belongs to the general topic.
    const std::vector<bad_case> cases{
        {&member, in_topic(general, {{"message_id", id}, {"emoji", std::string(65, 'a')}, {"action", "add"}}), "INVALID_INPUT"},
        {&member, in_topic(general, {{"message_id", id}, {"emoji", "👍"}, {"action", "toggle"}}), "INVALID_INPUT"},
        {&member, in_topic(secret, {{"message_id", id}, {"emoji", "👍"}, {"action", "add"}}), "NOT_FOUND"},
        {&admin, in_topic(secret, {{"message_id", id}, {"emoji", "👍"}, {"action", "add"}}), "MSG_NOT_FOUND"},
        {&outsider, in_topic(general, {{"message_id", id}, {"emoji", "👍"}, {"action", "add"}}), "NOT_MEMBER"},
    };
    // Runs from 71 to 75, clear of the ids used above and of the 80 below.
    int n = 70;
    for (const auto &c : cases)
        EXPECT_EQ(refusal(*c.who, "workspace.reaction.toggle", c.payload, ++n), c.code);

    // Deleting the message takes its reactions.
    socket_of(member).send_frame("workspace.msg.delete", in_topic(general, {{"message_id", id}}), frame_id(80));
    (void)frames_before_pong(socket_of(member));
    // The message is still in the history as a tombstone, which is why marks_of can read entry 0.
    EXPECT_TRUE(marks_of(owner).empty());
}

TEST_F(TopicMessages, HistoryPagesGoBackFromTheNewestAndListOldestFirst) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i)
        ids.emplace_back(send(member, general, "m" + std::to_string(i), 90 + i).at("message_id").as_string());
    const auto bodies = [](const boost::json::array &page) {
        std::vector<std::string> out;
        for (const auto &m : page)
            out.emplace_back(m.at("body").as_string());
        return out;
    };
    const auto newest = history(owner, general, "?limit=2");
    // The limit picks the newest two of five, but the page lists them oldest first.
    EXPECT_EQ(bodies(newest), (std::vector<std::string>{"m3", "m4"}));
    // The cursor is the oldest message of the page just read, "m3", given as time and id together
    // so that messages sharing a time can still be told apart. It is itself left out of the next
    // page, which holds "m1" and "m2".
    const auto cursor = "?limit=2&before=" + std::to_string(newest[0].at("created_at").as_int64()) + "&before_id=" + ids[3];
    EXPECT_EQ(bodies(history(owner, general, cursor)), (std::vector<std::string>{"m1", "m2"}));
    // Picks messages by id, not by position: the first and the last come back without those in
    // between.
    EXPECT_EQ(bodies(history(owner, general, "?ids=" + ids[0] + "," + ids[4])), (std::vector<std::string>{"m0", "m4"}));
    // A page of another topic's id list finds nothing of this one.
    EXPECT_TRUE(history(owner, secret, "?ids=" + ids[0]).empty());
    // In turn: a time without its id, a limit that is no number, an id that is a path step, and an
    // id with SQL text behind an encoded quote. Each must be refused as bad input, not ignored or
    // answered with a page.
    for (const char *bad : {"?before=1", "?limit=x", "?ids=..", "?before=1&before_id=1%27%20OR%201%3D1"})
        EXPECT_EQ(owner.get("/api/workspaces/" + workspace_id + "/topics/" + general + "/messages" + bad).status, 400u) << bad;
}

} // namespace
} // namespace zev::server::testing
