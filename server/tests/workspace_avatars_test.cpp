// A workspace's picture over the real routes: who may set it, what bytes are kept, and how the
// stored picture is served.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

#include "api/workspace_records.h"

#include <filesystem>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Uploads small made-up pictures and bad bodies to one team workspace, then checks the answer, the
// caller's workspace list, the media URL and the files on disk. The fixture seeds four users, lets
// the first create the team and adds two of the others. Uploads go through one helper. The refusal
// tests look at both the list and the folder, so a refused call that still wrote a file, or
// changed the URL without one, would show.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'p');
const std::string jpeg_bytes = std::string("\xff\xd8\xff\xe0", 4) + std::string(64, 'j');
// The length is given because of the three zero bytes after \x10: built from the bare literal, the
// string would stop after 5 characters instead of holding the 16-byte header.
const std::string webp_bytes = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(64, 'w');

class WorkspaceAvatars : public service_test {
  protected:
    // Runs after the members below are built, so the team and both users exist by then. otto is
    // left out on purpose, as the caller with no membership.
    void SetUp() override {
        owner.add_member(team, "adam", "admin");
        owner.add_member(team, "mia");
    }

    // Sends the bytes as the raw request body. An empty `workspace_id` means the team, so this
    // helper can't try an empty ID. Any other value goes into the path as written, which lets a
    // test pass "%2F" through.
    reply upload(const workspace_client &who, const std::string &bytes, const std::string &type = "image/png",
                 const std::string &workspace_id = {}) {
        return service.send(verb::post, "/api/workspaces/" + (workspace_id.empty() ? team : workspace_id) + "/avatar", bytes,
                            {{"Authorization", "Bearer " + who.token()}, {"Content-Type", type}});
    }

    // The stored pictures on disk.
    std::size_t stored_files() {
        std::size_t count = 0;
        // The folder comes with the first picture.
        const auto folder = service.app().config.data_dir / "workspace-avatars";
        // The directory iterator throws on a missing folder, so a service that has stored nothing
        // yet must be answered here with 0.
        if (!std::filesystem::exists(folder))
            return 0;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    // The workspace's `avatar_url` in the caller's list: the URL, "null" or "not listed".
    std::string listed_avatar_url(const workspace_client &who) {
        const auto listed = who.get("/api/workspaces").json();
        for (const auto &workspace : listed.at("workspaces").as_array()) {
            if (workspace.at("id").as_string() != team)
                continue;
            // `at` throws when the key is missing, so a list without `avatar_url` fails the test,
            // while a JSON null comes back as the text "null".
            const auto &url = workspace.at("avatar_url");
            return url.is_string() ? std::string(url.as_string()) : boost::json::serialize(url);
        }
        return "not listed";
    }

    workspace_client owner{service, service.seed_user("olga")};
    workspace_client admin{service, service.seed_user("adam")};
    workspace_client member{service, service.seed_user("mia")};
    workspace_client outsider{service, service.seed_user("otto")};
    // Must stay below `owner`: members are initialised in the order they are declared, and this
    // one already makes a call through `owner`.
    std::string team = owner.create_workspace("Team");
};

TEST_F(WorkspaceAvatars, OwnersAndAdminsSetAPictureThatEveryMemberSeesAndAnyoneCanLoad) {
    const auto first = upload(owner, png_bytes, "application/octet-stream");
    ASSERT_EQ(first.status, 200u) << first.body;
    const auto url = std::string(first.json().at("avatar_url").as_string());
    EXPECT_TRUE(url.starts_with("/media/workspace-avatars/")) << url;
    // All four entries hold the same URL. The whole object is compared, so an added or missing key
    // fails too.
    EXPECT_EQ(first.json().at("avatar"), (object{{"original_url", url}, {"original_list_url", url},
                                                 {"terminal_url", url}, {"terminal_list_url", url}}));
    EXPECT_EQ(listed_avatar_url(member), url);
    EXPECT_EQ(member.get("/api/workspaces").json().at("workspaces").as_array()[0].at("avatar").at("original_url").as_string(), url);

    // Asked through the service without a client's token, unlike the list calls above.
    const auto served = service.get(url);
    ASSERT_EQ(served.status, 200u);
    EXPECT_EQ(served.body, png_bytes);
    EXPECT_EQ(served.header("content-type"), "image/png");
    EXPECT_EQ(served.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(served.header("content-disposition"), "inline");

    // The client's declared type counts for nothing: the bytes decide.
    const auto second = upload(admin, webp_bytes, "image/png");
    ASSERT_EQ(second.status, 200u) << second.body;
    const auto second_url = std::string(second.json().at("avatar_url").as_string());
    EXPECT_NE(second_url, url);
    EXPECT_EQ(service.get(second_url).header("content-type"), "image/webp");
    // The third upload. Two pictures have been replaced by now, so one file must remain and both
    // earlier URLs must be dead.
    ASSERT_EQ(upload(owner, jpeg_bytes, "image/jpeg").status, 200u);
    // A replaced picture is gone from the disk and from its URL.
    EXPECT_EQ(stored_files(), 1u);
    EXPECT_EQ(service.get(url).status, 404u);
    EXPECT_EQ(service.get(second_url).status, 404u);
}

TEST_F(WorkspaceAvatars, RefusesCallersWithoutTheRightAndKeepsThePicture) {
    const auto url = std::string(upload(owner, png_bytes).json().at("avatar_url").as_string());
    // A plain member is told that the right is missing. An outsider, an unknown ID and a malformed
    // ID share one answer, so a caller can't learn from it whether a workspace exists.
    const struct {
        const char *why;
        const workspace_client &who;
        std::string workspace_id;
        unsigned status;
        std::string code;
    } refusals[] = {
        {"a member calling the route directly", member, team, 403, "FORBIDDEN_ADMIN"},
        {"someone outside the workspace", outsider, team, 403, "NOT_MEMBER"},
        {"an unknown workspace", owner, "0f8fad5b-d9cb-469f-a165-70867728950e", 403, "NOT_MEMBER"},
        {"a path that climbs", owner, "..%2F..%2Fetc", 403, "NOT_MEMBER"},
    };
    for (const auto &refusal : refusals) {
        // Sends a JPEG while a PNG is stored, so these are valid pictures and only the caller or
        // the workspace can be the reason for the refusal.
        const auto answer = upload(refusal.who, jpeg_bytes, "image/jpeg", refusal.workspace_id);
        EXPECT_EQ(answer.status, refusal.status) << refusal.why;
        EXPECT_EQ(answer.code(), refusal.code) << refusal.why;
    }
    EXPECT_EQ(service.send(verb::post, "/api/workspaces/" + team + "/avatar", png_bytes).status, 401u);
    EXPECT_EQ(listed_avatar_url(owner), url);
    EXPECT_EQ(stored_files(), 1u);
}

TEST_F(WorkspaceAvatars, KeepsOnlyPngJpegAndWebpWithinFiveMebibytes) {
    // The oversized body starts with a valid header, so only its size can refuse it: 72 bytes of
    // `png_bytes` plus 5,242,880 make 5,242,952. The last upload of this test pads with 5,242,808
    // instead and lands exactly on 5,242,880. An empty body gets 400, not the 415 of an unknown
    // type.
    const struct {
        const char *why;
        std::string bytes, type;
        unsigned status;
    } refusals[] = {
        {"SVG with a script", R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)", "image/svg+xml", 415},
        {"HTML declared as PNG", "<!doctype html><script>alert(document.cookie)</script>", "image/png", 415},
        {"GIF", std::string("GIF89a") + std::string(32, 'g'), "image/gif", 415},
        {"PDF", "%PDF-1.7 hello", "image/png", 415},
        {"over 5 MiB", png_bytes + std::string(5 * 1024 * 1024, 'x'), "image/png", 413},
        {"nothing", "", "image/png", 400},
    };
    for (const auto &refusal : refusals)
        EXPECT_EQ(upload(owner, refusal.bytes, refusal.type).status, refusal.status) << refusal.why;
    EXPECT_EQ(listed_avatar_url(owner), "null");
    EXPECT_EQ(stored_files(), 0u);
    // Exactly at the limit is fine.
    EXPECT_EQ(upload(owner, png_bytes + std::string(5 * 1024 * 1024 - png_bytes.size(), 'x')).status, 200u);
}

TEST_F(WorkspaceAvatars, ServesOnlyStoredNamesAndNeverAnythingRunnable) {
    // A file that is not a picture, put there behind the service's back, still goes out as a download.
    const std::string planted_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Writes straight to the store, so the upload route never checks these bytes and the serving
    // route has to choose harmless headers by itself.
    api::workspace_avatar_files(service.app()).write(planted_id, "<script>alert(1)</script>");
    const auto planted = service.get("/media/workspace-avatars/" + planted_id);
    ASSERT_EQ(planted.status, 200u);
    EXPECT_EQ(planted.header("content-type"), "application/octet-stream");
    EXPECT_EQ(planted.header("content-disposition"), "attachment");
    EXPECT_EQ(planted.header("x-content-type-options"), "nosniff");

    // The last name differs from the planted one only in its final digit: well formed, but with no
    // file behind it. It gets the same 404 as the malformed names.
    for (const char *name : {"..%2F..%2Fzev.sqlite3", "..", "ABCDEF", "0f8fad5b-d9cb-469f-a165-70867728950f"})
        EXPECT_EQ(service.get(std::string("/media/workspace-avatars/") + name).status, 404u) << name;
}

TEST_F(WorkspaceAvatars, DeletingTheWorkspaceRemovesItsPicture) {
    ASSERT_EQ(upload(owner, png_bytes).status, 200u);
    // The upload above is asserted first, as the count of 0 would otherwise hold even if nothing
    // had ever been stored.
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + team).status, 200u);
    EXPECT_EQ(stored_files(), 0u);
}

} // namespace
} // namespace zev::server::testing
