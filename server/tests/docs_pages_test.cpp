// Pages of documentation libraries: who may use a library, the tree and positions, saves with the
// revision check and the page-meta frames, moves with the cycle refusal, deletion of subtrees.
#include "support/docs_client.h"
#include "support/service_fixture.h"
#include "support/workspace_client.h"
#include "support/ws_client.h"

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

// The owner holds a workspace with one documentation library, the member has joined that workspace
// and the outsider has not. Members are initialized in the order they are declared, and the later
// ones use the earlier: the topic needs the workspace id, and the docs client needs both. Keep
// that order when adding fields.
class DocsPages : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string topic_id = owner.create_topic(workspace_id, "Docs", {{"topic_type", "documentation"}});
    docs_client docs{owner, workspace_id, topic_id};

    // The body runs after the member initializers, so the workspace and the user "mem" both exist
    // by the time one is added to the other.
    DocsPages() { owner.add_member(workspace_id, "mem"); }

    // to_number accepts integers as well as fractions, so a position written as 1000 reads as well
    // as -5.5. as_double would throw on the integer. An id missing from the tree throws too and
    // fails the test.
    static double position_of(const object &tree, const std::string &id) {
        return tree.at(id).at("position").to_number<double>();
    }
};

// Covers the ways of not being a viewer: outside the workspace, inside it but not in a private
// library, or facing another user's vault.
TEST_F(DocsPages, OnlyViewersOfADocumentationLibraryReachIt) {
    const auto page = docs.create_page("Plan");
    // Serves as a topic that is not a documentation library; the case below expects 404 for it
    // although the owner can see it.
    const auto chat = owner.topic_ids(workspace_id).front();
    const auto secret = owner.create_topic(
        workspace_id, "Secret", {{"topic_type", "documentation"}, {"topic_visibility", "private"}});
    const auto vault = docs_client::create_vault(owner);

    // Holds the finished reply, so the requests run while the array below is being built, in the
    // order of its entries, and the loop merely compares.
    struct refusal {
        const char *what;
        reply answer;
        unsigned status;
    };
    // A well-formed request for something the caller may not see is answered with 404, apart from
    // the outsider's tree with its 403. A root that is missing or malformed gives 400, whoever
    // asks.
    const refusal cases[] = {
        {"outsider's tree", docs.as(outsider).get("/api/docs/tree?" + docs.root_query()), 403},
        {"outsider's page", outsider.get("/api/docs/pages/" + page), 404},
        {"chat topic as a library", docs_client(owner, workspace_id, chat).create(), 404},
        {"private library of others", docs_client(member, workspace_id, secret).create(), 404},
        {"another user's vault", docs_client(member, vault).create(), 404},
        {"root of no kind", docs.create({{"root", object{{"kind", "board"}}}}), 400},
        {"root that is not an id", docs.create({{"root", object{{"kind", "vault"}, {"vaultId", "../x"}}}}),
         400},
        {"tree without a root", owner.get("/api/docs/tree"), 400},
        {"page id that is not an id", owner.get("/api/docs/pages/..%2F..%2Fetc"), 404},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.answer.status, c.status) << c.what << ": " << c.answer.body;

    // A member of the workspace edits a public library like its creator.
    EXPECT_EQ(docs.as(member).save_text(page, 1, "Plan", "by a member").status, 200u);
    // The counterpart to the vault case above: the same vault accepts its owner, so the member's
    // 404 was about the user and not the vault.
    EXPECT_EQ(docs_client(owner, vault).create().status, 200u);
}

// The first page among its siblings gets position 0 and the next one 1000 more, so A is at 0 and B
// at 1000. A.1 counts among A's children alone and starts again at 0.
TEST_F(DocsPages, NewPagesGoLastAmongTheirSiblings) {
    const auto first = docs.create_page("A");
    const auto second = docs.create_page("B");
    const auto child = docs.create_page("A.1", first);
    // The empty second argument means no parent. A position given by the caller is kept as it is,
    // negative or fractional, which puts C ahead of A.
    const auto placed = docs.create_page("C", {}, -5.5);
    const auto tree = docs.tree();
    EXPECT_EQ(position_of(tree, first), 0);
    EXPECT_EQ(position_of(tree, second), 1000);
    EXPECT_EQ(position_of(tree, child), 0);
    EXPECT_EQ(position_of(tree, placed), -5.5);
    EXPECT_EQ(tree.at(child).at("parent_id"), boost::json::value(first));
    EXPECT_TRUE(tree.at(first).at("parent_id").is_null());
    // Pages start at revision 1, which is why a first save in these tests names revision 1.
    EXPECT_EQ(tree.at(first).at("revision"), 1);
    EXPECT_EQ(tree.at(first).at("is_published"), false);

    // A parent must be a page of the same library; titles are at most 512 characters.
    const auto other = docs_client(owner, docs_client::create_vault(owner)).create_page("elsewhere");
    // The other page exists and belongs to the same owner, so it is the different library that
    // makes it unfit as a parent.
    EXPECT_EQ(docs.create({{"parentId", other}}).status, 400u);
    EXPECT_EQ(docs.create({{"title", std::string(513, 'x')}}).status, 400u);
    // The longest title still allowed, one character below the refused one.
    EXPECT_EQ(docs.create({{"title", std::string(512, 'x')}}).status, 200u);
    // Values of the wrong JSON type are refused, not converted, even where the text would read as
    // a number.
    EXPECT_EQ(docs.create({{"title", 7}}).status, 400u);
    EXPECT_EQ(docs.create({{"position", "1"}}).status, 400u);
}

// A save names the revision it was based on. It succeeds only while that is still the current one,
// and raises it by one, so of two writers holding revision 1 the second gets 409.
TEST_F(DocsPages, ASaveNeedsTheCurrentRevisionAndOnlyOneOfTwoRacingSavesWins) {
    const auto page = docs.create_page("Plan");
    const auto first = docs.save_text(page, 1, "Plan v2", "one");
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(first.json().at("revision"), 2);

    // Another writer who still holds revision 1 is told, and nothing of theirs is stored.
    const auto stale = docs.as(member).save_text(page, 1, "Theirs", "two");
    EXPECT_EQ(stale.status, 409u);
    // Reads the page back, since the 409 alone would not show that the title and content of the
    // losing save were dropped.
    const auto loaded = docs.page(page);
    EXPECT_EQ(loaded.at("revision"), 2);
    EXPECT_EQ(loaded.at("page").at("title"), "Plan v2");
    EXPECT_EQ(loaded.at("page").at("content_json"), paragraphs({"one"}));
    EXPECT_EQ(loaded.at("page").at("created_by"), boost::json::value(owner.id()));

    const object content{{"title", "x"}, {"content_json", array{}}};
    // An empty if_match stands for the case without a revision.
    struct bad_save {
        const char *what;
        std::string if_match;
        object body;
    };
    // Each case has a single flaw. The first three carry a good body with a bad revision; the
    // others name the current revision 2, so a 400 can come only from the body and not from a
    // revision conflict.
    const bad_save cases[] = {
        {"no If-Match", "", content},
        {"If-Match not a number", "abc", content},
        {"If-Match negative", "-1", content},
        {"content not an array", "2", object{{"title", "x"}, {"content_json", "[]"}}},
        {"no title", "2", object{{"content_json", array{}}}},
        {"title too long", "2", object{{"title", std::string(513, 'y')}, {"content_json", array{}}}},
        {"summary too long", "2",
         object{{"title", "x"}, {"content_json", array{}}, {"last_edit_snippet", std::string(513, 'z')}}},
        {"icon outside the catalogue", "2",
         object{{"title", "x"}, {"content_json", array{}}, {"icon_key", "<svg>"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(docs.save(page, c.if_match, c.body).status, 400u) << c.what;
    // An unchanged revision shows that none of the refused saves was partly stored.
    EXPECT_EQ(docs.page(page).at("revision"), 2);
}

// Fields left out of a save keep their stored value, as the summary does here. Every successful
// save raises the revision, hence the If-Match values 1 to 4 in turn.
TEST_F(DocsPages, ASummaryStaysUntilAnEditBringsANewOne) {
    const auto page = docs.create_page();
    ASSERT_EQ(
        docs.save(page, "1", {{"title", "T"}, {"content_json", array{}}, {"last_edit_snippet", "+ Начало"}})
            .status,
        200u);
    // Changes the title without sending a summary; the one from the first save must survive.
    ASSERT_EQ(docs.save(page, "2", {{"title", "T2"}, {"content_json", array{}}}).status, 200u);
    EXPECT_EQ(docs.tree().at(page).at("last_edit_snippet"), "+ Начало");
    // The duplicate's save sets the icon; null removes it.
    ASSERT_EQ(
        docs.save(page, "3", {{"title", "T3"}, {"icon_key", "book-open"}, {"content_json", array{}}}).status,
        200u);
    EXPECT_EQ(docs.tree().at(page).at("icon_key"), "book-open");
    // An explicit null differs from leaving the key out: it clears the icon.
    ASSERT_EQ(
        docs.save(page, "4", {{"title", "T3"}, {"icon_key", nullptr}, {"content_json", array{}}}).status,
        200u);
    EXPECT_TRUE(docs.tree().at(page).at("icon_key").is_null());
}

TEST_F(DocsPages, DeeplyNestedDocumentsAreStoredWhole) {
    // Forty levels of nested list items: far deeper than a JSON parser's default limit.
    boost::json::value block =
        object{{"type", "bulletListItem"},
               {"props", object{}},
               {"content", array{object{{"type", "text"}, {"text", "leaf"}, {"styles", object{}}}}},
               {"children", array{}}};
    // Starts from the leaf and wraps it forty times. Each wrap adds two JSON levels, an object and
    // its children array, so the wraps alone make 80.
    for (int depth = 0; depth < 40; ++depth) {
        // The new object takes a copy of the current block before the assignment replaces it, so
        // the inner levels are not lost.
        block = object{{"type", "bulletListItem"},
                       {"props", object{}},
                       {"content", array{}},
                       {"children", array{block}}};
    }
    const auto page = docs.create_page();
    const auto saved = docs.save(page, "1", {{"title", "deep"}, {"content_json", array{block}}});
    ASSERT_EQ(saved.status, 200u) << saved.body;
    // The test's own parser needs the higher limit too, since Boost.JSON stops at 32 levels by
    // default. The answer is 87 deep: 3 levels around the content, 80 from the wraps and 4 in the
    // leaf, well under 256.
    boost::json::parse_options deep;
    deep.max_depth = 256;
    const auto loaded = boost::json::parse(owner.get("/api/docs/pages/" + page).body, {}, deep);
    EXPECT_EQ(loaded.at("page").at("content_json"), array{block});
    // Search reads its text too.
    const auto found =
        boost::json::parse(owner.get("/api/docs/search?" + docs.root_query() + "&q=leaf").body, {}, deep);
    // The word stands neither in the title nor in the outer blocks, so a hit means that search
    // went down to the innermost one.
    EXPECT_EQ(found.at("total"), 1);
}

// A save sends its viewers the title and revision but not the content. The saver hears of it as
// well: the member saves here and still expects the frame.
TEST_F(DocsPages, EveryViewerHearsASavedPagesTitleAndRevision) {
    const auto secret = owner.create_topic(
        workspace_id, "Secret", {{"topic_type", "documentation"}, {"topic_visibility", "private"}});
    docs_client hidden(owner, workspace_id, secret);
    const auto page = docs.create_page();
    const auto hidden_page = hidden.create_page();
    // Opened after both pages were created, so the frames read below come from the saves that
    // follow.
    ws_client owner_socket(service.port()), member_socket(service.port()), outsider_socket(service.port());
    owner_socket.login(owner.id(), owner.token());
    member_socket.login(member.id(), member.token());
    outsider_socket.login(outsider.id(), outsider.token());

    ASSERT_EQ(docs.as(member).save_text(page, 1, "Общий план", "x").status, 200u);
    // Compared as a whole object, so an extra field, such as the content, would fail the test as
    // surely as a missing one.
    const object expected{{"workspace_id", workspace_id},
                          {"topic_id", topic_id},
                          {"page_id", page},
                          {"title", "Общий план"},
                          {"revision", 2}};
    EXPECT_EQ(owner_socket.expect("workspace.docs.page.meta").payload(), expected);
    EXPECT_EQ(member_socket.expect("workspace.docs.page.meta").payload(), expected);

    // A private library's saves reach only those who see it, and a stale save announces nothing.
    ASSERT_EQ(hidden.save_text(hidden_page, 1, "Тайное", "x").status, 200u);
    EXPECT_EQ(owner_socket.expect("workspace.docs.page.meta").payload().at("page_id"),
              boost::json::value(hidden_page));
    // The page is at revision 2 by now, which makes this save stale.
    EXPECT_EQ(docs.save_text(page, 1, "late", "y").status, 409u);
    // The member must not have heard of the private save, nor the outsider of any. The owner has
    // already taken both of its frames, so anything left there would come from the stale save.
    EXPECT_TRUE(member_socket.frames_before_pong().empty());
    EXPECT_TRUE(outsider_socket.frames_before_pong().empty());
    EXPECT_TRUE(owner_socket.frames_before_pong().empty());

    // A vault library's saves go to its owner.
    docs_client vault(owner, docs_client::create_vault(owner));
    const auto vault_page = vault.create_page();
    ASSERT_EQ(vault.save_text(vault_page, 1, "Личное", "x").status, 200u);
    // Vault libraries announce saves under a frame type of their own.
    const auto meta = owner_socket.expect("vault.docs.page.meta").payload();
    EXPECT_EQ(meta.at("page_id"), boost::json::value(vault_page));
    EXPECT_EQ(meta.at("revision"), 2);
    EXPECT_EQ(meta.at("title"), "Личное");
}

// Builds top > child > grandchild. Putting top under any of the three would cut the branch off
// from the root, so all three targets are refused, top itself included.
TEST_F(DocsPages, AMoveIntoItsOwnSubtreeIsRefusedAsACycle) {
    const auto top = docs.create_page("top");
    const auto child = docs.create_page("child", top);
    const auto grandchild = docs.create_page("grandchild", child);
    const auto other = docs.create_page("other");

    for (const auto &target : {top, child, grandchild}) {
        const auto refused = docs.move(top, boost::json::value(target), 0);
        EXPECT_EQ(refused.status, 400u);
        EXPECT_EQ(refused.code(), "CYCLE");
    }
    // The refused moves must leave the page where it was, at the root.
    EXPECT_EQ(docs.tree().at(top).at("parent_id"), nullptr);

    // Moving an unrelated page under the deepest one is no cycle. The next move then takes child
    // to the root, and its branch follows: other still hangs under grandchild.
    ASSERT_EQ(docs.move(other, boost::json::value(grandchild), 2000).status, 200u);
    ASSERT_EQ(docs.move(child, nullptr, -1000).status, 200u);
    const auto tree = docs.tree();
    EXPECT_EQ(tree.at(other).at("parent_id"), boost::json::value(grandchild));
    EXPECT_EQ(position_of(tree, other), 2000);
    EXPECT_TRUE(tree.at(child).at("parent_id").is_null());
    EXPECT_EQ(position_of(tree, child), -1000);

    // Into another library, or without a position: refused, nothing moved.
    const auto foreign = docs_client(owner, docs_client::create_vault(owner)).create_page();
    // The caller owns both libraries, yet a page cannot cross from one to the other by a move.
    EXPECT_EQ(docs.move(top, boost::json::value(foreign), 0).status, 400u);
    // The position is required even when the page merely goes to the root.
    EXPECT_EQ(
        owner.call(verb::post, "/api/docs/pages/" + top + "/move", object{{"newParentId", nullptr}}).status,
        400u);
    EXPECT_EQ(owner
                  .call(verb::post, "/api/docs/pages/" + top + "/move",
                        object{{"newParentId", nullptr}, {"newPosition", "NaN"}})
                  .status,
              400u);
    EXPECT_EQ(docs.as(outsider).move(top, nullptr, 0).status, 404u);
}

// Without spreading, the first gap after n drops would be 1000 / 2^n: 500, 250, 125 and so on. The
// 30th drop would bring it to about 0.00000093, below the 1e-6 demanded here, so the service has
// to renumber the siblings along the way and keep their order.
TEST_F(DocsPages, SiblingsTooCloseForAMidpointAreSpreadOutInTheirOrder) {
    docs.create_page("a");
    docs.create_page("b");
    docs.create_page("c");
    // The last page dropped between the first two, again and again: each drop halves their gap,
    // far past where a midpoint still falls between them.
    const auto in_order = [&] {
        std::vector<std::pair<double, std::string>> order;
        for (const auto &[id, node] : docs.tree())
            order.emplace_back(node.at("position").to_number<double>(), std::string(id));
        // Pairs compare by position first and by id on a tie, so the order is the same on each
        // reading.
        std::sort(order.begin(), order.end());
        return order;
    };
    for (int drop = 0; drop < 60; ++drop) {
        // Read afresh for each drop, because a spread may have changed the positions of all three
        // pages.
        const auto before = in_order();
        const auto &last = before[2].second;
        // The client works out the midpoint from what it last saw; the service may store another
        // position as long as the order holds.
        ASSERT_EQ(docs.move(last, nullptr, (before[0].first + before[1].first) / 2).status, 200u);
        const auto after = in_order();
        ASSERT_EQ(after[1].second, last) << "drop " << drop << " lands between the other two";
        EXPECT_GE(after[1].first - after[0].first, 1e-6);
        EXPECT_GE(after[2].first - after[1].first, 1e-6);
    }
}

// Gives the branch pages, a file and a public link, so that one deletion has to clear away all
// three kinds of data.
TEST_F(DocsPages, DeletingAPageTakesItsDescendantsLinksAndFiles) {
    const auto top = docs.create_page("top");
    const auto child = docs.create_page("child", top);
    // Follows the newest page down, so each new one becomes the child of the one before. The 1100
    // levels exceed SQLite's default trigger depth of 1000.
    auto parent = child;
    // A chain deeper than SQLite's trigger depth: deleted in one go all the same.
    for (int i = 0; i < 1100; ++i)
        parent = docs.create_page("", parent);
    const auto keep = docs.create_page("keep");
    // Attached to child and not to top, so the file goes only if deletion looks after the
    // descendants as well. The bytes begin with the PNG signature.
    const auto upload =
        owner.service().send(verb::post, "/api/docs/pages/" + child + "/assets", "\x89PNG\r\n\x1a\nrest",
                             {{"Authorization", "Bearer " + owner.token()}, {"Content-Type", "image/png"}});
    ASSERT_EQ(upload.status, 200u) << upload.body;
    const std::string asset = std::string(upload.json().at("asset_id").as_string());
    ASSERT_EQ(
        owner.call(verb::post, "/api/docs/pages/" + top + "/publish", object{{"includeDescendants", true}})
            .status,
        200u);

    ASSERT_EQ(owner.call(verb::delete_, "/api/docs/pages/" + top).status, 200u);
    const auto tree = docs.tree();
    // Only the sibling remains, which shows that the whole chain went and nothing beside it did.
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_TRUE(tree.contains(keep));
    // The file must be unreachable by both routes, the page asset one and the workspace's general
    // blob one.
    EXPECT_EQ(owner.get("/api/docs/assets/" + asset + "/signed-url").status, 404u);
    EXPECT_EQ(owner.get("/api/workspaces/" + workspace_id + "/blobs/" + asset).status, 404u);
    EXPECT_EQ(owner.call(verb::delete_, "/api/docs/pages/" + top).status, 404u) << "already gone";
    // The page still exists, so this 404 comes from the caller's lack of access.
    EXPECT_EQ(docs.as(outsider).user().call(verb::delete_, "/api/docs/pages/" + keep).status, 404u);
}

// Once the topic is deleted, its tree answers 404 rather than an empty list, and its pages cannot
// be reached by id.
TEST_F(DocsPages, ALibraryGoesWithItsTopic) {
    const auto page = docs.create_page("gone soon");
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + workspace_id + "/topics/" + topic_id).status,
              200u);
    EXPECT_EQ(owner.get("/api/docs/pages/" + page).status, 404u);
    EXPECT_EQ(owner.get("/api/docs/tree?" + docs.root_query()).status, 404u);
}

} // namespace
} // namespace zev::server::testing
