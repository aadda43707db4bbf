/*
 * Drives a running service through two websocket clients and plain HTTP requests, and checks how
 * direct messages are stored, relayed, edited, read, synced and pinned. The fixture seeds the
 * users first, then logs in Alice's and Bob's sockets. A test usually sends a frame from one side,
 * waits for the ack, relay or error it causes, and then reads the stored state back over HTTP.
 * Those waits order the steps: frames on two sockets have no order between them until one side has
 * seen the result. Message ids are chosen by the sending client, so tests can name a message
 * before it exists.
 */
#include "support/service_fixture.h"
#include "support/ws_client.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;

// A peer Alice can write to although her contact list holds Bob alone: the pin test gets an ack
// for such a message.
constexpr const char *ai_bot = "00000000-0000-4000-8000-000000000002";
// In contrast to the bot's id, a direct send to this one is refused with MSG_NOT_CONTACT.
constexpr const char *news_channel = "00000000-0000-4000-8000-000000000001";

// Zero-pads n to twelve digits, so uuid(5) ends in 000000000005. The result is 36 characters and
// the buffer has one more for the terminator. Pass no negative n: the minus sign would take a
// digit's place and the text would no longer be a valid id.
std::string uuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "0f8fad5b-d9cb-469f-a165-%012d", n);
    return text;
}

// Alice and Bob are contacts, Carol knows nobody; each has a socket.
class DirectMessages : public service_test {
  protected:
    // Runs after the members are built, so both clients already have the port, but they can log in
    // only once the seed answer has supplied ids and tokens. Carol gets no client here; tests act
    // for her over HTTP.
    void SetUp() override {
        const auto seeded = service.control(
            "/__test/seed",
            object{{"users", boost::json::array{object{{"username", "alice"}, {"email", "a@example.test"}},
                                                object{{"username", "bob"}, {"email", "b@example.test"}},
                                                object{{"username", "carol"}, {"email", "c@example.test"}}}},
                   {"contacts", boost::json::array{boost::json::array{"alice", "bob"}}}});
        for (const auto &user : seeded.at("users").as_array()) {
            // Keyed by username, with the id and token copied out as strings because the seed
            // answer is gone when SetUp returns.
            users[std::string(user.at("username").as_string())] = {std::string(user.at("user_id").as_string()),
                                                                   std::string(user.at("token").as_string())};
        }
        alice.login(users["alice"].id, users["alice"].token);
        bob.login(users["bob"].id, users["bob"].token);
    }

    // The name must be a seeded one. operator[] would quietly add an empty entry for a misspelled
    // name, and the request would go out with an empty token instead of failing here.
    reply get_as(const std::string &name, const std::string &target) {
        return service.get(target, {{"Authorization", "Bearer " + users[name].token}});
    }

    // Sends a message from Alice to Bob and returns Alice's ack.
    received send_to_bob(const std::string &id, const std::string &body) {
        // The id travels as the frame's own id and comes back as the ack's message_id, so it names
        // the stored message. Bob's relay is left unread on his socket; a test that checks the
        // order of Bob's frames has to take it first.
        alice.send_frame("msg.send", object{{"to", users["bob"].id}, {"body", body}}, id);
        return alice.expect("msg.ack");
    }

    // Empty until SetUp fills it. References to its strings stay valid while other entries are
    // added, which the pin test relies on.
    std::map<std::string, seeded_user> users;
    ws_client alice{service.port()};
    ws_client bob{service.port()};
};

// Logs Alice in on a second socket while the fixture's one stays open, because SetUp does not keep
// the answer to the first login.
TEST_F(DirectMessages, ContactsArriveWithLogin) {
    ws_client again(service.port());
    const auto ok = again.login(users["alice"].id, users["alice"].token);
    const auto &contacts = ok.payload().at("contacts").as_array();
    // Stops the test here when the list is empty, since the next lines index its first element.
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].at("username").as_string(), "bob");
    EXPECT_TRUE(contacts[0].at("created_at").is_string());
}

// Both seq values are 1 because each user's events are numbered separately. One counter shared by
// all users would have given one side 2.
TEST_F(DirectMessages, SendAcksTheSenderAndRelaysToTheRecipientWithTheirOwnSeq) {
    // The body mixes Cyrillic text and markup to show that the service passes it on unchanged,
    // neither escaped nor re-serialized.
    const auto ack = send_to_bob(uuid(1), R"({"content_type":"text","body":"привет <b>"})");
    EXPECT_EQ(ack.payload().at("message_id").as_string(), uuid(1));
    const auto relay = bob.expect("msg.relay");
    EXPECT_EQ(relay.payload().at("id").as_string(), uuid(1));
    EXPECT_EQ(relay.payload().at("from_id").as_string(), users["alice"].id);
    EXPECT_EQ(relay.payload().at("body").as_string(), R"({"content_type":"text","body":"привет <b>"})");
    // One time is stored and reported to both sides, so their clients sort the message alike.
    EXPECT_EQ(relay.payload().at("created_at"), ack.payload().at("created_at"));
    EXPECT_EQ(relay.payload().at("seq").as_int64(), 1);
    EXPECT_EQ(ack.payload().at("seq").as_int64(), 1);
}

// A client that missed its ack can resend under the same id. The second ack must equal the first
// in full, seq and created_at included, so the retry made neither a new message nor a new event.
TEST_F(DirectMessages, ARepeatedSendIsStoredOnceAndAckedAgainWithTheSameValues) {
    const auto first = send_to_bob(uuid(2), "one");
    // Takes the one legitimate relay off Bob's socket, so that a second one would be the next
    // frame found below.
    bob.expect("msg.relay");
    const auto second = send_to_bob(uuid(2), "one");
    EXPECT_EQ(first.payload(), second.payload());
    const auto history = get_as("bob", "/api/messages/" + users["alice"].id).json();
    EXPECT_EQ(history.at("messages").as_array().size(), 1u);
    // No second relay: the next frame Bob sees is the pong.
    bob.send_frame("sys.ping", {{"nonce", "n"}});
    // A duplicate relay would have been queued ahead of the pong, so looking at a single frame
    // proves its absence without waiting for a timeout.
    EXPECT_EQ(bob.next()->type(), "sys.pong");
}

// Stores uuid(3) between Alice and Bob first, because the conflict case needs an id that is
// already taken in another conversation.
TEST_F(DirectMessages, RefusesForgedAndHostileSendsAndStoresNothing) {
    send_to_bob(uuid(3), "taken");
    bob.expect("msg.relay");
    // The id is sent as the frame id and expected back in replyTo; the name appears only in a
    // failure message.
    struct refused_case {
        std::string name;
        object payload;
        std::string id;
        std::string code;
    };
    // Each payload should fail for one reason. The conflict case writes to the bot, a peer that
    // would otherwise accept the message, so the reused uuid(3) is what refuses it. The oversized
    // body is 300 * 1024 = 307200 bytes.
    const std::vector<refused_case> cases{
        {"non-contact", object{{"to", users["carol"].id}, {"body", "hi"}}, uuid(10), "MSG_NOT_CONTACT"},
        {"news channel", object{{"to", news_channel}, {"body", "hi"}}, uuid(11), "MSG_NOT_CONTACT"},
        {"oneself", object{{"to", users["alice"].id}, {"body", "hi"}}, uuid(12), "MSG_NOT_CONTACT"},
        {"id of another conversation", object{{"to", ai_bot}, {"body", "hi"}}, uuid(3), "MSG_ID_CONFLICT"},
        {"payment card", object{{"to", users["bob"].id}, {"body", R"({"content_type":"payment","body":"x"})"}},
         uuid(13), "FORBIDDEN_CONTENT_TYPE"},
        {"tombstone", object{{"to", users["bob"].id}, {"body", R"({"content_type":"deleted","body":""})"}},
         uuid(14), "FORBIDDEN_CONTENT_TYPE"},
        {"body too large", object{{"to", users["bob"].id}, {"body", std::string(300 * 1024, 'x')}}, uuid(15),
         "INVALID_INPUT"},
        {"body of the wrong type", object{{"to", users["bob"].id}, {"body", object{{"a", 1}}}}, uuid(16),
         "INVALID_INPUT"},
        {"path in to", object{{"to", "../../api/sync"}, {"body", "hi"}}, uuid(17), "INVALID_INPUT"},
        {"reply_to not an id", object{{"to", users["bob"].id}, {"body", "hi"}, {"reply_to", "<script>"}}, uuid(18),
         "INVALID_INPUT"},
    };
    // Waits for one error before sending the next frame, so an answer cannot be credited to the
    // wrong case.
    for (const auto &c : cases) {
        alice.send_frame("msg.send", c.payload, c.id);
        const auto error = alice.expect("sys.error");
        EXPECT_EQ(error.payload().at("code").as_string(), c.code) << c.name;
        // replyTo lets a client with several sends in flight tell which of them failed.
        EXPECT_EQ(error.payload().at("replyTo").as_string(), c.id) << c.name;
    }
    // Bob's sender field comes from Alice's socket: a forged from_id changes nothing.
    alice.send_frame("msg.send", object{{"to", users["bob"].id}, {"body", "x"}, {"from_id", users["carol"].id}},
                     uuid(19));
    // The extra from_id is ignored, not refused: the send still gets its ack.
    alice.expect("msg.ack");
    EXPECT_EQ(bob.expect("msg.relay").payload().at("from_id").as_string(), users["alice"].id);

    // The two are uuid(3) and uuid(19). A refused send that had been stored after all would raise
    // the count.
    const auto history = get_as("alice", "/api/messages/" + users["bob"].id).json();
    EXPECT_EQ(history.at("messages").as_array().size(), 2u);
    // The conflicting send must not have landed in the bot's conversation either.
    EXPECT_EQ(get_as("alice", "/api/messages/" + std::string(ai_bot)).json().at("messages").as_array().size(), 0u);
}

// Someone else's message and a deleted one are refused with the same MSG_NOT_FOUND, so the code
// does not say which of the two it was.
TEST_F(DirectMessages, EditsAndDeletesAreTheAuthorsAndReachBothSides) {
    send_to_bob(uuid(4), "first");
    bob.expect("msg.relay");
    bob.send_frame("msg.edit", object{{"message_id", uuid(4)}, {"body", "hijacked"}});
    EXPECT_EQ(bob.expect("sys.error").payload().at("code").as_string(), "MSG_NOT_FOUND");

    alice.send_frame("msg.edit", object{{"message_id", uuid(4)}, {"body", "second"}});
    EXPECT_EQ(bob.expect("msg.edit.relay").payload().at("body").as_string(), "second");
    // The author gets the relay as well, which keeps other sockets of the same user up to date and
    // serves as the confirmation of an edit.
    EXPECT_EQ(alice.expect("msg.edit.relay").payload().at("body").as_string(), "second");

    bob.send_frame("msg.delete", object{{"message_id", uuid(4)}});
    EXPECT_EQ(bob.expect("sys.error").payload().at("code").as_string(), "MSG_NOT_FOUND");
    alice.send_frame("msg.delete", object{{"message_id", uuid(4)}});
    EXPECT_EQ(bob.expect("msg.delete.relay").payload().at("message_id").as_string(), uuid(4));
    alice.expect("msg.delete.relay");

    const auto history = get_as("bob", "/api/messages/" + users["alice"].id).json();
    const auto &message = history.at("messages").as_array().at(0);
    // Deletion leaves the message in the history as an empty, flagged entry, so both sides can
    // still show where it was.
    EXPECT_TRUE(message.at("deleted").as_bool());
    EXPECT_EQ(message.at("body").as_string(), "");
    // Deletion is final: even the author cannot bring the text back with an edit.
    alice.send_frame("msg.edit", object{{"message_id", uuid(4)}, {"body", "back"}});
    EXPECT_EQ(alice.expect("sys.error").payload().at("code").as_string(), "MSG_NOT_FOUND");
}

// Only the recipient may report delivery or reading, and the receipt goes to the sender. Alice's
// attempt on her own message fails as if the message did not exist.
TEST_F(DirectMessages, ReceiptsAreTheRecipientsOnceEach) {
    send_to_bob(uuid(5), "hi");
    bob.expect("msg.relay");
    alice.send_frame("msg.read", object{{"message_id", uuid(5)}});
    EXPECT_EQ(alice.expect("sys.error").payload().at("code").as_string(), "MSG_NOT_FOUND");

    bob.send_frame("msg.delivery_ack", object{{"message_id", uuid(5)}});
    EXPECT_EQ(alice.expect("msg.delivered").payload().at("message_id").as_string(), uuid(5));
    // A repeated receipt is answered with an error to Bob, told apart by its text rather than its
    // code.
    bob.send_frame("msg.delivery_ack", object{{"message_id", uuid(5)}});
    EXPECT_EQ(bob.expect("sys.error").payload().at("message").as_string(), "already delivered");
    bob.send_frame("msg.read", object{{"message_id", uuid(5)}});
    alice.expect("msg.read");
    bob.send_frame("msg.read", object{{"message_id", uuid(5)}});
    EXPECT_EQ(bob.expect("sys.error").payload().at("message").as_string(), "already read");
}

// Messages m0 to m4 are read from Bob's side. The first page of two holds m4 and m3; the cursor is
// m3's time and id, so the second page holds m2, m1 and m0.
TEST_F(DirectMessages, HistoryPagesNewestFirstByTimeAndId) {
    // Sent faster than the clock ticks: each still gets a later time than the one before.
    for (int i = 0; i < 5; ++i)
        alice.send_frame("msg.send", object{{"to", users["bob"].id}, {"body", "m" + std::to_string(i)}}, uuid(100 + i));
    // All five acks must be in before the history is read, or the first page could miss the newest
    // messages.
    for (int i = 0; i < 5; ++i)
        alice.expect("msg.ack");
    const auto first = get_as("bob", "/api/messages/" + users["alice"].id + "?limit=2").json();
    const auto &page = first.at("messages").as_array();
    ASSERT_EQ(page.size(), 2u);
    const auto &last = page.at(1).as_object();
    EXPECT_EQ(page.at(0).at("body").as_string(), "m4");
    // The cursor is exclusive: m3 itself does not come back. Passing the id beside the time
    // settles the order where times are equal.
    const auto next = get_as("bob", "/api/messages/" + users["alice"].id + "?limit=500&before=" +
                                        std::to_string(last.at("created_at").as_int64()) +
                                        "&before_id=" + std::string(last.at("id").as_string()))
                          .json();
    EXPECT_EQ(next.at("messages").as_array().size(), 3u);
    EXPECT_EQ(next.at("messages").as_array().at(2).at("body").as_string(), "m0");
    EXPECT_EQ(next.at("messages").as_array().at(0).at("body").as_string(), "m2");

    // uuid(101) is m1 and uuid(999) was never sent. Unknown ids are left out of the answer without
    // an error.
    const auto by_ids = get_as("bob", "/api/messages/" + users["alice"].id + "?ids=" + uuid(101) + "," + uuid(999)).json();
    EXPECT_EQ(by_ids.at("messages").as_array().size(), 1u);
    // Carol reads nothing of Alice and Bob, whatever she names.
    EXPECT_EQ(get_as("carol", "/api/messages/" + users["alice"].id + "?ids=" + uuid(101)).json().at("messages").as_array().size(), 0u);

    // The two halves of the cursor are valid only together, so either one alone is refused. 1e400
    // is beyond the range of a double and must be refused, not read as infinity.
    for (const auto *bad : {"?before=1", "?before_id=" "0f8fad5b-d9cb-469f-a165-000000000001", "?ids=..%2F..",
                            "?limit=abc", "?before=1e400&before_id=0f8fad5b-d9cb-469f-a165-000000000001"})
        EXPECT_EQ(get_as("bob", "/api/messages/" + users["alice"].id + bad).status, 400u) << bad;
    EXPECT_EQ(get_as("bob", "/api/messages/not-an-id").status, 400u);
    // Sent without an Authorization header, hence 401 and not the 400 of a malformed request.
    EXPECT_EQ(service.get("/api/messages/" + users["alice"].id).status, 401u);
}

// Bob's events are created, created, edited, read, numbered 1 to 4. Alice's waits matter: the edit
// must be finished before Bob's read goes out on the other socket, or events 3 and 4 could change
// places.
TEST_F(DirectMessages, SyncReplaysEveryEventAfterTheCursorWithTheMessagesState) {
    send_to_bob(uuid(6), "a");
    send_to_bob(uuid(7), "b");
    alice.send_frame("msg.edit", object{{"message_id", uuid(6)}, {"body", "a2"}});
    alice.expect("msg.edit.relay");
    // No delivery receipt came before this, so a message may be read without having been reported
    // as delivered.
    bob.send_frame("msg.read", object{{"message_id", uuid(7)}});
    alice.expect("msg.read");

    const auto all = get_as("bob", "/api/sync?after=0").json();
    const auto &events = all.at("events").as_array();
    ASSERT_EQ(events.size(), 4u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].at("seq").as_int64(), static_cast<std::int64_t>(i + 1));
        names.emplace_back(events[i].at("event").as_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"message_created", "message_created", "message_edited", "message_read"}));
    // The messages object is keyed by id and holds the present state, so even the event for the
    // creation of uuid(6) leads to the edited text.
    EXPECT_EQ(all.at("messages").at(uuid(6)).at("body").as_string(), "a2");
    EXPECT_TRUE(all.at("messages").at(uuid(7)).at("read").as_bool());

    // A fractional cursor is accepted: 3 is the first seq above 2.9, and the limit cuts off event
    // 4.
    const auto tail = get_as("bob", "/api/sync?after=2.9&limit=1").json();
    ASSERT_EQ(tail.at("events").as_array().size(), 1u);
    EXPECT_EQ(tail.at("events").as_array()[0].at("seq").as_int64(), 3);
    // A negative cursor acts like 0 and returns everything, while text that is no number is
    // refused.
    EXPECT_EQ(get_as("bob", "/api/sync?after=-5").json().at("events").as_array().size(), 4u);
    EXPECT_EQ(get_as("bob", "/api/sync?after=x").status, 400u);
    EXPECT_EQ(get_as("carol", "/api/sync?after=0").json().at("events").as_array().size(), 0u);
}

TEST_F(DirectMessages, EitherSideMayPinAMessageOfTheirChatAndOnlyOfIt) {
    // Orders the two ids so that both sides arrive at the same chat name whoever builds it. minmax
    // returns references to the strings inside the users map, so no copies are made.
    const auto &[low, high] = std::minmax(users["alice"].id, users["bob"].id);
    const auto context = "dm:" + low + ":" + high;
    send_to_bob(uuid(8), R"({"content_type":"text","body":"<img src=x onerror=alert(1)>"})");
    bob.expect("msg.relay");
    // Alice wrote this one too, but in another chat, so the refusal below cannot come from her not
    // being its author.
    alice.send_frame("msg.send", object{{"to", ai_bot}, {"body", "to the bot"}}, uuid(9));
    alice.expect("msg.ack");
    // Created and deleted before any pin, to supply a message whose entry exists but may not be
    // pinned.
    send_to_bob(uuid(10), "gone");
    bob.expect("msg.relay");
    alice.send_frame("msg.delete", object{{"message_id", uuid(10)}});
    alice.expect("msg.delete.relay");
    bob.expect("msg.delete.relay");

    // Returns the raw reply, because the same call serves the pin that succeeds and those that
    // must fail.
    const auto pin_as = [&](const std::string &name, const std::string &message_id) {
        const object body{{"context_type", "dm"}, {"context_id", context}, {"message_id", message_id}};
        return service.send(http::verb::put, "/api/pinned-messages", boost::json::serialize(body),
                            {{"Authorization", "Bearer " + users[name].token}, {"Content-Type", "application/json"}});
    };
    const auto pinned = pin_as("bob", uuid(8));
    ASSERT_EQ(pinned.status, 200u) << pinned.body;
    const auto pin = pinned.json().at("pin");
    // The pin keeps the author and the person who pinned apart: here Bob pins what Alice wrote.
    EXPECT_EQ(pin.at("from_id").as_string(), users["alice"].id);
    EXPECT_EQ(pin.at("author_username").as_string(), "alice");
    EXPECT_EQ(pin.at("pinned_by").as_string(), users["bob"].id);
    EXPECT_EQ(pin.at("body_preview").as_string(), R"({"content_type":"text","body":"<img src=x onerror=alert(1)>"})");
    // Both sides hear of it, so an open chat reloads its list.
    EXPECT_EQ(alice.expect("dm.msgpin.relay").payload().at("context_id").as_string(), context);
    EXPECT_EQ(bob.expect("dm.msgpin.relay").payload().at("context_id").as_string(), context);

    const auto listed = get_as("alice", "/api/pinned-messages?context_type=dm&context_id=" + context).json().at("pins");
    ASSERT_EQ(listed.as_array().size(), 1u);
    // Listing returns the very object that the pin request answered with, so a client can use
    // either.
    EXPECT_EQ(listed.as_array()[0], pin);

    // All four get 404, so a caller cannot learn from the status whether a message exists.
    const struct {
        const char *why;
        std::string user, message_id;
        unsigned status;
    } refusals[] = {
        {"a message of another chat of the caller", "alice", uuid(9), 404},
        {"a deleted message", "bob", uuid(10), 404},
        {"an id nobody sent", "bob", uuid(11), 404},
        {"a caller outside the chat", "carol", uuid(8), 404},
    };
    for (const auto &refusal : refusals)
        EXPECT_EQ(pin_as(refusal.user, refusal.message_id).status, refusal.status) << refusal.why;
    EXPECT_EQ(get_as("carol", "/api/pinned-messages?context_type=dm&context_id=" + context).status, 404u);
    // Still the one pin from above: the refused attempts added nothing and removed nothing.
    EXPECT_EQ(get_as("bob", "/api/pinned-messages?context_type=dm&context_id=" + context).json().at("pins").as_array().size(), 1u);
}

} // namespace
} // namespace zev::server::testing
