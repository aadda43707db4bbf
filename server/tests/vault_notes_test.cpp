// Vault notes over real HTTP: only the owner reads, posts and deletes; a resent POST is the
// same note; an id cannot move to another vault; pages go back from the newest.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Builds a well-formed id whose last group is the number padded to twelve digits: note_id(1) ends
// in -000000000001. Different non-negative numbers give different ids, and the same number gives
// the same id again, which is how the tests resend a note. The prefix is 24 characters and the
// digits 12, so 36 plus the closing zero fill the 37-byte buffer exactly; a longer prefix would be
// cut short by snprintf.
std::string note_id(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "3b241101-e2bb-4255-8caf-%012d", n);
    return text;
}

// Both users are seeded anew for each test, because gtest builds a fresh fixture object per test.
// A test makes its vaults with vault_of, then passes the returned id to post and notes along with
// the user who acts.
class VaultNotes : public service_test {
  protected:
    workspace_client ann{service, service.seed_user("ann")};
    workspace_client bob{service, service.seed_user("bob")};

    // A failure is recorded with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    std::string vault_of(const workspace_client &who) {
        const auto created = who.call(verb::post, "/api/vaults", object{{"name", "Сейф"}});
        EXPECT_EQ(created.status, 200u) << created.body;
        return std::string(created.json().at("id").as_string());
    }
    // Returns the reply unchecked, so that refusals can be tested with it too. The body is any
    // JSON value, not just a string, which lets a case send an object.
    reply post(const workspace_client &who, const std::string &vault, const std::string &id, const boost::json::value &body) {
        return who.call(verb::post, "/api/vaults/" + vault + "/messages", object{{"id", id}, {"body", body}});
    }
    // Expects a 200, so a refused read has to go through get directly. The query is appended as it
    // stands and must bring its own question mark.
    boost::json::array notes(const workspace_client &who, const std::string &vault, const std::string &query = "") {
        const auto page = who.get("/api/vaults/" + vault + "/messages" + query);
        EXPECT_EQ(page.status, 200u) << page.body;
        return page.json().at("messages").as_array();
    }
};

TEST_F(VaultNotes, TheOwnerPostsAResendAnswersTheSameAndOthersFindNothing) {
    const auto vault = vault_of(ann);
    const auto first = post(ann, vault, note_id(1), R"({"content_type":"text","v":1,"body":"<img src=x onerror=alert(1)>"})");
    ASSERT_EQ(first.status, 200u) << first.body;
    const auto again = post(ann, vault, note_id(1), "другой текст");
    EXPECT_EQ(again.json(), first.json()); // same id, same time; the first body stays
    const auto page = notes(ann, vault);
    ASSERT_EQ(page.size(), 1u);
    // The markup comes back character for character: the server stores and returns the text
    // without escaping it.
    EXPECT_EQ(page[0].at("body").as_string(), R"({"content_type":"text","v":1,"body":"<img src=x onerror=alert(1)>"})");
    EXPECT_EQ(page[0].at("deleted"), false);

    // Another user's vault is not found on every route; an id cannot move to another vault.
    const auto bobs = vault_of(bob);
    EXPECT_EQ(bob.get("/api/vaults/" + vault + "/messages").status, 404u);
    EXPECT_EQ(post(bob, vault, note_id(2), "x").status, 404u);
    EXPECT_EQ(bob.call(verb::delete_, "/api/vaults/" + vault + "/messages/" + note_id(1)).status, 404u);
    // Bob owns this vault, so only the id can be at fault: it already belongs to a note in Ann's
    // vault.
    EXPECT_EQ(post(bob, bobs, note_id(1), "x").code(), "ID_CONFLICT");
    EXPECT_EQ(notes(ann, vault).size(), 1u);
    EXPECT_TRUE(notes(bob, bobs).empty());
}

TEST_F(VaultNotes, HostileNotesAreRefusedAndNothingIsStored) {
    const auto vault = vault_of(ann);
    struct bad_case {
        std::string name;
        std::string id;
        boost::json::value body;
        std::string code;
    };
    // Each case that gets past the id check has a number of its own, so no case can be taken for a
    // resend of another. The status is 400 for all six, and the code tells an unreadable note from
    // a content type that a client may not post.
    const std::vector<bad_case> cases{
        {"id not an id", "../../x", "hi", "INVALID_INPUT"},
        {"empty body", note_id(3), "", "INVALID_INPUT"},
        {"object body", note_id(4), object{{"a", 1}}, "INVALID_INPUT"},
        {"too large", note_id(5), boost::json::string(300 * 1024, 'x'), "INVALID_INPUT"},
        {"tombstone", note_id(6), R"({"content_type":"deleted","body":""})", "FORBIDDEN_CONTENT_TYPE"},
        {"payment card", note_id(7), R"({"content_type":"payment","body":"x"})", "FORBIDDEN_CONTENT_TYPE"},
    };
    for (const auto &c : cases) {
        const auto answer = post(ann, vault, c.id, c.body);
        EXPECT_EQ(answer.status, 400u) << c.name;
        EXPECT_EQ(answer.code(), c.code) << c.name;
    }
    EXPECT_TRUE(notes(ann, vault).empty());
    // %2e%2e is an encoded "..": as a vault id it is simply not found.
    EXPECT_EQ(ann.get("/api/vaults/%2e%2e/messages").status, 404u);
}

TEST_F(VaultNotes, DeletingClearsTheBodyAndPagesGoBackFromTheNewest) {
    const auto vault = vault_of(ann);
    // Ids 10 to 13 carry the bodies n0 to n3, so note 11, deleted next, is n1.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(post(ann, vault, note_id(10 + i), boost::json::string("n" + std::to_string(i))).status, 200u);
    ASSERT_EQ(ann.call(verb::delete_, "/api/vaults/" + vault + "/messages/" + note_id(11)).status, 200u);
    EXPECT_EQ(ann.call(verb::delete_, "/api/vaults/" + vault + "/messages/" + note_id(99)).status, 404u);

    // The limit picks the two newest notes, but within the page they run from older to newer: n2,
    // then n3.
    const auto newest = notes(ann, vault, "?limit=2");
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0].at("body").as_string(), "n2");
    EXPECT_EQ(newest[1].at("body").as_string(), "n3");
    // The cursor is the oldest note already seen, here n2 with id 12. The id goes with the time so
    // that the pair names one note even when several were posted in the same instant.
    const auto older = notes(ann, vault, "?limit=2&before=" + std::to_string(newest[0].at("created_at").as_int64()) +
                                             "&before_id=" + note_id(12));
    ASSERT_EQ(older.size(), 2u);
    EXPECT_EQ(older[0].at("body").as_string(), "n0");
    // A deleted note keeps its place in the pages, flagged and with an empty body. It still counts
    // towards the limit, so this page is n0 and the emptied n1.
    EXPECT_EQ(older[1].at("deleted"), true);
    EXPECT_EQ(older[1].at("body").as_string(), "");
    EXPECT_EQ(notes(ann, vault, "?ids=" + note_id(13)).size(), 1u);
    // A time without its before_id is half a cursor and is refused, not guessed at.
    EXPECT_EQ(ann.get("/api/vaults/" + vault + "/messages?before=5").status, 400u);

    // The vault takes its notes with it.
    ASSERT_EQ(ann.call(verb::delete_, "/api/vaults/" + vault).status, 200u);
    EXPECT_EQ(ann.get("/api/vaults/" + vault + "/messages").status, 404u);
}

} // namespace
} // namespace zev::server::testing
