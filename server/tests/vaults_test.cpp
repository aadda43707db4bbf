// Vaults and the vault PIN over real HTTP: owner-only routes, the PIN kept as a hash, set once,
// changed only with the old one, and wrong PINs throttled.
#include "support/service_fixture.h"
#include "store/vaults.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

namespace json = boost::json;

class Vaults : public service_test {
  protected:
    // The helpers take the user on each call, so one test can act as several users in turn.
    std::map<std::string, std::string> bearer(const seeded_user &user) const {
        return {{"authorization", "Bearer " + user.token}};
    }
    // Sends the body as JSON with the user's token. Requests without a body, such as GET and
    // DELETE, go to the service directly with bearer.
    reply call(http::verb method, const std::string &target, const seeded_user &user, const json::value &body) const {
        auto headers = bearer(user);
        headers["content-type"] = "application/json";
        return service.send(method, target, json::serialize(body), headers);
    }
    // With no type given the field is left out of the request altogether, so the server's own
    // default shows in the answer.
    std::string create(const seeded_user &user, const std::string &name, const char *type = nullptr) {
        json::object body{{"name", name}};
        if (type)
            body["vault_type"] = type;
        const auto created = call(http::verb::post, "/api/vaults", user, body);
        EXPECT_EQ(created.status, 200u) << created.body;
        return std::string(created.json().at("id").as_string());
    }
};

TEST_F(Vaults, AUserSeesChangesAndDeletesOnlyTheirOwnVaults) {
    const auto ann = service.seed_user("ann");
    const auto bob = service.seed_user("bob");
    // The blanks around the name are there to be trimmed; the list below must show it without
    // them.
    const auto notes = create(ann, "  Заметки  ");
    const auto board = create(ann, "Доска", "board");

    const auto listed = service.get("/api/vaults", bearer(ann)).json().as_array();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].at("name"), "Заметки");
    // No type was sent for this vault, so "notes" is the default.
    EXPECT_EQ(listed[0].at("vault_type"), "notes");
    EXPECT_EQ(listed[0].at("locked"), false);
    EXPECT_TRUE(listed[0].at("icon_key").is_null());
    EXPECT_EQ(listed[1].at("vault_type"), "board");
    EXPECT_TRUE(service.get("/api/vaults", bearer(bob)).json().as_array().empty());

    // Another user's vault is not found, for every route and whatever the body.
    EXPECT_EQ(call(http::verb::patch, "/api/vaults/" + notes, bob, {{"locked", true}}).status, 404u);
    EXPECT_EQ(service.send(http::verb::delete_, "/api/vaults/" + notes, {}, bearer(bob)).status, 404u);
    // The encoded strings stand for ".." and for "' OR 1=1 --". Ann is signed in and the body is a
    // valid one, so the 404 can only come from the id.
    for (const char *bad : {"..", "%2e%2e", "%27%20OR%201%3D1%20--"})
        EXPECT_EQ(call(http::verb::patch, std::string("/api/vaults/") + bad, ann, {{"locked", true}}).status, 404u) << bad;

    EXPECT_EQ(call(http::verb::patch, "/api/vaults/" + notes, ann, {{"locked", true}, {"icon_key", "star"}}).status, 200u);
    // This patch names one field only. The checks below show that locked and icon_key keep the
    // values of the patch before it.
    EXPECT_EQ(call(http::verb::patch, "/api/vaults/" + notes, ann, {{"name", "Личное"}}).status, 200u);
    auto first = service.get("/api/vaults", bearer(ann)).json().as_array()[0];
    EXPECT_EQ(first.at("locked"), true);
    EXPECT_EQ(first.at("icon_key"), "star");
    EXPECT_EQ(first.at("name"), "Личное");

    EXPECT_EQ(service.send(http::verb::delete_, "/api/vaults/" + board, {}, bearer(ann)).status, 200u);
    EXPECT_EQ(service.get("/api/vaults", bearer(ann)).json().as_array().size(), 1u);
}

TEST_F(Vaults, RefusesMalformedBodiesAndChangesNothing) {
    const auto ann = service.seed_user("ann");
    const auto id = create(ann, "Заметки");
    // In order: no name, a name that is empty once trimmed, a number, a name that is too long, an
    // unknown type, and an object in place of the name.
    const json::value bad_creates[] = {
        json::object{},
        json::object{{"name", "   "}},
        json::object{{"name", 5}},
        json::object{{"name", std::string(1000, 'x')}},
        json::object{{"name", "x"}, {"vault_type", "<script>"}},
        json::object{{"name", json::object{{"nested", json::array{1, 2}}}}},
    };
    for (const auto &body : bad_creates)
        EXPECT_EQ(call(http::verb::post, "/api/vaults", ann, body).status, 400u) << json::serialize(body);
    // The second patch pairs a good name with a bad locked. It has to be refused as a whole: the
    // vault must still have its first name at the end, not "ok".
    const json::value bad_patches[] = {
        json::object{{"locked", "yes"}},
        json::object{{"name", "ok"}, {"locked", 1}},
        json::object{{"icon_key", std::string(65, 'k')}},
    };
    for (const auto &body : bad_patches)
        EXPECT_EQ(call(http::verb::patch, "/api/vaults/" + id, ann, body).status, 400u) << json::serialize(body);
    const auto vaults = service.get("/api/vaults", bearer(ann)).json().as_array();
    ASSERT_EQ(vaults.size(), 1u);
    EXPECT_EQ(vaults[0].at("name"), "Заметки");
    EXPECT_EQ(vaults[0].at("locked"), false);
}

TEST_F(Vaults, ThePinIsSetOnceStoredHashedAndChangedOnlyWithTheOldOne) {
    const auto ann = service.seed_user("ann");
    EXPECT_EQ(service.get("/api/vault-pin", bearer(ann)).json().at("has_pin"), false);
    // With no PIN set, verifying is not an error; the answer is just not valid.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "12345"}}).json().at("valid"), false);
    // A PIN is five ASCII digits. These are one too short, one too long, one with a letter, five
    // full-width digits, and four digits with a leading space that brings the length to five but
    // is not trimmed away.
    for (const char *bad : {"1234", "123456", "1234a", "１２３４５", " 1234"})
        EXPECT_EQ(call(http::verb::post, "/api/vault-pin", ann, {{"pin", bad}}).code(), "INVALID_PIN_FORMAT") << bad;
    // The right digits sent as a JSON number are refused: the PIN has to be a string, which also
    // keeps leading zeros.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin", ann, {{"pin", 12345}}).status, 400u);

    EXPECT_EQ(call(http::verb::post, "/api/vault-pin", ann, {{"pin", "12345"}}).status, 200u);
    // A second POST is refused even with a well-formed PIN, so a forgotten old PIN cannot be
    // replaced by this route; PUT asks for the old one.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin", ann, {{"pin", "54321"}}).code(), "PIN_ALREADY_SET");
    EXPECT_EQ(service.get("/api/vault-pin", bearer(ann)).json().at("has_pin"), true);
    // Read straight from the store, because the route used above tells only whether there is a
    // PIN.
    const auto hash = service.app().db.read([&](store::connection &db) { return store::vault_pin_hash(db, ann.id); });
    ASSERT_TRUE(hash.has_value());
    // The encoded form of Argon2 begins with the name of its variant, so this prefix shows which
    // hash was used.
    EXPECT_TRUE(hash->starts_with("$argon2id$"));
    EXPECT_EQ(hash->find("12345"), std::string::npos);

    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "12345"}}).json().at("valid"), true);
    EXPECT_EQ(call(http::verb::put, "/api/vault-pin", ann, {{"old_pin", "11111"}, {"new_pin", "22222"}}).code(),
              "INVALID_PIN");
    // The old PIN is right here, so the refusal is about the new one, which has four digits. The
    // old PIN stays in force, as the next change relies on it.
    EXPECT_EQ(call(http::verb::put, "/api/vault-pin", ann, {{"old_pin", "12345"}, {"new_pin", "2222"}}).code(),
              "INVALID_PIN_FORMAT");
    EXPECT_EQ(call(http::verb::put, "/api/vault-pin", ann, {{"old_pin", "12345"}, {"new_pin", "22222"}}).status, 200u);
    // The old PIN must stop working once the change succeeds. Ann has now had at most three wrong
    // guesses in this test, below the five that lock her out; adding more here could turn the
    // later answers into 429.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "12345"}}).json().at("valid"), false);
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "22222"}}).json().at("valid"), true);
    // Another user's PIN is their own.
    const auto bob = service.seed_user("bob");
    // Bob has set no PIN, so even the digits that are right for Ann are not valid for him.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", bob, {{"pin", "22222"}}).json().at("valid"), false);
}

TEST_F(Vaults, FiveWrongPinsLockVerificationEvenForTheRightPinUntilTheWindowPasses) {
    const auto ann = service.seed_user("ann");
    const auto bob = service.seed_user("bob");
    ASSERT_EQ(call(http::verb::post, "/api/vault-pin", ann, {{"pin", "12345"}}).status, 200u);
    ASSERT_EQ(call(http::verb::post, "/api/vault-pin", bob, {{"pin", "12345"}}).status, 200u);
    // The five wrong guesses are still answered normally. The lock shows on the sixth request, and
    // it comes before the PIN is looked at: the right one gets 429 instead of an answer.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "00000"}}).json().at("valid"), false);
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "12345"}}).status, 429u);
    // A change of PIN guesses the old one: it is locked too.
    EXPECT_EQ(call(http::verb::put, "/api/vault-pin", ann, {{"old_pin", "12345"}, {"new_pin", "22222"}}).status, 429u);
    // Bob has the same PIN and is not locked: wrong guesses are counted per user.
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", bob, {{"pin", "12345"}}).json().at("valid"), true);

    // Moves the service's clock on by 15 * 60 * 1000 = 900000 ms, a quarter of an hour, so the
    // test does not have to wait for the window to pass.
    service.control("/__test/clock", {{"offset_ms", 15 * 60 * 1000}});
    EXPECT_EQ(call(http::verb::post, "/api/vault-pin/verify", ann, {{"pin", "12345"}}).json().at("valid"), true);
}

// The PIN sent here is well formed, so the 401 comes from the missing token and not from the body.
TEST_F(Vaults, NeedASignedInUser) {
    EXPECT_EQ(service.get("/api/vaults").status, 401u);
    EXPECT_EQ(service.post("/api/vault-pin/verify", json::object{{"pin", "12345"}}).status, 401u);
}

} // namespace
} // namespace zev::server::testing
