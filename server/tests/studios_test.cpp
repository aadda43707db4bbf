// Image studios over real HTTP: owner-only routes, exactly one active studio while any exist,
// the newest remaining one taking over when the active one goes, and the per-user limit.
#include "support/service_fixture.h"
#include "store/studios.h"
#include "store/users.h"

#include <gtest/gtest.h>
#include <regex>

namespace zev::server::testing {
namespace {

namespace json = boost::json;

// The helpers send real requests as the given user and report a failed status with its body. They
// use EXPECT, because ASSERT leaves by a plain return, which does not compile in a function that
// returns a value.
class Studios : public service_test {
  protected:
    std::map<std::string, std::string> bearer(const seeded_user &user) const {
        return {{"authorization", "Bearer " + user.token}};
    }
    // Routes without input of their own, select and delete, still get an empty JSON object and a
    // JSON content type.
    reply call(http::verb method, const std::string &target, const seeded_user &user,
               const json::value &body = json::object{}) const {
        auto headers = bearer(user);
        headers["content-type"] = "application/json";
        return service.send(method, target, json::serialize(body), headers);
    }
    std::string create(const seeded_user &user, const std::string &name) {
        const auto created = call(http::verb::post, "/api/studio/studios", user, {{"name", name}});
        EXPECT_EQ(created.status, 200u) << created.body;
        return std::string(created.json().at("studio").at("id").as_string());
    }
    // Returns a copy of the array: json() builds a new value on each call, so a reference into it
    // would dangle.
    json::array list(const seeded_user &user) const {
        const auto listed = service.get("/api/studio/studios", bearer(user));
        EXPECT_EQ(listed.status, 200u) << listed.body;
        return listed.json().at("studios").as_array();
    }
    // The ids of the listed studios in order, the active one marked with "*".
    std::vector<std::string> active_marks(const seeded_user &user, const std::map<std::string, std::string> &names) const {
        std::vector<std::string> marks;
        for (const auto &studio : list(user)) {
            const auto &id = studio.at("id").as_string();
            // names.at throws for an id it does not know, so an unexpected studio fails the test.
            // Deleted studios may stay in names, since only listed ids are looked up.
            const auto name = names.at(std::string(id));
            marks.push_back(studio.at("is_default").as_bool() ? "*" + name : name);
        }
        return marks;
    }
};

TEST_F(Studios, NoneExistUntilCreatedAndEachNewOneBecomesTheOnlyActiveOne) {
    const auto ann = service.seed_user("ann");
    EXPECT_TRUE(list(ann).empty());

    const auto created = call(http::verb::post, "/api/studio/studios", ann, {{"name", "  Портреты  "}});
    ASSERT_EQ(created.status, 200u) << created.body;
    // Kept in a variable because studio below refers into it.
    const auto answer = created.json();
    const auto &studio = answer.at("studio").as_object();
    EXPECT_EQ(studio.at("name"), "Портреты");
    EXPECT_EQ(studio.at("owner_user_id"), json::value(ann.id));
    EXPECT_TRUE(studio.at("workspace_id").is_null());
    EXPECT_EQ(studio.at("is_default"), true);
    // Requires UTC with a trailing Z and exactly three digits of milliseconds.
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(std::string(studio.at("created_at").as_string()), iso));
    EXPECT_TRUE(std::regex_match(std::string(studio.at("updated_at").as_string()), iso));

    // Elements of a braced list are evaluated left to right, so b is surely created before c. That
    // order makes c the newest and therefore the active one.
    const std::map<std::string, std::string> names{
        {std::string(studio.at("id").as_string()), "a"}, {create(ann, "b"), "b"}, {create(ann, "c"), "c"}};
    EXPECT_EQ(active_marks(ann, names), (std::vector<std::string>{"a", "b", "*c"}));
}

TEST_F(Studios, SelectingMovesTheActiveMarkAndDeletingTheActiveOneHandsItToTheNewest) {
    const auto ann = service.seed_user("ann");
    const auto a = create(ann, "a");
    const auto b = create(ann, "b");
    const auto c = create(ann, "c");
    const std::map<std::string, std::string> names{{a, "a"}, {b, "b"}, {c, "c"}};

    const auto selected = call(http::verb::post, "/api/studio/studios/" + a + "/select", ann);
    ASSERT_EQ(selected.status, 200u) << selected.body;
    EXPECT_EQ(selected.json().at("studio").at("id"), json::value(a));
    EXPECT_EQ(selected.json().at("studio").at("is_default"), true);
    EXPECT_EQ(active_marks(ann, names), (std::vector<std::string>{"*a", "b", "c"}));
    // Selecting the active one again changes nothing.
    EXPECT_EQ(call(http::verb::post, "/api/studio/studios/" + a + "/select", ann).status, 200u);
    EXPECT_EQ(active_marks(ann, names), (std::vector<std::string>{"*a", "b", "c"}));

    // A studio that is not active goes without moving the mark.
    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + b, ann).status, 200u);
    EXPECT_EQ(active_marks(ann, names), (std::vector<std::string>{"*a", "c"}));
    // The active one goes: the newest remaining takes over, not the oldest.
    const auto d = create(ann, "d");
    auto with_d = names;
    with_d[d] = "d";
    EXPECT_EQ(call(http::verb::post, "/api/studio/studios/" + a + "/select", ann).status, 200u);
    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + a, ann).json().at("ok"), true);
    EXPECT_EQ(active_marks(ann, with_d), (std::vector<std::string>{"c", "*d"}));
    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + d, ann).status, 200u);
    EXPECT_EQ(active_marks(ann, with_d), (std::vector<std::string>{"*c"}));
    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + c, ann).status, 200u);
    EXPECT_TRUE(list(ann).empty());
    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + c, ann).status, 404u);
}

TEST_F(Studios, AnotherUsersStudioIsNotFoundOnEveryRouteAndStaysUnchanged) {
    const auto ann = service.seed_user("ann");
    const auto bob = service.seed_user("bob");
    const auto mine = create(ann, "Моя");
    const auto other = create(ann, "Вторая");
    EXPECT_TRUE(list(bob).empty());

    // Bob gets the same NOT_FOUND as for an id that does not exist, so the answer does not reveal
    // that the studio is there.
    const std::string foreign = "/api/studio/studios/" + mine;
    EXPECT_EQ(call(http::verb::post, foreign + "/select", bob).code(), "NOT_FOUND");
    EXPECT_EQ(call(http::verb::patch, foreign, bob, {{"name", "Чужая"}}).code(), "NOT_FOUND");
    EXPECT_EQ(call(http::verb::delete_, foreign, bob).code(), "NOT_FOUND");
    // Sent by ann, so bob's lack of ownership plays no part here. The percent-encoded entries
    // decode to .., ../../api and ' OR 1=1 --, and the last one is a well-formed id that belongs
    // to a user, not a studio.
    for (const char *bad : {"..", "%2e%2e", "..%2f..%2fapi", "%27%20OR%201%3D1%20--", "00000000-0000-4000-8000-000000000002"}) {
        const std::string target = std::string("/api/studio/studios/") + bad;
        EXPECT_EQ(call(http::verb::patch, target, ann, {{"name", "x"}}).status, 404u) << bad;
        EXPECT_EQ(call(http::verb::post, target + "/select", ann).status, 404u) << bad;
        EXPECT_EQ(call(http::verb::delete_, target, ann).status, 404u) << bad;
    }

    // The list runs oldest first. The studio created last still holds the mark, so bob's select,
    // rename and delete did nothing to either one.
    const auto studios = list(ann);
    ASSERT_EQ(studios.size(), 2u);
    EXPECT_EQ(studios[0].at("id"), json::value(mine));
    EXPECT_EQ(studios[0].at("name"), "Моя");
    EXPECT_EQ(studios[0].at("is_default"), false);
    EXPECT_EQ(studios[1].at("id"), json::value(other));
    EXPECT_EQ(studios[1].at("is_default"), true);

    EXPECT_EQ(service.get("/api/studio/studios").status, 401u);
    EXPECT_EQ(service.post("/api/studio/studios", json::object{{"name", "x"}}).status, 401u);
}

TEST_F(Studios, NamesAreTextOfOneTo128CharactersAndBadBodiesChangeNothing) {
    const auto ann = service.seed_user("ann");
    const auto id = create(ann, "Исходная");

    // Each ж takes two bytes in UTF-8, so this is 128 characters in 256 bytes; accepting it shows
    // the limit counts characters, not bytes. One more ж is among the bad bodies below.
    std::string cyrillic_128;
    for (int i = 0; i < 128; ++i)
        cyrillic_128 += "ж";
    // Markup is stored and returned as plain text, neither escaped nor stripped, so whoever
    // displays the name must escape it.
    const std::string markup = "<img src=x onerror=alert(1)>";
    for (const auto &name : {markup, cyrillic_128}) {
        const auto renamed = call(http::verb::patch, "/api/studio/studios/" + id, ann, {{"name", name}});
        ASSERT_EQ(renamed.status, 200u) << renamed.body;
        EXPECT_EQ(renamed.json().at("studio").at("name"), json::value(name));
        EXPECT_EQ(list(ann)[0].at("name"), json::value(name));
    }

    // The 100,000-character name stays far below the body size of just over 1 MiB that gets a 413
    // elsewhere, so the name check has to answer it with 400.
    const json::value bad_bodies[] = {
        json::object{},
        json::object{{"name", nullptr}},
        json::object{{"name", "   "}},
        json::object{{"name", 5}},
        json::object{{"name", json::array{"a"}}},
        json::object{{"name", json::object{{"nested", json::array{1, json::array{2}}}}}},
        json::object{{"name", cyrillic_128 + "ж"}},
        json::object{{"name", std::string(100000, 'x')}},
    };
    // Each body goes to both create and rename, so the two routes must apply the same rules.
    for (const auto &body : bad_bodies) {
        EXPECT_EQ(call(http::verb::post, "/api/studio/studios", ann, body).status, 400u) << json::serialize(body);
        EXPECT_EQ(call(http::verb::patch, "/api/studio/studios/" + id, ann, body).status, 400u) << json::serialize(body);
    }
    EXPECT_EQ(call(http::verb::post, "/api/studio/studios", ann, json::array{"name"}).status, 400u);
    // Still one studio, with the last name that was accepted: no refused request created or
    // renamed anything.
    const auto studios = list(ann);
    ASSERT_EQ(studios.size(), 1u);
    EXPECT_EQ(studios[0].at("name"), json::value(cyrillic_128));
}

TEST_F(Studios, AUserHoldsAtMostTwentyAndMayCreateAgainAfterDeletingOne) {
    const auto ann = service.seed_user("ann");
    const auto bob = service.seed_user("bob");
    std::string first;
    // Each create takes the mark, so afterwards s19 is active and s0, kept in first, is not.
    // Deleting it later therefore frees a place without moving the mark.
    for (int i = 0; i < 20; ++i) {
        const auto id = create(ann, "s" + std::to_string(i));
        if (i == 0)
            first = id;
    }
    const auto refused = call(http::verb::post, "/api/studio/studios", ann, {{"name", "лишняя"}});
    EXPECT_EQ(refused.status, 409u);
    EXPECT_EQ(refused.code(), "TOO_MANY_STUDIOS");
    EXPECT_EQ(list(ann).size(), 20u);
    // The limit is per user.
    create(bob, "своя");

    EXPECT_EQ(call(http::verb::delete_, "/api/studio/studios/" + first, ann).status, 200u);
    create(ann, "снова");
    const auto studios = list(ann);
    ASSERT_EQ(studios.size(), 20u);
    // Counted over the whole list, because the check on the last entry alone would miss a second
    // active studio.
    int active = 0;
    for (const auto &studio : studios)
        active += studio.at("is_default").as_bool() ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(studios.back().at("name"), "снова");
    EXPECT_EQ(studios.back().at("is_default"), true);
}

TEST_F(Studios, GoWithTheirUser) {
    const auto ann = service.seed_user("ann");
    const auto bob = service.seed_user("bob");
    create(ann, "a");
    create(bob, "b");
    // Goes straight to the store, since the test shares the process with the service. Only the
    // user is deleted explicitly; ann's studios must go as a consequence, while bob's stay.
    service.app().db.write([&](store::write_transaction &tx) { store::delete_user(tx.db, ann.id); });
    service.app().db.read([&](store::connection &db) {
        EXPECT_TRUE(store::studios_of(db, ann.id).empty());
        EXPECT_EQ(store::studios_of(db, bob.id).size(), 1u);
    });
}

} // namespace
} // namespace zev::server::testing
