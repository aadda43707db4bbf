// Public links and page files: what a link shows without an account (its page, its descendants
// only when included, nothing after revocation), and files that only the library's viewers or the
// link reach, served so that no upload runs as a page.
#include "support/docs_client.h"
#include "support/service_fixture.h"
#include "support/workspace_client.h"

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

// The length is given so that exactly the eight bytes of the PNG signature are taken; the word
// after them makes up the rest of the file.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// Needs just an owner and a stranger, since public links are read with no account at all. The
// members depend on one another in declaration order, as the topic uses the workspace id and the
// docs client uses both.
class DocsPublic : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string topic_id = owner.create_topic(workspace_id, "Docs", {{"topic_type", "documentation"}});
    docs_client docs{owner, workspace_id, topic_id};

    // Returns the link object by value, so it outlives the reply. The status check does not stop
    // the test, because ASSERT macros work only in functions returning void; after a failure the
    // lookup of the link would throw instead.
    object publish(const std::string &page_id, bool include_descendants) const {
        const auto res = owner.call(verb::post, "/api/docs/pages/" + page_id + "/publish",
                                    object{{"includeDescendants", include_descendants}});
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().at("link").as_object();
    }

    // Leaves the status unchecked and takes the sender as an argument, so that refused uploads can
    // go through it too. The type is sent exactly as given.
    reply upload(const std::string &page_id, const std::string &bytes, const std::string &type,
                 const workspace_client &who) const {
        return service.send(verb::post, "/api/docs/pages/" + page_id + "/assets", bytes,
                            {{"Authorization", "Bearer " + who.token()}, {"Content-Type", type}});
    }
};

// Builds parent > page > child and publishes the middle one, so that a leak in either direction
// shows up.
TEST_F(DocsPublic, ALinkShowsItsPageAndOnlyTheDescendantsItIncludes) {
    const auto parent = docs.create_page("Private parent");
    const auto page = docs.create_page("Опубликовано", parent);
    const auto child = docs.create_page("Child", page);
    ASSERT_EQ(docs.save(page, "1",
                        {{"title", "Опубликовано"},
                         {"content_json", paragraphs({"Текст"})},
                         {"last_edit_snippet", "− удалённый секрет"}})
                  .status,
              200u);
    // Publishing twice makes two links with tokens of their own; the second neither replaces the
    // first nor widens it.
    const auto alone = publish(page, false);
    const auto with_children = publish(page, true);
    const std::string token = std::string(alone.at("public_token").as_string());
    // Base64 without padding turns 32 bytes into 43 characters: 256 bits at 6 bits each, rounded
    // up.
    EXPECT_GE(token.size(), 43u) << "32 random bytes";
    EXPECT_EQ(alone.at("page_id"), boost::json::value(page));
    EXPECT_EQ(alone.at("include_descendants"), false);
    EXPECT_TRUE(docs.tree().at(page).at("is_published").as_bool());
    // Publishing a page does not mark its parent as published.
    EXPECT_FALSE(docs.tree().at(parent).at("is_published").as_bool());

    // No account: the page, its author, and a tree of what the link shows.
    const auto shown = service.get("/api/public/docs/" + token);
    ASSERT_EQ(shown.status, 200u) << shown.body;
    const auto answer = shown.json().as_object();
    EXPECT_EQ(answer.at("page").at("id"), boost::json::value(page));
    EXPECT_EQ(answer.at("page").at("title"), "Опубликовано");
    EXPECT_EQ(answer.at("page").at("content_json"), paragraphs({"Текст"}));
    EXPECT_EQ(answer.at("page").at("created_by_username"), "owner");
    EXPECT_TRUE(answer.at("page").at("updated_at").as_string().ends_with("Z"));
    // One node: the child is left out of the tree of the narrow link, not merely refused when
    // opened.
    ASSERT_EQ(answer.at("tree").as_array().size(), 1u);
    const auto &node = answer.at("tree").at(0);
    EXPECT_TRUE(node.at("parent_id").is_null()) << "the private parent stays unnamed";
    // The save above did store a summary, so null here means that it was withheld from the public
    // answer.
    EXPECT_TRUE(node.at("last_edit_snippet").is_null()) << "summaries quote deleted text";
    EXPECT_EQ(service.get("/api/public/docs/" + token + "/" + child).status, 404u);
    EXPECT_EQ(service.get("/api/public/docs/" + token + "/" + parent).status, 404u);

    const std::string wide = std::string(with_children.at("public_token").as_string());
    // The wide link opens the child through the same path that gave 404 with the narrow one.
    const auto deep = service.get("/api/public/docs/" + wide + "/" + child);
    ASSERT_EQ(deep.status, 200u);
    EXPECT_EQ(deep.json().at("page").at("id"), boost::json::value(child));
    // The page and its child. The parent stays out, since a link reaches downwards only.
    EXPECT_EQ(deep.json().at("tree").as_array().size(), 2u);
    EXPECT_EQ(service.get("/api/public/docs/" + wide + "/" + parent).status, 404u);

    // Listing and revoking: a revoked link shows nothing, the other one still works.
    const auto links = owner.get("/api/docs/pages/" + page + "/publish");
    ASSERT_EQ(links.status, 200u);
    EXPECT_EQ(links.json().at("links").as_array().size(), 2u);
    const std::string link_id = std::string(alone.at("id").as_string());
    EXPECT_EQ(owner.call(verb::delete_, "/api/docs/pages/" + page + "/publish/" + link_id).status, 200u);
    // A second revocation finds nothing and says so; it does not repeat the success.
    EXPECT_EQ(owner.call(verb::delete_, "/api/docs/pages/" + page + "/publish/" + link_id).status, 404u);
    EXPECT_EQ(service.get("/api/public/docs/" + token).status, 404u);
    EXPECT_EQ(service.get("/api/public/docs/" + wide).status, 200u);

    // Only viewers of the library publish, list or revoke.
    EXPECT_EQ(
        outsider
            .call(verb::post, "/api/docs/pages/" + page + "/publish", object{{"includeDescendants", true}})
            .status,
        404u);
    // Listing has to be closed to strangers, because the list is how the links of a page become
    // known.
    EXPECT_EQ(outsider.get("/api/docs/pages/" + page + "/publish").status, 404u);
    EXPECT_EQ(outsider
                  .call(verb::delete_, "/api/docs/pages/" + page + "/publish/" +
                                           std::string(with_children.at("id").as_string()))
                  .status,
              404u);
    // Tokens that are too short, too long or shaped like a path get the same 404 as a revoked one.
    for (const auto &bad : {std::string("nothing"), std::string(200, 'A'), std::string("..%2F..")})
        EXPECT_EQ(service.get("/api/public/docs/" + bad).status, 404u) << bad;
}

// Both pages belong to one library but only the first is published, so the link has to be checked
// against the page that holds the file and not just against the library.
TEST_F(DocsPublic, PageFilesReachTheLibrarysViewersAndThePagesLinkOnly) {
    const auto page = docs.create_page("With a picture");
    const auto other = docs.create_page("Unpublished");
    // The spaces around the type are deliberate: the download below must answer with a plain
    // image/png.
    const auto uploaded = upload(page, png_bytes, " image/png ", owner);
    ASSERT_EQ(uploaded.status, 200u) << uploaded.body;
    const std::string asset = std::string(uploaded.json().at("asset_id").as_string());
    EXPECT_EQ(uploaded.json().at("url"), boost::json::value("/api/docs/assets/" + asset));
    // One byte more than the first file, so the two differ in content and neither can stand in for
    // the other.
    const auto hidden = upload(other, png_bytes + "2", "image/png", owner);
    const std::string hidden_asset = std::string(hidden.json().at("asset_id").as_string());

    // A viewer gets a signed URL that works without a token, for a while.
    const auto signed_url = owner.get("/api/docs/assets/" + asset + "/signed-url");
    ASSERT_EQ(signed_url.status, 200u);
    const std::string url = std::string(signed_url.json().at("url").as_string());
    // Must be a point in time and not a duration: a lifetime such as 3600 would fail this check.
    EXPECT_GT(signed_url.json().at("expires_at").as_int64(), 1'000'000'000);
    // Keeps the part from /_blob/ on, whatever stands before it in the URL, and sends it without a
    // token. If that part were missing, substr would throw and fail the test.
    const auto bytes = service.get(url.substr(url.find("/_blob/")));
    EXPECT_EQ(bytes.status, 200u);
    EXPECT_EQ(bytes.body, png_bytes);
    EXPECT_EQ(bytes.header("content-type"), "image/png");
    EXPECT_EQ(outsider.get("/api/docs/assets/" + asset + "/signed-url").status, 404u);
    EXPECT_EQ(upload(page, png_bytes, "image/png", outsider).status, 404u);

    // The link reaches the files of its own pages only.
    const auto token = std::string(publish(page, false).at("public_token").as_string());
    const auto shown = service.get("/api/public/docs/" + token + "/assets/" + asset);
    EXPECT_EQ(shown.status, 200u);
    EXPECT_EQ(shown.body, png_bytes);
    // The file exists and the token is valid, but the two belong to different pages.
    EXPECT_EQ(service.get("/api/public/docs/" + token + "/assets/" + hidden_asset).status, 404u);
    EXPECT_EQ(service.get("/api/public/docs/nope/assets/" + asset).status, 404u);
}

// The link is made before the files are uploaded, so it also covers files added to the page later.
TEST_F(DocsPublic, UploadedPagesAndScriptsAreOnlyEverDownloads) {
    const auto page = docs.create_page();
    const auto token = std::string(publish(page, false).at("public_token").as_string());
    // Three types that a browser could run as active content. The upload itself is accepted; the
    // protection lies in how the file is served.
    for (const auto &[bytes, type] : std::vector<std::pair<std::string, std::string>>{
             {"<html><script>alert(1)</script></html>", "text/html"},
             {"<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>", "image/svg+xml"},
             {"alert(1)", "text/javascript"},
         }) {
        const auto uploaded = upload(page, bytes, type, owner);
        ASSERT_EQ(uploaded.status, 200u) << type;
        const std::string asset = std::string(uploaded.json().at("asset_id").as_string());
        const auto shown = service.get("/api/public/docs/" + token + "/assets/" + asset);
        ASSERT_EQ(shown.status, 200u);
        // The declared type is replaced here, whereas image/png is served as it is. With nosniff
        // the browser does not guess a type from the bytes, and attachment makes it save the file
        // instead of showing it.
        EXPECT_EQ(shown.header("content-type"), "application/octet-stream") << type;
        EXPECT_EQ(shown.header("x-content-type-options"), "nosniff");
        EXPECT_NE(shown.header("content-disposition").find("attachment"), std::string::npos);
    }
    // An empty file is refused even under a harmless type.
    EXPECT_EQ(upload(page, "", "image/png", owner).status, 400u);
}

TEST_F(DocsPublic, AnUploadAnswersWithTheAssetIdAloneWhenSoSwitched) {
    // Switched before the upload, as the setting changes the shape of the upload's answer.
    service.control("/__test/config", object{{"docs_asset_id_only", true}});
    const auto page = docs.create_page();
    const auto uploaded = upload(page, png_bytes, "image/png", owner);
    ASSERT_EQ(uploaded.status, 200u);
    // The key is absent altogether, not null; asset_id stays as it was.
    EXPECT_FALSE(uploaded.json().as_object().contains("url"));
    EXPECT_TRUE(uploaded.json().at("asset_id").is_string());
}

// A vault belongs to no workspace, so access to its files depends on who owns the vault.
TEST_F(DocsPublic, AVaultLibrarysFilesStayWithTheVaultOwner) {
    docs_client vault(owner, docs_client::create_vault(owner));
    const auto page = vault.create_page("mine");
    const auto uploaded = upload(page, png_bytes, "image/png", owner);
    ASSERT_EQ(uploaded.status, 200u);
    const std::string asset = std::string(uploaded.json().at("asset_id").as_string());
    EXPECT_EQ(owner.get("/api/docs/assets/" + asset + "/signed-url").status, 200u);
    EXPECT_EQ(outsider.get("/api/docs/assets/" + asset + "/signed-url").status, 404u);
    // The second route that takes an asset id must refuse the stranger as well, or it would be a
    // way around the first.
    EXPECT_EQ(outsider.get("/api/vault-upload/" + asset).status, 404u);
}

} // namespace
} // namespace zev::server::testing
