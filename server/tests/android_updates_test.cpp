// The Android update feed offers the uploaded package to older clients only, with the checksum of
// the very bytes the download serves.
#include "support/service_fixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

namespace zev::server::testing {
namespace {

using boost::json::object;

// The tests run a real service and talk to it over HTTP: they put package bytes into its data
// directory, set a version through a control route, and compare the feed's answer with what the
// download route serves. Package and version are set separately, so a test can have one without
// the other, and an offer needs both. Expected checksums are computed here from the bytes,
// independently of the service. Each test gets its own fixture object, so nothing set in one
// carries over through it.
std::string sha256_of(const std::string &bytes) {
    EXPECT_GE(sodium_init(), 0);
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

class AndroidUpdates : public ::testing::Test {
  protected:
    running_service service_;
    const std::string feed_ = "/api/mobile/android-updates/";

    std::filesystem::path package_file() {
        return service_.app().config.data_dir / "static" / "android" / "zev-latest.apk";
    }

    // Writes beside and renames, as an upload does.
    void place_package(const std::string &bytes) {
        std::filesystem::create_directories(package_file().parent_path());
        const auto partial = package_file().string() + ".partial";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the rename. A named stream still open here could leave the renamed
        // package short.
        std::ofstream(partial, std::ios::binary) << bytes;
        std::filesystem::rename(partial, package_file());
    }

    void publish_version(const std::string &version) {
        service_.control("/__test/updates", object{{"android", {{"version", version}, {"notes", "Исправления"}}}});
    }
};

TEST_F(AndroidUpdates, OffersThePackageOnlyToOlderClients) {
    // The space ends the \x04 escape. A hex digit directly after it would be read as part of the
    // escape.
    const std::string bytes = "PK\x03\x04 release 4.3.0";
    place_package(bytes);
    publish_version("4.3.0");
    const struct {
        const char *client;
        unsigned status;
    } cases[] = {
        {"4.2.18", 200}, {"0.0.0", 200},  {"4.3.0", 204},       {"4.3", 204},     {"4.3.0.0", 204},
        {"4.10.0", 204}, {"5", 204},      {"v4.2.9", 200},      {"abc", 400},     {"..", 400},
        {"-1", 400},     {"4.2%2F..", 400}, {"%3Cscript%3E", 400}, {"4.2.18%20", 400},
    };
    for (const auto &c : cases)
        EXPECT_EQ(service_.get(feed_ + c.client).status, c.status) << c.client;
    // Digits alone are a valid version, as "5" shows above, yet 33 of them are refused instead of
    // being compared.
    EXPECT_EQ(service_.get(feed_ + std::string(33, '1')).status, 400u);

    const auto offer = service_.get(feed_ + "4.2.18", {{"x-quen-client-version", "4.2.18"}});
    ASSERT_EQ(offer.status, 200u) << offer.body;
    const auto manifest = offer.json().as_object();
    EXPECT_EQ(manifest.at("version").as_string(), "4.3.0");
    EXPECT_EQ(manifest.at("notes").as_string(), "Исправления");
    EXPECT_EQ(manifest.at("url").as_string(),
              "http://127.0.0.1:" + std::to_string(service_.port()) + "/static/android/zev-latest.apk");
    EXPECT_EQ(manifest.at("sha256").as_string(), sha256_of(bytes));

    const auto download = service_.get("/static/android/zev-latest.apk");
    EXPECT_EQ(download.status, 200u);
    EXPECT_EQ(download.body, bytes);
    EXPECT_EQ(download.header("content-type"), "application/octet-stream");
    EXPECT_TRUE(download.header("content-disposition").starts_with("attachment"));
}

TEST_F(AndroidUpdates, TheChecksumFollowsAReplacedPackage) {
    place_package("PK first build");
    // The version is published once and stays the same, so the second checksum can only change
    // because the file did.
    publish_version("4.3.0");
    EXPECT_EQ(service_.get(feed_ + "4.2.18").json().at("sha256").as_string(), sha256_of("PK first build"));
    // Same size, new bytes: a checksum kept from the first file would now be wrong.
    place_package("PK other build");
    EXPECT_EQ(service_.get(feed_ + "4.2.18").json().at("sha256").as_string(), sha256_of("PK other build"));
}

TEST_F(AndroidUpdates, AnswersNoUpdateWithoutAPackageOrAVersion) {
    publish_version("4.3.0");
    EXPECT_EQ(service_.get(feed_ + "4.2.18").status, 204u) << "a version but no package";
    EXPECT_EQ(service_.get("/static/android/zev-latest.apk").status, 404u);

    // The size makes the control route supply a package of that many bytes, with no place_package
    // call. Notes are left out and must come back as an empty string, not as a missing key.
    service_.control("/__test/updates", object{{"android", {{"version", "4.3.0"}, {"size", 70'000}}}});
    const auto offer = service_.get(feed_ + "4.2.18");
    ASSERT_EQ(offer.status, 200u);
    EXPECT_EQ(offer.json().at("notes").as_string(), "");
    const auto download = service_.get("/static/android/zev-latest.apk");
    EXPECT_EQ(download.body.size(), 70'000u);
    EXPECT_EQ(offer.json().at("sha256").as_string(), sha256_of(download.body));

    // Null withdraws version and package together: the feed falls back to 204 and the download to
    // 404.
    service_.control("/__test/updates", object{{"android", nullptr}});
    EXPECT_EQ(service_.get(feed_ + "4.2.18").status, 204u);
    EXPECT_EQ(service_.get("/static/android/zev-latest.apk").status, 404u);

    place_package("PK uploaded, version not set");
    // 0.0.0 is offered an update whenever there is one, so this 204 comes from the missing
    // version.
    EXPECT_EQ(service_.get(feed_ + "0.0.0").status, 204u) << "a package but no version";
}

TEST_F(AndroidUpdates, TestSwitchesBreakTheManifestAndRefuseBadValues) {
    place_package("PK");
    publish_version("4.3.0");
    // The switch holds for later requests until it is set again, which is why "ok" must be
    // restored before the last feed check.
    service_.control("/__test/config", object{{"android_manifest", "no_sha256"}});
    const auto partial = service_.get(feed_ + "4.2.18");
    ASSERT_EQ(partial.status, 200u);
    EXPECT_FALSE(partial.json().as_object().contains("sha256"));
    service_.control("/__test/config", object{{"android_manifest", "error_500"}});
    EXPECT_EQ(service_.get(feed_ + "4.2.18").status, 500u);
    service_.control("/__test/config", object{{"android_manifest", "ok"}});
    EXPECT_EQ(service_.get(feed_ + "4.2.18").status, 200u);

    EXPECT_EQ(service_.post_json("/__test/config", R"({"android_manifest": "maybe"})").status, 400u);
    for (const auto *body : {R"({"android": {"version": "../x"}})", R"({"android": {"version": 5}})",
                             R"({"android": {"version": "4.4", "size": 999999999}})",
                             R"({"android": {"version": "4.4", "notes": ["<b>"]}})", R"({"android": "4.4"})"})
        EXPECT_EQ(service_.post_json("/__test/updates", body).status, 400u) << body;
    // Several refused bodies carried the acceptable version 4.4. Still seeing 4.3.0 shows that a
    // body with one bad field is dropped whole, not applied in part.
    EXPECT_EQ(service_.get(feed_ + "4.2.18").json().at("version").as_string(), "4.3.0");
}

} // namespace
} // namespace zev::server::testing
