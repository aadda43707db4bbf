/*
 * Drives a running service over real WebSocket connections and checks what it does with incoming
 * frames: which it drops, holds, answers or passes on, and which close code ends a socket. A test
 * seeds users, connects a ws_client, in most cases logs in, then sends frames and reads the
 * answers in order. Server behaviour is changed through the /__test control endpoints or by
 * writing to service.app().realtime, and those direct writes come before the first client
 * connects. Server-side results are read back from the received log or from the realtime
 * functions.
 */
#include "realtime/hub.h"
#include "realtime/realtime_state.h"
#include "realtime/ws_session.h"
#include "support/service_fixture.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;

class RealtimeFrames : public service_test {};

TEST_F(RealtimeFrames, DropsBadFramesAndStaysUp) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    // Four frames with one fault each: text that is not JSON, version 2, an id that is too short,
    // and an array as payload. Each must add one to the dropped count and leave the socket open.
    client.send_raw("not json");
    client.send_raw(
        R"({"v":2,"type":"sys.ping","id":"0f8fad5b-d9cb-469f-a165-70867728950e","ts":1,"payload":{}})");
    client.send_raw(R"({"v":1,"type":"sys.ping","id":"short","ts":1,"payload":{}})");
    client.send_raw(
        R"({"v":1,"type":"sys.ping","id":"0f8fad5b-d9cb-469f-a165-70867728950e","ts":1,"payload":[]})");
    // The good ping goes last, so its pong shows both that the connection survived and that the
    // service is past the four bad frames before the count is read.
    client.send_frame("sys.ping", {{"nonce", "still-here"}});
    EXPECT_EQ(client.expect("sys.pong").payload().at("nonce").as_string(), "still-here");

    const auto log = service.get("/__test/ws/received?user_id=" + alice.id).json();
    EXPECT_EQ(log.at("dropped").to_number<std::uint64_t>(), 4u);
}

TEST_F(RealtimeFrames, ClosesOnBinaryMessages) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    // The second argument makes this a binary message. 1003 is the WebSocket code for data of a
    // kind the endpoint does not accept, so unlike a malformed text frame this ends the
    // connection.
    client.send_raw("\x01\x02", true);
    EXPECT_EQ(client.expect_close(), 1003);
}

TEST_F(RealtimeFrames, HoldsFramesSentBeforeLoginUntilAuthOk) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    // The login is done by hand, because login() leaves no gap between challenge and answer in
    // which to send contacts.list.
    client.expect("auth.challenge");
    client.send_frame("contacts.list", {});
    client.send_frame("auth.response", object{{"user_id", alice.id}, {"access_token", alice.token}});
    // auth.ok first, then the answer to the held request.
    EXPECT_EQ(client.next()->type(), "auth.ok");
    // next() takes whatever frame comes next, so this pair of checks pins the order and not just
    // the arrival of both answers.
    EXPECT_EQ(client.next()->type(), "contacts.list");

    const auto log = service.get("/__test/ws/received?user_id=" + alice.id).json();
    // The log follows arrival, not handling: contacts.list stands before the login that released
    // it. The size is asserted first because the two index accesses below rely on it.
    const auto &frames = log.at("frames").as_array();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].at("type").as_string(), "contacts.list");
    EXPECT_EQ(frames[1].at("payload").at("access_token").as_string(), "[redacted]");
}

TEST_F(RealtimeFrames, ClosesAClientThatFloodsBeforeLogin) {
    ws_client client(service.port());
    client.expect("auth.challenge");
    // 33 early frames must be too many. The test does not pin the exact limit, only that holding
    // frames before login has one and that passing it closes with 1008, the policy violation code.
    for (int i = 0; i < 33; ++i)
        client.send_frame("presence.update", {{"status", "online"}});
    EXPECT_EQ(client.expect_close(), 1008);
}

TEST_F(RealtimeFrames, TellsContactsOfPresenceAndOfTheLastSocketClosing) {
    const auto alice = service.seed_user("alice");
    const auto bob = service.seed_user("bob");
    // Hooks are set before any socket opens, as the feature areas set them at start-up.
    service.app().realtime->hooks.contact_ids = [&](app_context &, const std::string &user) {
        // Makes the two users each other's contacts: Alice's list holds Bob, and Bob's holds
        // Alice. Presence frames are passed on along these lists.
        return std::vector<std::string>{user == alice.id ? bob.id : alice.id};
    };
    ws_client bob_client(service.port());
    bob_client.login(bob.id, bob.token);
    {
        // The inner block sets the lifetime of Alice's only socket. Its end destroys alice_client
        // and bob_second, while bob_client stays open outside.
        ws_client alice_client(service.port());
        alice_client.login(alice.id, alice.token);
        alice_client.send_frame("presence.update", {{"status", "typing"}});
        // The first presence frame that Bob reads must already be the typing one. A frame
        // announcing Alice's bare login would be read here instead and fail the status check.
        const auto typing = bob_client.expect("presence.update");
        EXPECT_EQ(typing.payload().at("user_id").as_string(), alice.id);
        EXPECT_EQ(typing.payload().at("status").as_string(), "typing");

        // A late login learns who is around from a snapshot after auth.ok.
        ws_client bob_second(service.port());
        bob_second.login(bob.id, bob.token);
        EXPECT_EQ(bob_second.expect("presence.update").payload().at("status").as_string(), "typing");

        // An unknown status is answered to its sender alone. Had it been passed on, bob_client
        // would read "asleep" below where it expects "offline".
        alice_client.send_frame("presence.update", {{"status", "asleep"}});
        EXPECT_EQ(alice_client.expect("sys.error").payload().at("code").as_string(), "INVALID_INPUT");
    }
    EXPECT_EQ(bob_client.expect("presence.update").payload().at("status").as_string(), "offline");
    // Waiting for the offline frame first means the service has noticed the close before
    // last_seen_of is asked. Bob lost bob_second too, but one remaining socket is enough to keep
    // him without a last-seen time.
    EXPECT_TRUE(realtime::last_seen_of(service.app(), alice.id).has_value());
    EXPECT_FALSE(realtime::last_seen_of(service.app(), bob.id).has_value()); // still connected
}

TEST_F(RealtimeFrames, TestControlsInjectCloseAndWithholdPongs) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    client.login(alice.id, alice.token);

    service.control("/__test/ws/inject", object{{"user_id", alice.id},
                                                {"frame", object{{"type", "board.relay"},
                                                                 {"payload", object{{"board_id", "b"}}}}}});
    const auto injected = client.expect("board.relay");
    EXPECT_EQ(injected.payload().at("board_id").as_string(), "b");
    // The injected frame named just a type and a payload, so the version was filled in by the
    // service. The "raw" form used below carries no type or version at all and arrives as given.
    EXPECT_EQ(injected.frame.at("v").as_int64(), 1);

    service.control("/__test/ws/pong", object{{"user_id", alice.id}, {"mode", "withhold"}});
    client.send_frame("sys.ping", {{"nonce", "lost"}});
    service.control("/__test/ws/inject", object{{"user_id", alice.id}, {"raw", R"({"marker":true})"}});
    // The marker overtakes a pong that never comes.
    EXPECT_TRUE(client.next()->frame.contains("marker"));

    service.control("/__test/ws/sys-error", object{{"user_id", alice.id}, {"code", "AUTH_REQUIRED"}});
    EXPECT_EQ(client.expect("sys.error").payload().at("code").as_string(), "AUTH_REQUIRED");

    service.control("/__test/ws/close", object{{"user_id", alice.id}, {"code", 4000}, {"reason", "busy"}});
    EXPECT_EQ(client.expect_close(), 4000);
}

TEST_F(RealtimeFrames, LimitsFloodsWithRateLimitThenClose4000) {
    const auto alice = service.seed_user("alice");
    // Switches the rate limits on for this test; the other tests here do not ask for them.
    service.control("/__test/config", object{{"rate_limits", true}});
    // No refill while flooding: on a loaded machine the service may pause between frames long
    // enough to earn new allowance, and the flood would never count as one.
    service.app().realtime->frames_per_second = 0;
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    // The burst allowance takes 120 frames at once; far more than that in a row is a flood.
    for (int i = 0; i < 300; ++i)
        client.send_frame("sys.ping", {{"nonce", std::to_string(i)}});
    // With about 120 of the 300 pings allowed and no refill, some 180 go over the limit. The pongs
    // for the allowed ones are queued ahead of this error, so expect() has to read past them.
    EXPECT_EQ(client.expect("sys.error").payload().at("code").as_string(), "RATE_LIMIT");
    EXPECT_EQ(client.expect_close(), 4000);
}

TEST_F(RealtimeFrames, ClosesASilentSocketWith1001) {
    // Shortened before the socket opens, so that the test need not wait out the normal limit. The
    // client sends nothing after its login, and that silence is what brings the close.
    service.app().realtime->idle_limit = std::chrono::milliseconds(300);
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    EXPECT_EQ(client.expect_close(), 1001);
}

TEST_F(RealtimeFrames, RefusesUpgradesWhileTold) {
    // The refusal lasts 60 seconds, far longer than the next line needs, so it cannot run out
    // before the connection attempt. The handshake happens in the ws_client constructor, which is
    // why the constructor throws.
    service.control("/__test/ws/refuse", object{{"ms", 60'000}});
    EXPECT_THROW(ws_client{service.port()}, beast::system_error);
}

TEST_F(RealtimeFrames, NumbersEventsPerUserAcrossPublishes) {
    const auto alice = service.seed_user("alice");
    const auto bob = service.seed_user("bob");
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    auto &app = service.app();
    std::vector<std::int64_t> alice_seqs, bob_seqs;
    // publish_numbered takes the user's next number, sends the event with it and returns it, while
    // next_seq takes a number without sending. Alice therefore gets 1, 2 and 3, and Bob's draw in
    // between starts his own count at 1. Her socket sees 1 and then 3, so a gap is normal for a
    // client.
    alice_seqs.push_back(realtime::publish_numbered(app, alice.id, "msg.delivered", {{"message_id", "m1"}}));
    bob_seqs.push_back(realtime::next_seq(app, bob.id));
    alice_seqs.push_back(realtime::next_seq(app, alice.id)); // e.g. an event only the sync feed carries
    alice_seqs.push_back(realtime::publish_numbered(app, alice.id, "msg.read", {{"message_id", "m1"}}));
    EXPECT_EQ(alice_seqs, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(bob_seqs, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(client.expect("msg.delivered").payload().at("seq").as_int64(), 1);
    EXPECT_EQ(client.expect("msg.read").payload().at("seq").as_int64(), 3);
}

TEST_F(RealtimeFrames, HandsOtherFrameTypesToTheirFeatureHandlers) {
    const auto alice = service.seed_user("alice");
    // The handler runs inside the service while the test body runs on its own thread, so both take
    // this mutex to touch the list.
    std::mutex seen_mutex;
    std::vector<std::string> seen;
    service.app().realtime->hooks.handlers["msg.send"] = [&](realtime::frame_context &ctx,
                                                             const object &payload) {
        {
            std::lock_guard lock(seen_mutex);
            seen.push_back(ctx.user_id + ":" + std::string(payload.at("to").as_string()));
        }
        // The lock is released before sending, so it covers just the list. Echoing frame_id lets
        // the test check that the handler received the id the client chose.
        ctx.origin->send_frame("msg.ack", {{"message_id", ctx.frame_id}});
    };
    ws_client client(service.port());
    client.login(alice.id, alice.token);
    // No handler is registered for this type. The ack for the next frame shows that the socket
    // outlived it, and the single entry in the list shows that it did not reach the msg.send
    // handler.
    client.send_frame("no.such.frame", {});
    client.send_frame("msg.send", {{"to", "bob"}}, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(client.expect("msg.ack").payload().at("message_id").as_string(),
              "0f8fad5b-d9cb-469f-a165-70867728950e");
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(seen, std::vector<std::string>{alice.id + ":bob"});
}

} // namespace
} // namespace zev::server::testing
