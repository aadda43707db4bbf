// Topic attachments over real HTTP: presign → PUT → confirm and direct uploads, read back by
// the topic's viewers only, and equal bytes taken over only within the same topic.
#include "auth/keys.h"
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// A PNG signature and filler: stored as an image.
std::string png_bytes() {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Eight signature bytes and 5000 of filler. Uploads declare application/octet-stream while the
    // download is expected as image/png, so the type has to come from the leading bytes.
    std::string bytes(5008, '\x07');
    for (std::size_t i = 0; i < sizeof signature; ++i)
        bytes[i] = static_cast<char>(signature[i]);
    return bytes;
}

class TopicBlobs : public service_test {
  protected:
    // Members are initialised in the order they are declared: the users need the base class's
    // running service, the workspace needs its owner, and the hash needs the bytes. Reordering
    // them would read members not yet built.
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();
    std::string general;
    std::string secret;
    std::string bytes = png_bytes();
    std::string hash = auth::sha256_hex(bytes);

    void SetUp() override {
        owner.add_member(workspace_id, "mem");
        general = owner.topic_ids(workspace_id).front();
        // No allowed users are named, so of the three users only the owner, who creates it, can
        // see this topic.
        secret = owner.create_topic(workspace_id, "secret", {{"topic_visibility", "private"}});
    }
    // The body shared by presign and confirm, which must describe the same topic, hash and size;
    // confirm adds the blob_id to it.
    object scope(const std::string &topic) const {
        return object{{"domain", "workspace"}, {"workspace_id", workspace_id}, {"topic_id", topic},
                      {"content_sha256_hex", hash}, {"byte_size", bytes.size()}};
    }
    static std::string local_target(std::string_view url) {
        const auto scheme = url.find("://");
        return std::string(url.substr(url.find('/', scheme + 3)));
    }
    // Presign, PUT and confirm as `who`; the blob id.
    std::string upload(const workspace_client &who, const std::string &topic) {
        const auto slot = who.call(verb::post, "/api/blob-presign", scope(topic));
        EXPECT_EQ(slot.status, 200u) << slot.body;
        const std::string id(slot.json().at("blob_id").as_string());
        // Equal bytes already stored in this topic: the id is that of the existing blob and
        // upload_url is null, so there is nothing to PUT or confirm.
        if (slot.json().at("deduplicated").as_bool())
            return id;
        // Sent without a bearer token: the presigned URL by itself admits the upload.
        EXPECT_EQ(service.send(verb::put, local_target(slot.json().at("upload_url").as_string()), bytes,
                               {{"content-type", "application/octet-stream"}})
                      .status,
                  200u);
        auto confirm = scope(topic);
        confirm["blob_id"] = id;
        EXPECT_EQ(who.call(verb::post, "/api/blob-confirm", confirm).status, 200u);
        return id;
    }
    // An empty ws means the fixture's own workspace; another id asks for the same blob under a
    // workspace it does not belong to.
    unsigned download_status(const workspace_client &who, const std::string &blob, const std::string &ws = "") {
        return who.get("/api/workspaces/" + (ws.empty() ? workspace_id : ws) + "/blobs/" + blob).status;
    }
};

TEST_F(TopicBlobs, ViewersUploadAndReadBackAndEqualBytesAreTakenOverInTheSameTopicOnly) {
    const auto blob = upload(member, general);
    const auto read = owner.get("/api/workspaces/" + workspace_id + "/blobs/" + blob);
    ASSERT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, bytes);
    EXPECT_EQ(read.header("content-type"), "image/png");
    const auto link = member.get("/api/workspaces/" + workspace_id + "/blobs/" + blob + "/signed-url");
    ASSERT_EQ(link.status, 200u);
    // The signed link is fetched through the bare service, with no Authorization header, so the
    // URL alone has to carry the permission.
    EXPECT_EQ(service.get(local_target(link.json().at("url").as_string())).body, bytes);

    // Again in the same topic: the stored blob, no transfer. In the private topic: its own blob,
    // which only that topic's viewers read.
    const auto again = owner.call(verb::post, "/api/blob-presign", scope(general)).json();
    EXPECT_EQ(again.at("deduplicated"), true);
    EXPECT_EQ(again.at("blob_id").as_string(), blob);
    EXPECT_TRUE(again.at("upload_url").is_null());
    const auto hidden = upload(owner, secret);
    // The bytes and the uploader's rights are the same in both topics, so only the topic can
    // account for the separate blob.
    EXPECT_NE(hidden, blob);
    EXPECT_EQ(download_status(owner, hidden), 200u);
    // 404 and not 403, so a member who may not see the topic is not told that the blob exists.
    EXPECT_EQ(download_status(member, hidden), 404u);
    EXPECT_EQ(member.get("/api/workspaces/" + workspace_id + "/blobs/" + hidden + "/signed-url").status, 404u);
    EXPECT_EQ(download_status(outsider, blob), 404u);

    // A direct upload, and every blob only under its own workspace and kind.
    const auto direct = member.call(verb::post, "/api/workspaces/" + workspace_id + "/topics/" + general + "/blobs",
                                    boost::json::value(nullptr));
    EXPECT_EQ(direct.status, 400u); // empty body
    // Goes past workspace_client, whose call() would serialize the content as JSON; here the raw
    // bytes are the body.
    const auto raw = service.send(verb::post, "/api/workspaces/" + workspace_id + "/topics/" + general + "/blobs", "<svg/>",
                                  {{"authorization", "Bearer " + member.token()}, {"content-type", "application/octet-stream"}});
    ASSERT_EQ(raw.status, 200u) << raw.body;
    const std::string svg(raw.json().at("blob_id").as_string());
    const auto served = owner.get("/api/workspaces/" + workspace_id + "/blobs/" + svg);
    // rfind at position 0 is a starts-with test. SVG can carry script, so it has to be offered as
    // a download and not shown inline.
    EXPECT_EQ(served.header("content-disposition").rfind("attachment", 0), 0u);
    const auto elsewhere = outsider.create_workspace("Elsewhere");
    // The outsider owns this workspace and so passes its membership check; the 404 must come from
    // the blob belonging elsewhere.
    EXPECT_EQ(download_status(outsider, blob, elsewhere), 404u);
    EXPECT_EQ(owner.get("/api/vault-upload/" + blob).status, 404u);
    // The second is ".." percent-encoded, so the id is tried both plain and as something that only
    // turns into a path step once decoded.
    for (const char *bad : {"..", "%2e%2e"})
        EXPECT_EQ(download_status(owner, bad), 404u) << bad;
}

TEST_F(TopicBlobs, PresignAndConfirmCheckTheTopicTheHashAndTheUploader) {
    struct presign_case {
        std::string name;
        const workspace_client *who;
        object body;
        unsigned status;
        std::string code;
    };
    auto bad_hash = scope(general);
    // The right length for a SHA-256 in hex but with no hex digit in it, so a length check alone
    // would let it through.
    bad_hash["content_sha256_hex"] = std::string(64, 'G');
    auto bad_topic = scope(general);
    bad_topic["topic_id"] = "../x";
    // Someone outside the workspace is told so with 403, while a member asking for a private topic
    // gets the 404 of a topic that does not exist. The last two fail on the form of the input.
    const std::vector<presign_case> cases{
        {"outsider", &outsider, scope(general), 403, "NOT_MEMBER"},
        {"private topic", &member, scope(secret), 404, "NOT_FOUND"},
        {"hash not hex", &member, bad_hash, 400, "INVALID_INPUT"},
        {"topic not an id", &member, bad_topic, 400, "INVALID_INPUT"},
    };
    for (const auto &c : cases) {
        const auto answer = c.who->call(verb::post, "/api/blob-presign", c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.code(), c.code) << c.name;
    }

    const auto slot = member.call(verb::post, "/api/blob-presign", scope(general)).json();
    const std::string id(slot.at("blob_id").as_string());
    auto confirm = scope(general);
    confirm["blob_id"] = id;
    // The slot exists but nothing has been PUT yet, so there is no object to confirm.
    EXPECT_EQ(member.call(verb::post, "/api/blob-confirm", confirm).code(), "OBJECT_NOT_FOUND");
    // As long as the announced bytes, so a size check passes and only the hash can tell them
    // apart.
    const auto other_bytes = std::string(bytes.size(), 'z');
    // The PUT itself succeeds with the wrong bytes; the mismatch is reported at confirm.
    ASSERT_EQ(service.send(verb::put, local_target(slot.at("upload_url").as_string()), other_bytes,
                           {{"content-type", "application/octet-stream"}})
                  .status,
              200u);
    EXPECT_EQ(member.call(verb::post, "/api/blob-confirm", confirm).code(), "HASH_MISMATCH");
    // The owner can see the topic and sends the very same body, so only being someone other than
    // the uploader stands in the way.
    EXPECT_EQ(owner.call(verb::post, "/api/blob-confirm", confirm).status, 404u); // not the uploader
    auto moved = confirm;
    // The slot was given for the general topic; naming another at confirm must not carry the blob
    // over there.
    moved["topic_id"] = secret;
    EXPECT_EQ(member.call(verb::post, "/api/blob-confirm", moved).status, 404u);
    EXPECT_EQ(download_status(member, id), 404u); // never confirmed
}

} // namespace
} // namespace zev::server::testing
