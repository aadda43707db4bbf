// Comments and attachments of cards over real HTTP: comments kept as written and counted on the
// card; attachments only of blobs that belong to the board's own workspace or vault and that
// the caller may read, counted as images and files, and removed without their blob.
#include "support/board_fixture.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::array;
using boost::json::object;
using http::verb;

// Gives each test one card on the board that board_test sets up, plus helpers for that card's
// comment and attachment routes. The helpers read the id that SetUp stores in card, so none of the
// path helpers is usable before it has run.
class CardThreads : public board_test {
  protected:
    std::string card;
    // The base SetUp comes first, because column_ids() and add_card() work on the state it
    // prepares. The card goes into the first column.
    void SetUp() override {
        board_test::SetUp();
        card = std::string(add_card(column_ids().front(), "Карточка").at("id").as_string());
    }
    // The rest is appended as it stands, so it must bring its own leading slash: "/comments" ends
    // up right behind the card id.
    [[nodiscard]] std::string card_path(const std::string &rest) const {
        return board_path("/cards/" + card + rest);
    }

    // A direct upload as `who` to `target`; the blob id.
    std::string upload(const workspace_client &who, const std::string &target,
                       const std::string &bytes = "%PDF") {
        // The blob travels as the raw request body and not as JSON, so the token and content type
        // are set by hand here.
        const auto answer = service.send(
            verb::post, target, bytes,
            {{"authorization", "Bearer " + who.token()}, {"content-type", "application/octet-stream"}});
        // A function that returns a value cannot use ASSERT, so a refused upload is recorded as a
        // failure and the test goes on with an empty blob id.
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return answer.status == 200 ? std::string(answer.json().at("blob_id").as_string()) : std::string();
    }
    std::string upload_to_topic(const workspace_client &who, const std::string &workspace,
                                const std::string &topic, const std::string &bytes = "%PDF") {
        return upload(who, "/api/workspaces/" + workspace + "/topics/" + topic + "/blobs", bytes);
    }
    // Builds a complete, well-formed request body, so that a test can spoil one field and leave
    // the others acceptable. byte_size is fixed at 4, the length of the default "%PDF" upload.
    [[nodiscard]] static object attachment(const std::string &blob, const std::string &kind,
                                           const std::string &owner_id, const std::string &name = "отчёт.pdf",
                                           const std::string &mime = "application/pdf") {
        return object{{"blob_id", blob},   {"storage_kind", kind}, {"storage_owner_id", owner_id},
                      {"file_name", name}, {"mime", mime},         {"byte_size", 4}};
    }
    // Loads the board afresh on each call, so counters reflect what was posted or deleted just
    // before. It takes the first card listed, which has to be the one made in SetUp.
    [[nodiscard]] object card_on_board() const { return load(owner).at("cards").at(0).as_object(); }
};

TEST_F(CardThreads, CommentsAreKeptAsWrittenOldestFirstAndCounted) {
    // A card without comments answers with an empty array, not with null or a missing key.
    EXPECT_EQ(member.get(card_path("/comments")).json().at("comments"), array{});
    // The two spaces at either end are there to be trimmed. What lies between, markdown stars and
    // HTML tag alike, must come back unchanged: neither rendered, escaped nor stripped.
    const auto first = member.call(verb::post, card_path("/comments"),
                                   object{{"body", "  **жирно** <img src=x onerror=alert(1)>  "}});
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(first.json().at("comment").at("body").as_string(), "**жирно** <img src=x onerror=alert(1)>");
    EXPECT_EQ(first.json().at("comment").at("user_id").as_string(), member.id());
    ASSERT_EQ(owner.call(verb::post, card_path("/comments"), object{{"body", "второй"}}).status, 200u);

    // The owner reads what the member wrote first, which shows both that the thread is shared and
    // that the older comment leads.
    const auto listed = owner.get(card_path("/comments")).json().at("comments").as_array();
    // The size is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].at("user_id").as_string(), member.id());
    EXPECT_EQ(listed[1].at("body").as_string(), "второй");
    EXPECT_EQ(card_on_board().at("comments_count").as_int64(), 2);

    // Four ways to have no usable body: only spaces, which trimming leaves empty; 10,001
    // characters, so the limit is at most 10,000; an array in place of a string; and no key at
    // all.
    for (const auto &bad : {object{{"body", "   "}}, object{{"body", std::string(10'001, 'x')}},
                            object{{"body", array{}}}, object{}}) {
        // Cut to 40 characters so that a failure of the 10,001-character case does not flood the
        // log.
        SCOPED_TRACE(boost::json::serialize(bad).substr(0, 40));
        EXPECT_EQ(member.call(verb::post, card_path("/comments"), bad).status, 400u);
    }
    // Someone without access gets 404 and not 403 for reading and writing alike, so the answer
    // does not reveal that the card exists.
    EXPECT_EQ(outsider.get(card_path("/comments")).status, 404u);
    EXPECT_EQ(outsider.call(verb::post, card_path("/comments"), object{{"body", "x"}}).status, 404u);
}

TEST_F(CardThreads, AttachmentsOfTheBoardsWorkspaceAreCountedAndRemovedWithoutTheirBlob) {
    const auto general = owner.topic_ids(workspace_id).front();
    const auto file = upload_to_topic(member, workspace_id, topic_id);
    // The content opens with the eight-byte PNG signature, followed by six bytes of filler, 14 in
    // all. The explicit length of 8 belongs to the signature only.
    const auto picture =
        upload_to_topic(owner, workspace_id, general, std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    const auto added =
        member.call(verb::post, card_path("/attachments"), attachment(file, "workspace", workspace_id));
    ASSERT_EQ(added.status, 200u) << added.body;
    const auto record = added.json().at("attachment").as_object();
    EXPECT_EQ(record.at("file_name").as_string(), "отчёт.pdf");
    EXPECT_EQ(record.at("byte_size").as_int64(), 4);
    EXPECT_EQ(record.at("storage_owner_id").as_string(), workspace_id);
    // A blob of another topic of the same workspace, which the caller sees, is the board's too.
    ASSERT_EQ(member
                  .call(verb::post, card_path("/attachments"),
                        attachment(picture, "workspace", workspace_id, "кадр.png", "image/png"))
                  .status,
              200u);

    // One PDF and one PNG are attached by now, so the counters must split them 1 and 1; a counter
    // that ignored the type would show 2.
    const auto on_board = card_on_board();
    EXPECT_EQ(on_board.at("attachments_images_count").as_int64(), 1);
    EXPECT_EQ(on_board.at("attachments_files_count").as_int64(), 1);
    const auto listed = owner.get(card_path("/attachments")).json().at("attachments").as_array();
    ASSERT_EQ(listed.size(), 2u);
    // The PDF was attached first, so it is listed first.
    EXPECT_EQ(listed[0].at("blob_id").as_string(), file);

    // The id of the attachment differs in role from the blob id: deletion addresses the link
    // between card and file, not the stored bytes.
    const std::string attachment_id(record.at("id").as_string());
    // The owner may delete what the member attached. Repeating the call must give 404, and the
    // file counter drops from 1 to 0.
    ASSERT_EQ(owner.call(verb::delete_, card_path("/attachments/" + attachment_id)).status, 200u);
    EXPECT_EQ(owner.call(verb::delete_, card_path("/attachments/" + attachment_id)).status, 404u);
    EXPECT_EQ(card_on_board().at("attachments_files_count").as_int64(), 0);
    // The blob is still served after its attachment is gone, so deleting an attachment must not
    // cascade to storage.
    EXPECT_EQ(member.get("/api/workspaces/" + workspace_id + "/blobs/" + file).status, 200u);
}

TEST_F(CardThreads, BlobsFromElsewhereAreRefused) {
    // Another workspace of the same user, a private topic the caller does not see, a vault, and a
    // direct-chat upload: none of them is this board's.
    const auto elsewhere = member.create_workspace("Чужое");
    const auto foreign = upload_to_topic(member, elsewhere, member.topic_ids(elsewhere).front());
    // The reverse situation: this blob does lie in the board's workspace, but the member is not in
    // the private topic, so only the right to read it is missing.
    const auto hidden_topic = owner.create_topic(workspace_id, "Скрытое", {{"topic_visibility", "private"}});
    const auto hidden = upload_to_topic(owner, workspace_id, hidden_topic);
    // Creating a vault of this type also yields a board. The answer carries both ids: id for
    // uploads and board_id for the second half of the test.
    const auto vault =
        member.call(verb::post, "/api/vaults", object{{"name", "Сейф"}, {"vault_type", "board"}}).json();
    const std::string vault_id(vault.at("id").as_string());
    const auto vault_blob = upload(member, "/api/vault-upload?vault_id=" + vault_id);

    // key is the request field that the error must mention, which ties each refusal to the
    // intended check and not just to any 400.
    struct bad_case {
        const char *what;
        object body;
        const char *key;
    };
    // The cases for unknown storage, file name and type send the hidden blob, which would be
    // refused anyway, yet expect their own field to be named. Those fields therefore have to be
    // reported even when the blob is unreadable. The lengths 201 and 129 are one past the limits
    // of 200 and 128.
    const std::vector<bad_case> cases{
        {"another workspace's blob named as that workspace's", attachment(foreign, "workspace", elsewhere),
         "storage_owner_id"},
        {"another workspace's blob named as this one's", attachment(foreign, "workspace", workspace_id),
         "blob_id"},
        {"a private topic's blob the caller cannot read", attachment(hidden, "workspace", workspace_id),
         "blob_id"},
        {"a vault blob on a topic board", attachment(vault_blob, "vault", vault_id), "storage_kind"},
        {"a vault blob named as the workspace's", attachment(vault_blob, "workspace", workspace_id),
         "blob_id"},
        {"no such blob", attachment("00000000-0000-4000-8000-00000000dead", "workspace", workspace_id),
         "blob_id"},
        {"a path as blob id", attachment("../../etc/passwd", "workspace", workspace_id), "blob_id"},
        {"unknown storage", attachment(hidden, "dm", workspace_id), "storage_kind"},
        {"file name over 200", attachment(hidden, "workspace", workspace_id, std::string(201, 'x')),
         "file_name"},
        {"blank file name", attachment(hidden, "workspace", workspace_id, "  "), "file_name"},
        {"type over 128", attachment(hidden, "workspace", workspace_id, "a", std::string(129, 'x')), "mime"},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.what);
        const auto answer = member.call(verb::post, card_path("/attachments"), bad.body);
        // An unreadable blob and a nonexistent one get the same status and the same field, so a
        // caller cannot probe which blob ids exist.
        EXPECT_EQ(answer.status, 400u) << answer.body;
        EXPECT_NE(answer.body.find(bad.key), std::string::npos) << answer.body;
    }
    auto negative_size = attachment(foreign, "workspace", workspace_id);
    negative_size["byte_size"] = -1;
    EXPECT_EQ(member.call(verb::post, card_path("/attachments"), negative_size).status, 400u);
    // After the whole series the list is still empty: a refused request must leave no record
    // behind.
    EXPECT_EQ(member.get(card_path("/attachments")).json().at("attachments"), array{});

    // On the vault's own board the vault blob is welcome, and a workspace blob is not.
    const std::string vault_board(vault.at("board_id").as_string());
    // A card needs a column id, and the vault's board is not the fixture's, so its first column is
    // looked up here.
    const auto column =
        member.get("/api/boards/" + vault_board).json().at("board").at("columns").at(0).at("id");
    const auto vault_card = member
                                .call(verb::post, "/api/boards/" + vault_board + "/cards",
                                      object{{"column_id", column}, {"title", "x"}})
                                .json();
    // card_path() is bound to the fixture's board and card, hence the path built by hand.
    const auto attachments = "/api/boards/" + vault_board + "/cards/" +
                             std::string(vault_card.at("card").at("id").as_string()) + "/attachments";
    // The very blob that the topic board refused over storage_kind is accepted here, so the
    // allowed kind depends on the board. The owner, who did not create this vault, gets 404 for
    // the same request.
    EXPECT_EQ(member.call(verb::post, attachments, attachment(vault_blob, "vault", vault_id)).status, 200u);
    EXPECT_EQ(member.call(verb::post, attachments, attachment(foreign, "workspace", elsewhere)).status, 400u);
    EXPECT_EQ(owner.call(verb::post, attachments, attachment(vault_blob, "vault", vault_id)).status, 404u);
}

} // namespace
} // namespace zev::server::testing
