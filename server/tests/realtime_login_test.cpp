/*
 * Checks the socket handshake up to the point where a client is logged in or turned away. The
 * service opens with auth.challenge carrying a nonce, and the client answers with auth.response:
 * user id, access token and, optionally, a public key with a signature over the nonce. The reply
 * is auth.ok, or sys.error with a code. Origin and client version are judged earlier, on
 * connecting. Refused logins and outdated versions are parameter tables, each run through one test
 * body.
 */
#include "realtime/frames.h"
#include "support/service_fixture.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace zev::server::testing {
namespace {

using boost::json::object;

class RealtimeLogin : public service_test {};

TEST_F(RealtimeLogin, ChallengesAtOnceAndLogsInWithTheToken) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    const auto ok = client.login(alice.id, alice.token);
    // Both lists are always present: a client replaces its stored contacts with them.
    EXPECT_TRUE(ok.payload().at("contacts").is_array());
    EXPECT_TRUE(ok.payload().at("incoming_contact_requests").is_array());
    // The nonce travels as base64, and login() keeps it in last_nonce. The dereference relies on
    // the decoding having worked.
    EXPECT_EQ(realtime::base64_decode(client.last_nonce)->size(), 32u);

    client.send_frame("sys.ping", {{"nonce", "n-1"}});
    EXPECT_EQ(client.expect("sys.pong").payload().at("nonce").as_string(), "n-1");
}

// One way for a login to fail, with the error code it must produce.
struct RefusedLogin {
    const char *name;
    // A function and not a ready payload, because the table is built when the tests are
    // registered, before a service has seeded the user whose id and token go into it.
    std::function<object(const seeded_user &)> answer;
    const char *code;
};

// GoogleTest finds this overload through the namespace of its argument. Without it, a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const RefusedLogin &c, std::ostream *os) {
    *os << c.name;
}

class RealtimeRefusedLogin : public RealtimeLogin, public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(RealtimeRefusedLogin, AnswersTheCodeAndCloses1008) {
    const auto alice = service.seed_user("alice");
    service.seed_user("bob");
    ws_client client(service.port());
    client.expect("auth.challenge");
    client.send_frame("auth.response", GetParam().answer(alice));
    // The error frame has to come before the close, as it carries the precise code; the close
    // itself has the same number and reason in all these cases.
    const auto error = client.expect("sys.error");
    EXPECT_EQ(error.payload().at("code").as_string(), GetParam().code);
    EXPECT_EQ(client.expect_close(), 1008);
    EXPECT_EQ(client.close_reason(), "auth_failed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealtimeRefusedLogin,
    ::testing::Values(
        RefusedLogin{"NoToken",
                     [](const auto &u) {
                         return object{{"user_id", u.id}};
                     },
                     "AUTH_TOKEN_REQUIRED"},
        RefusedLogin{"EmptyToken",
                     [](const auto &u) {
                         return object{{"user_id", u.id}, {"access_token", ""}};
                     },
                     "AUTH_TOKEN_REQUIRED"},
        RefusedLogin{"ForgedToken",
                     [](const auto &u) {
                         // One extra character on a genuine token. It is present but wrong, so the
                         // code differs from that of a login without a token.
                         return object{{"user_id", u.id}, {"access_token", u.token + "x"}};
                     },
                     "AUTH_INVALID_TOKEN"},
        RefusedLogin{
            "SomeoneElsesId",
            [](const auto &u) {
                // The token is genuine but was issued to another user, so the id claimed in the
                // payload must be checked against it. The code is the same as for a forged token.
                return object{{"user_id", "00000000-0000-4000-8000-000000000002"}, {"access_token", u.token}};
            },
            "AUTH_INVALID_TOKEN"},
        RefusedLogin{"SignatureOfGarbage",
                     [](const auto &u) {
                         // The id and token alone would be enough to log in. Once a key and
                         // signature are sent they must hold as well, and four base64 characters
                         // are three bytes, where Ed25519 needs 32 for the key and 64 for the
                         // signature.
                         return object{{"user_id", u.id},
                                       {"access_token", u.token},
                                       {"public_key_ed", "AAAA"},
                                       {"signature", "AAAA"}};
                     },
                     "AUTH_INVALID_TOKEN"}),
    [](const auto &info) { return std::string(info.param.name); });

// Signs the socket's challenge the way a device with identity keys does.
object signed_answer(const seeded_user &user, const std::string &nonce, const unsigned char *pk,
                     const unsigned char *sk) {
    // The signature covers the decoded nonce bytes, not the base64 text. The nonce must be valid
    // base64, since the result is dereferenced unchecked.
    const auto bytes = *realtime::base64_decode(nonce);
    unsigned char signature[crypto_sign_BYTES];
    // The length output can be null because a detached signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(), sk);
    // pk is a plain pointer here, so its length has to come from the constant; sizeof would give
    // the size of the pointer.
    return object{{"user_id", user.id},
                  {"access_token", user.token},
                  {"public_key_ed", realtime::base64_encode(pk, crypto_sign_PUBLICKEYBYTES)},
                  {"public_key_x", "AAAA"},
                  {"signature", realtime::base64_encode(signature, sizeof signature)}};
}

TEST_F(RealtimeLogin, ChecksTheSignatureOfTheChallenge) {
    const auto alice = service.seed_user("alice");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    // A fresh key pair that the service has not been told about. With no key registered for Alice,
    // a correct signature by this one is accepted.
    crypto_sign_keypair(pk, sk);

    ws_client good(service.port());
    // Copied into a string because as_string() refers into the frame that expect() returns, which
    // is gone at the end of the statement. The nonce is also needed again for the second socket.
    const auto nonce = std::string(good.expect("auth.challenge").payload().at("nonce").as_string());
    good.send_frame("auth.response", signed_answer(alice, nonce, pk, sk));
    good.expect("auth.ok");

    // A signature over another challenge proves nothing.
    ws_client replayed(service.port());
    replayed.expect("auth.challenge");
    // Account, token and key pair are the ones just accepted, so the nonce of the other socket is
    // the one thing that can cause the refusal.
    replayed.send_frame("auth.response", signed_answer(alice, nonce, pk, sk));
    EXPECT_EQ(replayed.expect("sys.error").payload().at("code").as_string(), "AUTH_INVALID_TOKEN");
}

TEST_F(RealtimeLogin, AcceptsOnlyTheRegisteredKeyOnceOneIsKnown) {
    const auto alice = service.seed_user("alice");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    unsigned char other_pk[crypto_sign_PUBLICKEYBYTES], other_sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    crypto_sign_keypair(other_pk, other_sk);
    // Registers the key before either socket connects. sizeof works for pk here because it is a
    // real array in this scope.
    service.control(
        "/__test/users/" + alice.id + "/keys",
        object{{"public_key_ed", realtime::base64_encode(pk, sizeof pk)}, {"public_key_x", "AAAA"}});

    ws_client stranger(service.port());
    const auto nonce = std::string(stranger.expect("auth.challenge").payload().at("nonce").as_string());
    // The token is valid and the signature is correct for this socket's own nonce. Just the key
    // differs from the registered one, and that must be enough to refuse.
    stranger.send_frame("auth.response", signed_answer(alice, nonce, other_pk, other_sk));
    EXPECT_EQ(stranger.expect("sys.error").payload().at("code").as_string(), "AUTH_INVALID_TOKEN");

    // The owner needs a new socket with its own nonce. This login also shows that the refused
    // attempt neither replaced the registered key nor locked the account.
    ws_client owner(service.port());
    const auto own_nonce = std::string(owner.expect("auth.challenge").payload().at("nonce").as_string());
    owner.send_frame("auth.response", signed_answer(alice, own_nonce, pk, sk));
    owner.expect("auth.ok");
}

TEST_F(RealtimeLogin, RefusesAnExpiredChallenge) {
    const auto alice = service.seed_user("alice");
    ws_client client(service.port());
    client.expect("auth.challenge");
    // Moves the service clock 61 seconds ahead instead of waiting. It must happen after the
    // challenge has arrived, so that the challenge is what ages; id and token are valid, which
    // leaves its age as the reason for the refusal.
    service.control("/__test/clock", object{{"offset_ms", 61'000}});
    client.send_frame("auth.response", object{{"user_id", alice.id}, {"access_token", alice.token}});
    EXPECT_EQ(client.expect("sys.error").payload().at("code").as_string(), "AUTH_CHALLENGE_EXPIRED");
}

// A connection target, whose cv parameter states the client version, and the code expected for it.
struct VersionCase {
    const char *target;
    const char *code;
};

void PrintTo(const VersionCase &c, std::ostream *os) {
    *os << c.target;
}

class RealtimeVersionGate : public RealtimeLogin, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RealtimeVersionGate, BlocksOldClientsWith4000) {
    // Set before connecting, because the version is judged from the target of the upgrade request.
    service.control("/__test/config", object{{"min_client_version", "4.3.0"}});
    ws_client client(service.port(), GetParam().target);
    // The client has sent no frame yet. The upgrade succeeds and the refusal follows as a frame,
    // which matters for browsers: their scripts cannot read the body of a failed upgrade, and so
    // would miss min_version and update_url.
    const auto error = client.expect("sys.error");
    EXPECT_EQ(error.payload().at("code").as_string(), GetParam().code);
    EXPECT_EQ(error.payload().at("min_version").as_string(), "4.3.0");
    EXPECT_TRUE(error.payload().at("update_url").is_string());
    EXPECT_EQ(client.expect_close(), 4000);
}

// A missing, an unreadable and a lower version each have their own code. 4.2.18 is too low for
// 4.3.0 because the second part, 2 against 3, decides before 18 is looked at. A missing version is
// refused here, whereas plain HTTP requests without the version header pass the gate.
INSTANTIATE_TEST_SUITE_P(Cases, RealtimeVersionGate,
                         ::testing::Values(VersionCase{"/ws", "CLIENT_VERSION_REQUIRED"},
                                           VersionCase{"/ws?cv=banana", "CLIENT_VERSION_INVALID"},
                                           VersionCase{"/ws?cv=4.2.18", "CLIENT_VERSION_TOO_LOW"}));

TEST_F(RealtimeLogin, LetsCurrentClientsThroughTheVersionGate) {
    const auto alice = service.seed_user("alice");
    service.control("/__test/config", object{{"min_client_version", "4.2.0"}});
    ws_client client(service.port());
    client.login(alice.id, alice.token);
}

TEST_F(RealtimeLogin, RefusesForeignOrigins) {
    // A foreign origin fails the upgrade itself, so the constructor throws; there is no error
    // frame as with the version gate.
    EXPECT_THROW(ws_client(service.port(), "/ws?cv=4.2.18", "https://evil.example"), beast::system_error);
    ws_client desktop(service.port(), "/ws?cv=4.2.18", "zev://desktop.localhost");
    desktop.expect("auth.challenge");
    // What the desktop host's web view actually sends from its custom scheme.
    ws_client host_view(service.port(), "/ws?cv=4.2.18", "null");
    host_view.expect("auth.challenge");
}

} // namespace
} // namespace zev::server::testing
