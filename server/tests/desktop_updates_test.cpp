// The desktop update feed offers a package only while its minisign signature holds for the
// configured key, and serves nothing but the package on offer.
#include "support/service_fixture.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

namespace zev::server::testing {
namespace {

// The libsodium length macro counts the terminating zero, which the encoder also writes. The last
// resize drops it: 42 bytes need a buffer of 57 and yield 56 characters.
std::string base64(const std::vector<unsigned char> &bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

// A throw-away minisign key pair that signs in the prehashed form.
struct signing_key {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    // Goes into both the public key file and the signatures, which is how minisign tells which key
    // a signature belongs to.
    std::array<unsigned char, 8> id{};

    // sodium_init() returns 1 when the library is already initialised, so only a negative value is
    // a failure. It has to precede key generation.
    signing_key() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk.data(), sk.data());
        randombytes_buf(id.data(), id.size());
    }

    // The encoded line is the algorithm mark, the key id and the public key: 2 + 8 + 32 = 42
    // bytes.
    [[nodiscard]] std::string public_file() const {
        std::vector<unsigned char> line{'E', 'd'};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), pk.begin(), pk.end());
        return "untrusted comment: minisign public key\n" + base64(line) + "\n";
    }

    // Returns the four lines of a minisign signature file. What gets signed is the 64-byte BLAKE2b
    // digest and not the content itself; the mark "ED", unlike the "Ed" of the key file, says so
    // to the verifier.
    [[nodiscard]] std::string sign(const std::string &content) const {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char *>(content.data()),
                           content.size(), nullptr, 0);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), sk.data());
        std::vector<unsigned char> line{'E', 'D'};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), signature.begin(), signature.end());
        const std::string comment = "timestamp:1800000000\tfile:zev-update.run\thashed";
        // The second signature covers the first one followed by the trusted comment, so neither
        // can be exchanged alone. The comment written out below must match these bytes exactly.
        std::vector<unsigned char> global_message(signature.begin(), signature.end());
        global_message.insert(global_message.end(), comment.begin(), comment.end());
        std::vector<unsigned char> global(crypto_sign_BYTES);
        crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), sk.data());
        return "untrusted comment: signature\n" + base64(line) + "\ntrusted comment: " + comment + "\n" +
               base64(global) + "\n";
    }
};

// Binary mode keeps the bytes identical to those that were signed. The temporary stream closes at
// the end of its statement, so the service can read the complete file at once.
void write_file(const std::filesystem::path &file, const std::string &content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The order of the members matters. service_ is built from configured_config(), which uses data_
// and configured_, so both must be declared before it. Destruction runs in reverse, so the service
// is gone before its directory object.
class DesktopUpdates : public ::testing::Test {
  protected:
    temp_dir data_;
    signing_key configured_;
    std::filesystem::path packages_ = data_.path() / "static" / "updates";
    running_service service_{configured_config()};
    const std::string content_ = "#!/bin/sh\necho installed\n";

    // Writes the public key file before the service is constructed with its path. content_ is not
    // initialised yet at this point and must not be used here.
    server_config configured_config() {
        auto config = test_config(data_.path());
        config.update_key_file = data_.path() / "update.pub";
        write_file(config.update_key_file, configured_.public_file());
        return config;
    }

    // Both files are on disk before the service is told about the package. The version comes from
    // this request and is not part of what sign() covers.
    void publish(const std::string &content, const std::string &signature, const std::string &version = "4.3.0") {
        write_file(packages_ / "zev-update.run", content);
        write_file(packages_ / "zev-update.run.minisig", signature);
        service_.control("/__test/updates",
                         boost::json::object{{"desktop", {{"package", "zev-update.run"}, {"version", version}, {"notes", "Исправления"}}}});
    }
};

TEST_F(DesktopUpdates, OffersASignedNewerPackageAndServesItsBytes) {
    publish(content_, configured_.sign(content_));
    // The last path segment is the version the client runs: 4.3.0 is newer than 4.2.18, so an
    // offer is due.
    const auto offer = service_.get("/api/desktop/updates/linux/x86_64/4.2.18");
    ASSERT_EQ(offer.status, 200u) << offer.body;
    const auto manifest = offer.json().as_object();
    EXPECT_EQ(manifest.at("version").as_string(), "4.3.0");
    EXPECT_EQ(manifest.at("notes").as_string(), "Исправления");
    EXPECT_TRUE(std::string(manifest.at("signature").as_string()).starts_with("untrusted comment: signature\n"));
    // Only the ending is compared, which leaves the host part of the address open.
    EXPECT_TRUE(std::string(manifest.at("url").as_string()).ends_with("/updates/packages/zev-update.run"));
    const auto package = service_.get("/updates/packages/zev-update.run");
    EXPECT_EQ(package.status, 200u);
    EXPECT_EQ(package.body, content_);
    EXPECT_EQ(package.header("content-type"), "application/octet-stream");
}

TEST_F(DesktopUpdates, AnswersNoUpdateUnlessTheSignatureHoldsAndTheVersionIsNewer) {
    // A second key pair with an id of its own, so its signatures are well formed but do not belong
    // to the configured key.
    const signing_key other;
    const struct {
        const char *name;
        std::string content, signature, version, target;
    } cases[] = {
        {"another key", content_, other.sign(content_), "4.3.0", "linux"},
        {"bytes altered after signing", content_ + "rm -rf ~\n", configured_.sign(content_), "4.3.0", "linux"},
        {"a broken signature file", content_, "untrusted comment: x\n<script>\n", "4.3.0", "linux"},
        {"the same version", content_, configured_.sign(content_), "4.2.18", "linux"},
        {"an older version", content_, configured_.sign(content_), "4.1.0", "linux"},
    };
    for (const auto &c : cases) {
        publish(c.content, c.signature, c.version);
        // 204 stands for "no update". The first three cases fail on the signature although 4.3.0
        // is newer; the last two are properly signed but 4.2.18 and 4.1.0 are not newer than the
        // client's 4.2.18.
        EXPECT_EQ(service_.get("/api/desktop/updates/" + c.target + "/x86_64/4.2.18").status, 204u) << c.name;
    }
    // The loop ended on an older version. Publishing a valid newer package again leaves the target
    // as the only reason for the next 204.
    publish(content_, configured_.sign(content_));
    EXPECT_EQ(service_.get("/api/desktop/updates/windows/x86_64/4.2.18").status, 204u);
    // A null entry withdraws the offer. The files stay on disk, yet the download must stop along
    // with the feed.
    service_.control("/__test/updates", boost::json::object{{"desktop", nullptr}});
    EXPECT_EQ(service_.get("/api/desktop/updates/linux/x86_64/4.2.18").status, 204u);
    EXPECT_EQ(service_.get("/updates/packages/zev-update.run").status, 404u);
}

TEST_F(DesktopUpdates, RefusesHostileNamesAndServesNoOtherFile) {
    publish(content_, configured_.sign(content_));
    // The signature file really lies beside the package, and two levels up from the packages
    // directory is the configured key file, so these paths would reach existing files if names
    // were not checked.
    for (const char *path : {"/updates/packages/zev-update.run.minisig", "/updates/packages/..%2F..%2Fupdate.pub",
                             "/updates/packages/..", "/updates/packages/.hidden"})
        EXPECT_EQ(service_.get(path).status, 404u) << path;
    // Malformed input is told apart from "no update": a version with markup or a target of 40
    // letters gets 400, not 204.
    EXPECT_EQ(service_.get("/api/desktop/updates/linux/x86_64/4.2.18%3Cscript%3E").status, 400u);
    EXPECT_EQ(service_.get("/api/desktop/updates/" + std::string(40, 'a') + "/x86_64/1.0").status, 400u);
    // A package name that climbs out of the directory, a version given as a number, and an array
    // where an object belongs must each be refused when the offer is set.
    for (const auto *body : {R"({"desktop": {"package": "../update.pub", "version": "9.0.0"}})",
                             R"({"desktop": {"package": "zev-update.run", "version": 9}})",
                             R"({"desktop": ["zev-update.run"]})"})
        EXPECT_EQ(service_.post_json("/__test/updates", body).status, 400u) << body;
}

} // namespace
} // namespace zev::server::testing
