// Blob uploads and downloads over real HTTP: presign → PUT → confirm, direct uploads, who may
// read what, signed URLs that cannot be bent, the same bytes stored once, and uploads that a
// browser could run (HTML, SVG) served only as downloads.
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zev::server::testing {
namespace {

namespace json = boost::json;

// The tests act as seeded users, each with a bearer token, against a running service. Bytes arrive
// either by presign, PUT and confirm, or by one direct POST, and both ways yield a blob id that
// the read and signed-url routes take. Ids and files are not one to one, because equal bytes share
// a file, so storage is checked by counting files under the blob root. Control routes move the
// clock, add contacts and switch presigning off. Steps within a test build on each other, and file
// counts include everything stored so far.
const std::string ai_bot = "00000000-0000-4000-8000-000000000002";

// The helpers hand back the reply unchecked, so the same call serves both accepted and refused
// cases. The exceptions are presign, which expects 200, and vault_of, which needs an id in the
// answer.
class BlobRoutes : public service_test {
  protected:
    // Returned by value, so callers can add a content type to their own copy.
    std::map<std::string, std::string> bearer(const seeded_user &user) const {
        return {{"authorization", "Bearer " + user.token}};
    }
    reply json_call(const std::string &target, const seeded_user &user, const json::value &body) const {
        auto headers = bearer(user);
        headers["content-type"] = "application/json";
        return service.send(http::verb::post, target, json::serialize(body), headers);
    }
    reply raw_post(const std::string &target, const seeded_user &user, const std::string &bytes) const {
        auto headers = bearer(user);
        headers["content-type"] = "application/octet-stream";
        return service.send(http::verb::post, target, bytes, headers);
    }
    // Makes a new vault on each call. If creation fails and the answer has no id, at() throws and
    // the test fails here.
    std::string vault_of(const seeded_user &user) {
        return std::string(json_call("/api/vaults", user, {{"name", "Сейф"}}).json().at("id").as_string());
    }
    // The path and query of an absolute URL, to send to the main listener.
    static std::string local_target(std::string_view url) {
        const auto scheme = url.find("://");
        return std::string(url.substr(url.find('/', scheme + 3)));
    }
    json::object presign(const seeded_user &user, const std::string &vault, std::size_t size) {
        const auto answer = json_call("/api/blob-presign", user,
                                      {{"domain", "vault"}, {"vault_id", vault}, {"byte_size", size}});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one.
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return answer.json().as_object();
    }
    // Sends no bearer token: the signature in the URL is all that authorizes the PUT.
    reply put(const std::string &upload_url, const std::string &bytes) const {
        return service.send(http::verb::put, local_target(upload_url), bytes,
                            {{"content-type", "application/octet-stream"}});
    }
    reply confirm(const seeded_user &user, const std::string &vault, const std::string &blob, std::size_t size) const {
        return json_call("/api/blob-confirm", user,
                         {{"domain", "vault"}, {"blob_id", blob}, {"vault_id", vault}, {"byte_size", size}});
    }
    std::size_t stored_files() {
        std::size_t count = 0;
        const auto root = service.app().blob_files.root();
        // The walk is recursive because blobs lie in subdirectories, which are not counted
        // themselves. The root must exist even when a count of zero is expected, since the
        // iterator throws on a missing directory.
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }
};

TEST_F(BlobRoutes, APresignedVaultUploadComesBackByteIdenticalAndEqualBytesAreStoredOnce) {
    const auto ann = service.seed_user("ann");
    const auto vault = vault_of(ann);
    // The pattern runs through the values 0 to 250 and repeats every 251 bytes. It therefore
    // contains zero and non-text bytes, and because 251 is odd, a block of 256 or 4096 bytes that
    // is lost or moved changes the content.
    std::string bytes(300'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);

    std::vector<std::string> ids;
    // Both rounds send the same bytes through separate presigns. They must end with two ids but
    // one file.
    for (int round = 0; round < 2; ++round) {
        const auto slot = presign(ann, vault, bytes.size());
        // False in the second round too, although the bytes are already stored: the client is
        // still expected to PUT them.
        EXPECT_EQ(slot.at("deduplicated"), false);
        const std::string url(slot.at("upload_url").as_string());
        EXPECT_TRUE(url.starts_with("https://127.0.0.1:")) << url;
        const std::string id(slot.at("blob_id").as_string());
        // Confirming before the PUT fails but does not spoil the slot, since the same id is
        // confirmed two steps later.
        EXPECT_EQ(confirm(ann, vault, id, bytes.size()).code(), "OBJECT_NOT_FOUND");
        EXPECT_EQ(put(url, bytes).status, 200u);
        EXPECT_EQ(confirm(ann, vault, id, bytes.size()).json().at("blob_id").as_string(), id);
        EXPECT_EQ(confirm(ann, vault, id, bytes.size()).status, 200u); // idempotent
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(stored_files(), 1u);
    for (const auto &id : ids) {
        const auto back = service.get("/api/vault-upload/" + id, bearer(ann));
        EXPECT_EQ(back.status, 200u);
        EXPECT_EQ(back.body, bytes);
        EXPECT_EQ(back.header("content-disposition"), "attachment");
    }
    // A direct upload of the same bytes shares the file too; deleting the vault frees it.
    const auto direct = raw_post("/api/vault-upload?vault_id=" + vault, ann, bytes);
    EXPECT_EQ(direct.status, 200u);
    EXPECT_EQ(stored_files(), 1u);
    // The vault holds three blobs by now, two presigned and one direct, all on one file. The file
    // goes only when the last of them does, so a count of zero shows that all three references
    // were released.
    EXPECT_EQ(service.send(http::verb::delete_, "/api/vaults/" + vault, {}, bearer(ann)).status, 200u);
    EXPECT_EQ(stored_files(), 0u);
    EXPECT_EQ(service.get("/api/vault-upload/" + ids[0], bearer(ann)).status, 404u);
}

TEST_F(BlobRoutes, AStoragePutWithABadSignatureIsRefusedAndStoresNothing) {
    const auto ann = service.seed_user("ann");
    const auto vault = vault_of(ann);
    const std::string bytes = "twelve bytes";
    const auto slot = presign(ann, vault, bytes.size());
    const std::string url(slot.at("upload_url").as_string());
    const std::string id(slot.at("blob_id").as_string());
    // Both "&sig=" and "?exp=" are five characters long, so adding 5 lands on the first character
    // of the value.
    const auto sig_at = url.find("&sig=") + 5;
    const auto exp_at = url.find("?exp=") + 5;
    auto altered_sig = url;
    // An A becomes B and anything else becomes A, so the copy differs whatever the signature was.
    altered_sig[sig_at] = altered_sig[sig_at] == 'A' ? 'B' : 'A';
    auto later_exp = url;
    // Swaps one digit for another, so the expiry is still a well-formed number but not the one
    // that was signed.
    later_exp[exp_at + 2] = later_exp[exp_at + 2] == '9' ? '8' : '9';
    auto other_blob = url;
    other_blob.replace(other_blob.find(id), id.size(), "00000000-0000-4000-8000-000000000000");
    // The six URLs have a changed signature, a changed expiry, another blob id, no signature, and
    // a dot path in place of the id, plain and percent-encoded. All get the same status and code,
    // so the answer does not tell which part was wrong.
    for (const auto &bad : {altered_sig, later_exp, other_blob, url.substr(0, url.find("&sig=")),
                            url.substr(0, url.find(id)) + "..?" + url.substr(url.find('?') + 1),
                            url.substr(0, url.find(id)) + "%2e%2e?" + url.substr(url.find('?') + 1)}) {
        const auto answer = put(bad, bytes);
        EXPECT_EQ(answer.status, 403u) << bad;
        EXPECT_EQ(answer.code(), "SIGNATURE_INVALID") << bad;
    }
    // The signature is good here, but 18 bytes arrive where 12 were signed for, so the size check
    // answers instead.
    EXPECT_EQ(put(url, "a different length").code(), "SIZE_MISMATCH");
    EXPECT_EQ(stored_files(), 0u);

    // Expired: the clock moves past the URL's life.
    service.control("/__test/clock", {{"offset_ms", 11 * 60 * 1000}});
    // This unaltered URL got as far as the size check above, so only the passing of time explains
    // the 403.
    EXPECT_EQ(put(url, bytes).status, 403u);
    EXPECT_EQ(stored_files(), 0u);
    EXPECT_EQ(confirm(ann, vault, id, bytes.size()).code(), "OBJECT_NOT_FOUND");
}

TEST_F(BlobRoutes, OnlyTheUploaderConfirmsAndOnlyIntoTheirVault) {
    const auto ann = service.seed_user("ann");
    const auto eve = service.seed_user("eve");
    const auto vault = vault_of(ann);
    const auto eves_vault = vault_of(eve);
    const std::string bytes = "secret notes";
    const auto slot = presign(ann, vault, bytes.size());
    const std::string id(slot.at("blob_id").as_string());
    ASSERT_EQ(put(std::string(slot.at("upload_url").as_string()), bytes).status, 200u);
    // Eve names her own vault, so the refusal comes from her not being the uploader. The next line
    // turns it round: Ann is the uploader, but the vault is not hers.
    EXPECT_EQ(confirm(eve, eves_vault, id, bytes.size()).status, 404u);
    EXPECT_EQ(confirm(ann, eves_vault, id, bytes.size()).status, 404u);
    // Nobody presigns into another user's vault.
    EXPECT_EQ(json_call("/api/blob-presign", eve, {{"domain", "vault"}, {"vault_id", vault}, {"byte_size", 5}}).status,
              404u);
    EXPECT_EQ(raw_post("/api/vault-upload?vault_id=" + vault, eve, "x").status, 404u);
    // Ann's confirm comes after the refused ones on purpose: it shows that they neither claimed
    // nor discarded the upload.
    ASSERT_EQ(confirm(ann, vault, id, bytes.size()).status, 200u);
    // Being signed in is not enough to read a confirmed blob. The answer is 404, as for an id that
    // does not exist, so it does not reveal that the blob is there.
    EXPECT_EQ(service.get("/api/vault-upload/" + id, bearer(eve)).status, 404u);
    EXPECT_EQ(service.get("/api/vault-upload/" + id + "/signed-url", bearer(eve)).status, 404u);
}

TEST_F(BlobRoutes, PresignRefusesBadBodiesAndCanBeSwitchedOff) {
    const auto ann = service.seed_user("ann");
    const auto vault = vault_of(ann);
    // Each body has one fault: no size, a zero size, a size given as text, an unknown domain, and
    // a vault id that is not a string.
    const json::value bad[] = {
        json::object{{"domain", "vault"}, {"vault_id", vault}},
        json::object{{"domain", "vault"}, {"vault_id", vault}, {"byte_size", 0}},
        json::object{{"domain", "vault"}, {"vault_id", vault}, {"byte_size", "12"}},
        json::object{{"domain", "../etc"}, {"vault_id", vault}, {"byte_size", 12}},
        json::object{{"domain", "vault"}, {"vault_id", json::array{}}, {"byte_size", 12}},
    };
    for (const auto &body : bad)
        EXPECT_EQ(json_call("/api/blob-presign", ann, body).status, 400u) << json::serialize(body);
    // One byte over 25 MiB (25 * 1024 * 1024 = 26,214,400). The body is well formed, so the answer
    // is 413 and not 400.
    EXPECT_EQ(json_call("/api/blob-presign", ann,
                        {{"domain", "vault"}, {"vault_id", vault}, {"byte_size", 26'214'401}})
                  .status,
              413u);
    service.control("/__test/presign", {{"available", false}});
    EXPECT_EQ(json_call("/api/blob-presign", ann, {{"domain", "vault"}, {"vault_id", vault}, {"byte_size", 5}}).code(),
              "PRESIGN_NOT_AVAILABLE");
}

TEST_F(BlobRoutes, DirectChatBlobsAreReadByTheirTwoSidesOnly) {
    const auto ann = service.seed_user("ann");
    const auto eve = service.seed_user("eve");
    const std::string png("\x89PNG\r\n\x1a\n-picture-");
    // Ann has no contacts yet, but this peer accepts her upload all the same. The other strangers
    // tried below are answered with NOT_CONTACT.
    const auto uploaded = raw_post("/api/dm-uploads?peer_id=" + ai_bot + "&mime=image/png", ann, png);
    ASSERT_EQ(uploaded.status, 200u) << uploaded.body;
    const std::string id(uploaded.json().at("blob_id").as_string());

    const auto mine = service.get("/api/dm-uploads/" + id, bearer(ann));
    EXPECT_EQ(mine.body, png);
    EXPECT_EQ(mine.header("content-type"), "image/png");
    EXPECT_EQ(mine.header("content-disposition"), "inline");
    EXPECT_EQ(mine.header("x-content-type-options"), "nosniff");
    // Another user's blob and ids that try to leave the blob store are not found.
    for (const auto &path : {"/api/dm-uploads/" + id, std::string("/api/dm-uploads/.."),
                                   std::string("/api/dm-uploads/%2e%2e"), "/api/dm-uploads/" + id + "%00",
                                   std::string("/api/dm-uploads/..%2f..%2fzev.sqlite3")}) {
        // The first path is the real id, so it tests Eve's access, and the rest test the parsing
        // of ids. The body is searched as well, so an error answer that still carried the picture
        // would fail.
        const auto answer = service.get(path, bearer(eve));
        EXPECT_NE(answer.status, 200u) << path;
        EXPECT_EQ(answer.body.find("PNG"), std::string::npos) << path;
    }
    EXPECT_EQ(service.get("/api/dm-uploads/" + id + "/signed-url", bearer(eve)).status, 404u);
    EXPECT_EQ(service.get("/api/dm-uploads/" + id).status, 401u);

    // Only to a peer one may write to; nothing is stored otherwise.
    EXPECT_EQ(raw_post("/api/dm-uploads?peer_id=" + eve.id, ann, png).code(), "NOT_CONTACT");
    EXPECT_EQ(raw_post("/api/dm-uploads?peer_id=00000000-0000-4000-8000-000000000001", ann, png).code(), "NOT_CONTACT");
    EXPECT_EQ(raw_post("/api/dm-uploads?peer_id=..", ann, png).code(), "NOT_CONTACT");
    // The peer is allowed here, so the 400 is about the empty body.
    EXPECT_EQ(raw_post("/api/dm-uploads?peer_id=" + ai_bot, ann, "").status, 400u);
    // Only Ann's first picture is on disk. The count must be taken before the upload for Bob adds
    // a second file.
    EXPECT_EQ(stored_files(), 1u);

    // A contact is a peer: both sides read the blob.
    const auto bob = service.seed_user("bob");
    // The contact is seeded between the two existing users by name, and must be in place before
    // the upload, because the peer is checked then.
    service.control("/__test/seed", json::object{{"contacts", json::array{json::array{"ann", "bob"}}}});
    const auto shared = raw_post("/api/dm-uploads?peer_id=" + bob.id, ann, "for bob");
    ASSERT_EQ(shared.status, 200u) << shared.body;
    const std::string shared_id(shared.json().at("blob_id").as_string());
    EXPECT_EQ(service.get("/api/dm-uploads/" + shared_id, bearer(bob)).body, "for bob");
    EXPECT_EQ(service.get("/api/dm-uploads/" + shared_id, bearer(eve)).status, 404u);
}

TEST_F(BlobRoutes, HtmlAndSvgUploadsAreServedAsDownloadsNeverAsPages) {
    const auto ann = service.seed_user("ann");
    const auto vault = vault_of(ann);
    struct upload_case {
        std::string bytes;
        std::string mime;
    };
    for (const auto &c : {upload_case{"<html><script>alert(1)</script></html>", "text/html"},
                          upload_case{"<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'/>", "image/svg+xml"}}) {
        SCOPED_TRACE(c.mime);
        const auto dm = raw_post("/api/dm-uploads?peer_id=" + ai_bot + "&mime=" + c.mime, ann, c.bytes);
        // No type is declared here, unlike for the direct-chat upload. These bytes are stored as
        // of unknown type, which is what lets the image hint at the end of the loop take effect.
        const auto in_vault = raw_post("/api/vault-upload?vault_id=" + vault, ann, c.bytes);
        const std::string dm_id(dm.json().at("blob_id").as_string());
        const std::string vault_id(in_vault.json().at("blob_id").as_string());
        const auto signed_dm = service.get("/api/dm-uploads/" + dm_id + "/signed-url?display=chat", bearer(ann)).json();
        const auto signed_vault =
            service.get("/api/vault-upload/" + vault_id + "/signed-url?mime=" + c.mime, bearer(ann)).json();
        // The same bytes are fetched four ways, by the two plain routes and by their two signed
        // URLs, and each must apply the same headers.
        for (const auto &target : {"/api/dm-uploads/" + dm_id, "/api/vault-upload/" + vault_id,
                                   local_target(signed_dm.at("url").as_string()),
                                   local_target(signed_vault.at("url").as_string())}) {
            const auto served = service.get(target, bearer(ann));
            EXPECT_EQ(served.status, 200u) << target;
            EXPECT_EQ(served.body, c.bytes);
            EXPECT_EQ(served.header("content-type"), "application/octet-stream") << target;
            EXPECT_EQ(served.header("content-disposition"), "attachment") << target;
            EXPECT_EQ(served.header("x-content-type-options"), "nosniff");
            EXPECT_EQ(served.header("content-security-policy"), "sandbox");
        }
        // A viewer's image hint names bytes of unknown type an image: never a page, and not sniffed.
        const auto hinted = service.get(local_target(
            service.get("/api/vault-upload/" + vault_id + "/signed-url?mime=image/png", bearer(ann)).json().at("url").as_string()));
        EXPECT_EQ(hinted.header("content-type"), "image/png");
        EXPECT_EQ(hinted.header("x-content-type-options"), "nosniff");
    }
}

TEST_F(BlobRoutes, ASignedUrlServesItsBlobUntilItExpiresAndNeverWhenAltered) {
    const auto ann = service.seed_user("ann");
    // The space after \xa3 matters: "a" is a hex digit and would be read into the escape. No type
    // is declared in the upload, so the video/webm expected below comes from these first four
    // bytes.
    const std::string bytes("\x1a\x45\xdf\xa3 a webm clip");
    const auto id = std::string(
        raw_post("/api/dm-uploads?peer_id=" + ai_bot, ann, bytes).json().at("blob_id").as_string());
    // Read before the request, so the service's own clock reading can only be equal or later. With
    // a life of 600 seconds the expiry may be 601 past this value if a second ticks over in
    // between.
    const auto before = service.app().now_s();
    const auto answer = service.get("/api/dm-uploads/" + id + "/signed-url", bearer(ann)).json();
    const auto expires = answer.at("expires_at").as_int64();
    EXPECT_GE(expires, before + 590); // seconds, about ten minutes
    EXPECT_LE(expires, before + 601);
    const auto target = local_target(answer.at("url").as_string());
    EXPECT_TRUE(target.starts_with("/_blob/"));

    // Fetched without a bearer token: the URL alone grants the read.
    const auto fetched = service.get(target);
    EXPECT_EQ(fetched.body, bytes);
    EXPECT_EQ(fetched.header("content-type"), "video/webm");
    // Range ends are inclusive, so 0-3 is four bytes.
    const auto range = service.get(target, {{"range", "bytes=0-3"}});
    EXPECT_EQ(range.status, 206u);
    EXPECT_EQ(range.body, bytes.substr(0, 4));

    auto altered = target;
    // "/_blob/" takes seven characters, so index 10 is the fourth character of the token.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    for (const auto &bad : {altered, std::string("/_blob/.."), std::string("/_blob/%2e%2e"), target + "A"})
        EXPECT_EQ(service.get(bad).status, 403u) << bad;
    // 601 seconds ahead, one more than the URL's life of 600.
    service.control("/__test/clock", {{"offset_ms", 601 * 1000}});
    EXPECT_EQ(service.get(target).status, 403u);
}

} // namespace
} // namespace zev::server::testing
