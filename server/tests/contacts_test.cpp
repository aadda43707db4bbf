// Contacts over the real socket: request, accept, lists on login, removal, and what a caller
// may not do (request unknown or system users, accept what nobody asked, act for someone else).
#include "support/service_fixture.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;

// An id that is not among anna's contacts; the removal test expects 404 for it.
constexpr const char *news_channel = "00000000-0000-4000-8000-000000000001";

class Contacts : public service_test {};

// Keeps order and duplicates, so comparing the result with a list of one id also proves that
// nobody is listed twice.
std::vector<std::string> ids_of(const boost::json::array &contacts) {
    std::vector<std::string> out;
    for (const auto &contact : contacts)
        out.emplace_back(contact.at("user_id").as_string());
    return out;
}

TEST_F(Contacts, RequestAndAcceptMakeMutualContactsThatLaterLoginsList) {
    const auto anna = service.seed_user("anna");
    const auto boris = service.seed_user("boris");
    ws_client anna_ws(service.port());
    // A new user's login answer holds both lists as empty arrays, so clients can read them without
    // checking for the keys.
    const auto anna_ok = anna_ws.login(anna.id, anna.token);
    EXPECT_TRUE(anna_ok.payload().at("contacts").as_array().empty());
    EXPECT_TRUE(anna_ok.payload().at("incoming_contact_requests").as_array().empty());
    ws_client boris_ws(service.port());
    boris_ws.login(boris.id, boris.token);
    // Both declare themselves online while still strangers. The presence frames expected after the
    // acceptance depend on these two.
    anna_ws.send_frame("presence.update", {{"status", "online"}});
    boris_ws.send_frame("presence.update", {{"status", "online"}});

    // The account is named "boris": the surrounding spaces and the capital letter must not matter
    // to the lookup.
    anna_ws.send_frame("contacts.request", {{"username", "  Boris "}});
    anna_ws.expect("contacts.request_ok");
    const auto notify = boris_ws.expect("contacts.request_notify");
    EXPECT_EQ(notify.payload(), (object{{"from_id", anna.id}, {"username", "anna"}}));

    // A second socket of boris learns of the request from its login.
    ws_client boris_second(service.port());
    // The request has to be stored and not only pushed, since this socket was not connected when
    // it was made. The entry has the same shape as the live notification.
    const auto pending = boris_second.login(boris.id, boris.token).payload().at("incoming_contact_requests");
    EXPECT_EQ(pending, (array{object{{"from_id", anna.id}, {"username", "anna"}}}));

    // The accepting side names the person who asked; who accepts follows from the logged-in
    // socket.
    boris_ws.send_frame("contacts.accept", {{"from_id", anna.id}});
    boris_ws.expect("contacts.accept_ok");
    // Each side receives the other as the contact: boris gets anna here, and anna gets boris
    // below.
    const auto for_boris = boris_ws.expect("contacts.accepted").payload().at("contact").as_object();
    EXPECT_EQ(for_boris.at("user_id").as_string(), anna.id);
    EXPECT_EQ(for_boris.at("username").as_string(), "anna");
    // Only the presence of these keys is checked; their values may be anything, null included.
    for (const auto *key : {"public_key_x", "last_seen", "avatar", "avatar_url", "created_at"})
        EXPECT_TRUE(for_boris.contains(key)) << key;
    EXPECT_EQ(anna_ws.expect("contacts.accepted").payload().at("contact").at("user_id").as_string(), boris.id);
    // Both were around before they became contacts: each now learns of the other.
    EXPECT_EQ(anna_ws.expect("presence.update").payload(), (object{{"user_id", boris.id}, {"status", "online"}}));
    EXPECT_EQ(boris_ws.expect("presence.update").payload(), (object{{"user_id", anna.id}, {"status", "online"}}));

    anna_ws.send_frame("contacts.list", {});
    const auto list = anna_ws.expect("contacts.list");
    EXPECT_EQ(ids_of(list.payload().at("contacts").as_array()), (std::vector<std::string>{boris.id}));
    EXPECT_TRUE(list.payload().at("incoming_contact_requests").as_array().empty());

    // Presence now reaches the new contact.
    anna_ws.send_frame("presence.update", {{"status", "typing"}});
    const auto presence = boris_ws.expect("presence.update");
    EXPECT_EQ(presence.payload(), (object{{"user_id", anna.id}, {"status", "typing"}}));

    // A request to someone who already is a contact only confirms.
    anna_ws.send_frame("contacts.request", {{"username", "boris"}});
    anna_ws.expect("contacts.request_ok");
    // The confirmation looks the same as for a real request, so boris's list is what shows that no
    // new request was stored.
    boris_ws.send_frame("contacts.list", {});
    EXPECT_TRUE(boris_ws.expect("contacts.list").payload().at("incoming_contact_requests").as_array().empty());
}

TEST_F(Contacts, RefusesWhatTheCallerMayNotDoAndStaysUp) {
    const auto anna = service.seed_user("anna");
    const auto boris = service.seed_user("boris");
    ws_client anna_ws(service.port());
    anna_ws.login(anna.id, anna.token);
    // Sends one bad frame and returns the error code. The frame's own id must come back as
    // replyTo, which lets a client match an error to its request. Since the cases share one
    // socket, each also shows that the refusal before it did not close the connection.
    const auto error_code = [&](const std::string &type, const object &payload) {
        const auto id = "0f0e0d0c-0b0a-4908-8706-050403020100";
        anna_ws.send_frame(type, payload, id);
        const auto error = anna_ws.expect("sys.error");
        EXPECT_EQ(error.payload().at("replyTo").as_string(), id);
        return std::string(error.payload().at("code").as_string());
    };
    struct refused_case {
        std::string type;
        object payload;
        std::string code;
    };
    // A system user gets the same answer as an unknown name. Naming oneself, a number or nothing
    // is invalid input, while SQL text is merely a name nobody has. For from_id the JSON type
    // decides: an object is invalid, but a string of the wrong shape is just not found.
    const std::vector<refused_case> cases{
        {"contacts.request", {{"username", "nobody"}}, "USER_NOT_FOUND"},
        {"contacts.request", {{"username", "tavrick_ai"}}, "USER_NOT_FOUND"},
        {"contacts.request", {{"username", "anna"}}, "INVALID_INPUT"},
        {"contacts.request", {{"username", 42}}, "INVALID_INPUT"},
        {"contacts.request", {{"username", "'; DROP TABLE contacts; --"}}, "USER_NOT_FOUND"},
        {"contacts.request", {}, "INVALID_INPUT"},
        // Nobody asked anna: accepting is refused, and accepting for someone else is impossible.
        {"contacts.accept", {{"from_id", boris.id}}, "NOT_FOUND"},
        {"contacts.accept", {{"from_id", object{{"$gt", ""}}}}, "INVALID_INPUT"},
        {"contacts.accept", {{"from_id", "../" + boris.id}}, "NOT_FOUND"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(error_code(c.type, c.payload), c.code) << c.type << " " << boost::json::serialize(c.payload);

    // boris asked anna; boris cannot accept his own request on anna's behalf.
    ws_client boris_ws(service.port());
    boris_ws.login(boris.id, boris.token);
    boris_ws.send_frame("contacts.request", {{"username", "anna"}});
    boris_ws.expect("contacts.request_ok");
    // The stored request runs from boris to anna. Accepting with anna as from_id looks for one
    // from anna to boris, and there is none.
    boris_ws.send_frame("contacts.accept", {{"from_id", anna.id}});
    EXPECT_EQ(boris_ws.expect("sys.error").payload().at("code").as_string(), "NOT_FOUND");
    // Read from anna's side, to show that the refused attempt did not create the contact after
    // all.
    anna_ws.send_frame("contacts.list", {});
    EXPECT_TRUE(anna_ws.expect("contacts.list").payload().at("contacts").as_array().empty());
}

TEST_F(Contacts, RemovalDropsBothSidesAndSendsFreshLists) {
    const auto anna = service.seed_user("anna");
    const auto boris = service.seed_user("boris");
    // Makes the pair contacts directly, without the request and accept exchange. The seed goes by
    // user name, so both users are created before it.
    service.control("/__test/seed", object{{"contacts", array{array{"anna", "boris"}}}});
    // boris is connected before the removal, because the fresh list is pushed to him without his
    // asking.
    ws_client boris_ws(service.port());
    boris_ws.login(boris.id, boris.token);
    const auto auth = std::map<std::string, std::string>{{"Authorization", "Bearer " + anna.token}};

    EXPECT_EQ(service.send(http::verb::delete_, "/api/contacts/" + std::string(news_channel), {}, auth).status, 404u);
    // Decoded, the id would read "../users". It must be treated as an id that matches no contact
    // and not lead to another route.
    EXPECT_EQ(service.send(http::verb::delete_, "/api/contacts/..%2Fusers", {}, auth).status, 404u);
    EXPECT_EQ(service.send(http::verb::delete_, "/api/contacts/" + boris.id).status, 401u);
    // The same call without the token was refused with 401 just above and must have changed
    // nothing, or this one would find no contact to remove. A second removal answers 404.
    EXPECT_EQ(service.send(http::verb::delete_, "/api/contacts/" + boris.id, {}, auth).status, 200u);
    EXPECT_TRUE(boris_ws.expect("contacts.list").payload().at("contacts").as_array().empty());
    EXPECT_EQ(service.send(http::verb::delete_, "/api/contacts/" + boris.id, {}, auth).status, 404u);
}

TEST_F(Contacts, SeedRefusesUnknownNamesAndMalformedPairs) {
    // Only anna exists, so the 404 below is down to "ghost" alone. Bodies of the wrong shape, a
    // pair with one name or a string for the list, give 400 instead.
    service.seed_user("anna");
    EXPECT_EQ(service.post("/__test/seed", object{{"requests", array{array{"anna", "ghost"}}}}).status, 404u);
    for (const auto &body : {object{{"requests", array{array{"anna"}}}}, object{{"requests", "anna"}}})
        EXPECT_EQ(service.post("/__test/seed", body).status, 400u) << boost::json::serialize(body);
}

} // namespace
} // namespace zev::server::testing
