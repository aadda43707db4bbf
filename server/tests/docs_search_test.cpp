// Finding pages: the text search sees of a block document, marked hits that carry no other
// markup, the workspace scope that stays within the caller's topics, and recent edits.
#include "api/doc_text.h"
#include "support/docs_client.h"
#include "support/service_fixture.h"
#include "support/workspace_client.h"

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

// Runs of one block are glued with nothing between them, because an editor splits a word wherever
// its styling changes: "Hel" and "lo" must be found as "Hello". Blocks, nested children and table
// cells are parted by one space, so a search cannot match across them as if they were one word.
TEST(DocText, DocumentTextJoinsRunsWithinBlocksAndSeparatesBlocksAndCells) {
    const auto document = boost::json::parse(R"([
        {"type":"paragraph","props":{"url":"https://hidden.example"},"content":[
            {"type":"text","text":"Hel","styles":{}},{"type":"text","text":"lo","styles":{"bold":true}},
            {"type":"link","href":"https://x","content":[{"type":"text","text":" link","styles":{}}]}],
         "children":[{"type":"paragraph","props":{},"content":[{"type":"text","text":"nested\n\ttext","styles":{}}],"children":[]}]},
        {"type":"table","props":{},"content":{"type":"tableContent","rows":[{"cells":[
            {"type":"tableCell","content":[{"type":"text","text":"a","styles":{}}]},
            {"type":"tableCell","content":[{"type":"text","text":"b","styles":{}}]}]}]},"children":[]},
        {"type":"paragraph","props":{},"content":[{"type":"pageLink","props":{"pageId":"x","pageTitle":"Other"}},
            {"type":"text","text":"<MARK>x</mark>","styles":{}}],"children":[]}
    ])");
    // Traced through: the link gives its inner text but not its href, and the url in props stays
    // out. The newline and tab in the nested block shrink to one space, the cells give "a b", the
    // page link adds nothing (not even its pageTitle), and the literal marks around "x" are
    // dropped.
    EXPECT_EQ(api::document_text(document), "Hello link nested text a b x");
}

// Matching ignores case but the output keeps the letters as written, so the hit is wrapped in
// place and never replaced by the query's own spelling.
TEST(DocText, MarksWrapEveryHitWithoutLetterCaseAndNothingElse) {
    const auto query = std::string("план");
    // The third hit is only the start of a longer word. The mark closes right after the matched
    // letters, leaving "ёрка" outside it, so hits are not bound to whole words.
    EXPECT_EQ(api::marked("ПЛАН и план, планёрка", query),
              "<mark>ПЛАН</mark> и <mark>план</mark>, <mark>план</mark>ёрка");
    EXPECT_EQ(api::find_hits("ПЛАН и план", query).count, 2u);
    // Taking out the inner mark joins "<ma" and "rk>" into a new opening mark. One pass would
    // therefore leave a mark behind; the expected "abc" needs removal to go on until none is left,
    // and the closing tag to match in upper case too.
    EXPECT_EQ(api::without_marks("a<ma<mark>rk>b</MARK>c"), "abc");
}

// The length is counted on the visible text: the added marks are stripped first, while the
// ellipses stay in and use up part of the 160 characters.
TEST(DocText, ASnippetKeepsAtMost160CharactersAroundTheFirstHit) {
    const std::string before(300, 'x');
    const std::string after(300, 'y');
    const auto strip = [](std::string text) { return api::without_marks(text); };
    // Counts UTF-8 characters, not bytes. Continuation bytes have the top bits 10 and are skipped,
    // so a Cyrillic letter (two bytes) and "…" (three bytes) each count as one. With a byte count
    // the Cyrillic cases would miss 160.
    const auto count = [](const std::string &text) {
        std::size_t n = 0;
        for (const char c : text)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    struct example {
        std::string text;
        bool cut_front;
        bool cut_back;
    };
    // The 300 filler characters on a side exceed the whole snippet, so that side must be cut. The
    // hit sits at the start, in the middle, at the end, or is missing, which covers each place
    // where an ellipsis may or may not appear.
    const example examples[] = {
        {"нашлось " + after, false, true},
        {before + " нашлось " + after, true, true},
        {before + " нашлось", true, false},
        {before, false, true}, // no hit: from the start
    };
    for (const auto &e : examples) {
        const auto snippet = api::marked_snippet(e.text, "нашлось");
        EXPECT_EQ(count(strip(snippet)), 160u) << snippet;
        EXPECT_EQ(snippet.starts_with("…"), e.cut_front) << snippet;
        EXPECT_EQ(snippet.ends_with("…"), e.cut_back) << snippet;
        // The last example holds no hit, so only its length and ellipses are checked.
        if (e.text.find("нашлось") != std::string::npos) {
            EXPECT_NE(snippet.find("<mark>нашлось</mark>"), std::string::npos) << snippet;
        }
    }
    // A text that already fits comes back whole: no ellipsis and no padding.
    EXPECT_EQ(api::marked_snippet("short нашлось", "нашлось"), "short <mark>нашлось</mark>");
}

// The fields are initialised in the order they are declared, and each uses those above it: the
// owner creates the workspace, the workspace holds the topic, and the docs client needs all three.
// Reordering them would read a field before it is built.
class DocsSearch : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    std::string workspace_id = owner.create_workspace();
    std::string topic_id = owner.create_topic(workspace_id, "Handbook", {{"topic_type", "documentation"}});
    docs_client docs{owner, workspace_id, topic_id};

    DocsSearch() { owner.add_member(workspace_id, "mem"); }

    // Expects query_string to be percent-encoded already, since it is appended as it stands. The
    // status check is an EXPECT because gtest's fatal ASSERT cannot be used in a function that
    // returns a value; the body goes into the failure message.
    object search(const docs_client &who, const std::string &query_string) const {
        const auto res = who.get("/api/docs/search?" + who.root_query() + "&" + query_string);
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().as_object();
    }
};

// Four pages exist but only two match: one in title and text, one in text alone. The section page
// and the last page guard against a search that returns everything.
TEST_F(DocsSearch, FindsTitlesAndTextAndMarksOnlyTheHits) {
    const auto parent = docs.create_page("Отдел");
    const auto page = docs.create_page("План запуска", parent);
    ASSERT_EQ(
        docs.save_text(page, 1, "План запуска", "Сначала <b>план</b>, потом <mark>ПЛАН</mark> Б").status,
        200u);
    const auto other = docs.create_page("Заметки");
    ASSERT_EQ(docs.save_text(other, 1, "Заметки", "здесь есть план").status, 200u);
    docs.create_page("Ничего");

    // The query is sent as the percent-encoded UTF-8 bytes of the lower-case word, while the title
    // holds it capitalised, so this also proves case folding of Cyrillic through the HTTP route.
    const auto found = search(docs, "q=%D0%BF%D0%BB%D0%B0%D0%BD"); // "план"
    EXPECT_EQ(found.at("total"), 2);
    const auto &results = found.at("results").as_array();
    ASSERT_EQ(results.size(), 2u);
    const auto &best = results[0].as_object();
    EXPECT_EQ(best.at("id"), boost::json::value(page)) << "a title hit ranks first";
    EXPECT_EQ(best.at("title"), "План запуска");
    EXPECT_EQ(best.at("title_highlighted"), "<mark>План</mark> запуска");
    // The page's own markup arrives as text; its literal marks are gone.
    EXPECT_EQ(best.at("snippet"), "Сначала <b><mark>план</mark></b>, потом <mark>ПЛАН</mark> Б");
    // The path lists the titles of the ancestors only; the page's own title is not part of it.
    EXPECT_EQ(best.at("path"), (array{"Отдел"}));
    EXPECT_EQ(best.at("theme_id"), boost::json::value(topic_id));
    EXPECT_EQ(best.at("theme_name"), "Handbook");
    EXPECT_EQ(best.at("rank"), 4);
    EXPECT_EQ(results[1].at("id"), boost::json::value(other));
    // The title_highlighted field is filled even when the hit is only in the text; it is then the
    // plain title.
    EXPECT_EQ(results[1].at("title_highlighted"), "Заметки");

    // The limit shortens the returned list but not the total, which still counts both matches.
    EXPECT_EQ(search(docs, "q=%D0%BF%D0%BB%D0%B0%D0%BD&limit=1").at("results").as_array().size(), 1u);
    EXPECT_EQ(search(docs, "q=%D0%BF%D0%BB%D0%B0%D0%BD&limit=1").at("total"), 2);
    // An empty query, one of blanks only, a limit that is no number and an unknown scope are each
    // refused, not replaced by a default.
    for (const auto *bad : {"q=", "q=%20%20", "q=a&limit=x", "q=a&scope=everything"})
        EXPECT_EQ(docs.get("/api/docs/search?" + docs.root_query() + "&" + bad).status, 400u) << bad;
    EXPECT_EQ(docs.get("/api/docs/search?" + docs.root_query() + "&q=" + std::string(201, 'a')).status, 400u);
}

// Each of the three libraries gets one page with the same word, so a total directly tells how many
// libraries were searched: 2 for the member, 1 without the workspace scope, 3 for the owner.
TEST_F(DocsSearch, TheWorkspaceScopeSearchesOnlyTheLibrariesTheCallerSees) {
    const auto second = owner.create_topic(workspace_id, "Wiki", {{"topic_type", "documentation"}});
    const auto secret = owner.create_topic(
        workspace_id, "Secret", {{"topic_type", "documentation"}, {"topic_visibility", "private"}});
    // A topic of the ordinary kind, created only so that the listing of documentation topics below
    // has something to leave out.
    const auto chat = owner.create_topic(workspace_id, "Chat");
    docs.create_page("alpha here");
    docs_client(owner, workspace_id, second).create_page("alpha there");
    docs_client(owner, workspace_id, secret).create_page("alpha hidden");

    const auto as_member = docs.as(member);
    const auto scoped = search(as_member, "q=alpha&scope=workspace");
    EXPECT_EQ(scoped.at("total"), 2);
    // The names are gathered in a set, so the check does not depend on the order of the hits.
    std::set<std::string> topics;
    for (const auto &hit : scoped.at("results").as_array())
        topics.insert(std::string(hit.at("theme_name").as_string()));
    EXPECT_EQ(topics, (std::set<std::string>{"Handbook", "Wiki"}));
    EXPECT_EQ(search(as_member, "q=alpha").at("total"), 1);
    EXPECT_EQ(search(docs, "q=alpha&scope=workspace").at("total"), 3) << "the owner sees the private library";

    const auto listed = member.get("/api/docs/documentation-topics?workspaceId=" + workspace_id);
    ASSERT_EQ(listed.status, 200u);
    // Comparing the whole array fixes the order and the exact fields, and shows that neither the
    // private library nor the chat is listed for the member.
    EXPECT_EQ(listed.json().at("topics"), (array{object{{"id", topic_id}, {"name", "Handbook"}},
                                                 object{{"id", second}, {"name", "Wiki"}}}));
    (void)chat;
    // Someone outside the workspace gets an error, not an empty list.
    workspace_client outsider{service, service.seed_user("outsider")};
    EXPECT_EQ(outsider.get("/api/docs/documentation-topics?workspaceId=" + workspace_id).status, 403u);

    // A vault library is searched alone; the workspace scope means nothing there.
    docs_client vault(owner, docs_client::create_vault(owner));
    vault.create_page("alpha private");
    // Here root_query names the vault, so the same search helper works without a workspace topic,
    // and the hit's theme_id is null.
    const auto in_vault = search(vault, "q=alpha");
    EXPECT_EQ(in_vault.at("total"), 1);
    EXPECT_TRUE(in_vault.at("results").at(0).at("theme_id").is_null());
    EXPECT_EQ(vault.get("/api/docs/search?" + vault.root_query() + "&q=alpha&scope=workspace").status, 400u);
}

TEST_F(DocsSearch, RecentEditsComeNewestFirstWithTheirEditorAndParent) {
    const auto parent = docs.create_page("Раздел");
    const auto page = docs.create_page("Страница", parent);
    // Moves the service's clock a minute on, so the save below is clearly later than both page
    // creations. Without it the order would hang on how many milliseconds passed between them.
    service.control("/__test/clock", object{{"offset_ms", 60'000}});
    // The member saves a page the owner created, so the editor in the answer must come from the
    // last edit and not from the creator.
    ASSERT_EQ(
        docs.as(member)
            .save(page, "1",
                  {{"title", "Страница"}, {"content_json", paragraphs({"x"})}, {"last_edit_snippet", "+ x"}})
            .status,
        200u);
    const auto res = docs.get("/api/docs/recent?" + docs.root_query() + "&limit=50");
    ASSERT_EQ(res.status, 200u);
    const auto answer = res.json();
    const auto &recent = answer.at("recent").as_array();
    // Creating a page already counts as an edit, which is why the untouched parent is listed too;
    // the saved page appears once, with its latest edit.
    ASSERT_EQ(recent.size(), 2u);
    const auto &newest = recent[0].as_object();
    EXPECT_EQ(newest.at("id"), boost::json::value(page));
    EXPECT_EQ(newest.at("parent_id"), boost::json::value(parent));
    EXPECT_EQ(newest.at("parent_title"), "Раздел");
    EXPECT_EQ(newest.at("last_edit_snippet"), "+ x");
    EXPECT_EQ(newest.at("editor").at("username"), "mem");
    EXPECT_EQ(newest.at("editor").at("id"), boost::json::value(member.id()));
    EXPECT_TRUE(newest.at("updated_at").as_string().ends_with("Z"));
    // The parent is a root page, so it has no parent title, and its editor is the owner who
    // created it.
    EXPECT_TRUE(recent[1].at("parent_title").is_null());
    EXPECT_EQ(recent[1].at("editor").at("username"), "owner");

    // With the two pages above this makes 24, more than the 20 that come back although the request
    // asks for 50.
    for (int i = 0; i < 22; ++i)
        docs.create_page();
    EXPECT_EQ(
        docs.get("/api/docs/recent?" + docs.root_query() + "&limit=50").json().at("recent").as_array().size(),
        20u);
    // A limit of 0 is raised to 1 instead of being refused or giving an empty list.
    EXPECT_EQ(
        docs.get("/api/docs/recent?" + docs.root_query() + "&limit=0").json().at("recent").as_array().size(),
        1u);
}

} // namespace
} // namespace zev::server::testing
