// The pieces under blob storage: file names from ids only, signed URLs that cannot be bent,
// the served types, byte ranges and the PIN throttle.
#include "auth/keys.h"
#include "auth/failure_throttle.h"
#include "blobs/blob_files.h"
#include "blobs/blob_response.h"
#include "blobs/content_types.h"
#include "blobs/url_signing.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>

namespace zev::server {
namespace {

// These tests call the storage, signing, content type, response and throttle code directly,
// without a running service. Signing and throttling take the current time as an argument, so
// expiry is checked at exact moments without waiting. The type tests follow a blob's path: a type
// is chosen from the bytes at upload, a viewer's hint may replace it when it is unknown, and the
// response then decides between inline display and download. Signers built from the same fill byte
// share a key; a different fill gives a foreign one.
std::vector<unsigned char> test_key(unsigned char fill = 7) { return std::vector<unsigned char>(32, fill); }

// Only picks a random name; the directory itself appears when something is written below it.
struct temp_dir {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("zev-blobs-" + auth::random_uuid_v4());
    ~temp_dir()
    {
        // The overload with an error code does not report file system errors by throwing, which
        // would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

TEST(BlobFiles, NamesFilesOnlyAfterServerIds)
{
    // The later entries are near misses: upper-case digits, 36 characters without dashes, and a
    // slash in place of the last digit.
    for (const char *id : {"..", "%2e%2e", "../../etc/passwd", "", "ABCDEF00-0000-4000-8000-000000000000",
                           "0123456789abcdef0123456789abcdef0123", "01234567-89ab-4def-8123-456789abcde/"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(blobs::blob_files::is_blob_id(id));
    }
    EXPECT_TRUE(blobs::blob_files::is_blob_id("01234567-89ab-4def-8123-456789abcdef"));
}

TEST(BlobFiles, WritesReadsAndRefusesForeignNames)
{
    temp_dir dir;
    const blobs::blob_files files{dir.path / "blobs"};
    const std::string id = auth::random_uuid_v4();
    // The length is given because the first byte is zero; without it the string would be empty.
    files.write(id, std::string("\0bytes\xff", 7));
    EXPECT_EQ(files.read(id), std::string("\0bytes\xff", 7));
    // Files are spread over subdirectories named after the first two characters of the id.
    EXPECT_TRUE(std::filesystem::exists(dir.path / "blobs" / id.substr(0, 2) / id));
    // A bad name reads as absent, but writing to one throws.
    EXPECT_EQ(files.read(".."), std::nullopt);
    EXPECT_THROW(files.write("../escape", "x"), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "escape"));
    files.remove(id);
    EXPECT_FALSE(files.exists(id));
}

TEST(UrlSigning, ABlobTokenNamesItsBlobUntilItExpires)
{
    const blobs::url_signer signer{test_key()};
    const auto token = signer.blob_token({"01234567-89ab-4def-8123-456789abcdef", "chat", 1000, ""});
    // The expiry is exclusive: with 1000 in the token, 999 is still accepted and 1000 is not.
    const auto read = signer.read_blob_token(token, 999);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->blob_id, "01234567-89ab-4def-8123-456789abcdef");
    EXPECT_EQ(read->variant, "chat");
    EXPECT_FALSE(signer.read_blob_token(token, 1000).has_value());
}

TEST(UrlSigning, RefusesAlteredForeignAndMalformedTokens)
{
    const blobs::url_signer signer{test_key()};
    const auto token = signer.blob_token({"01234567-89ab-4def-8123-456789abcdef", "", 5000, ""});
    // Changes one character at a time, at time 0 so that expiry cannot be the reason for a
    // refusal. Every position must matter, the last one included.
    for (std::size_t i = 0; i < token.size(); ++i) {
        auto altered = token;
        altered[i] = altered[i] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(signer.read_blob_token(altered, 0).has_value()) << i;
    }
    const blobs::url_signer other{test_key(9)};
    EXPECT_FALSE(other.read_blob_token(token, 0).has_value());
    for (const char *bad : {"", "..", "%2e%2e", "a", "////"})
        EXPECT_FALSE(signer.read_blob_token(bad, 0).has_value()) << bad;
    EXPECT_FALSE(signer.read_blob_token(std::string(4000, 'A'), 0).has_value());
}

TEST(UrlSigning, AStorageSignatureBindsBlobSizeAndExpiry)
{
    const blobs::url_signer signer{test_key()};
    const std::string id = "01234567-89ab-4def-8123-456789abcdef";
    // The checks below change one argument at a time: time, size, expiry, then id. Those after the
    // expiry check run at time 0, so only the mismatch can fail them.
    const auto sig = signer.storage_signature(id, 100, 2000);
    EXPECT_TRUE(signer.check_storage_signature(id, 100, 2000, sig, 1999));
    EXPECT_FALSE(signer.check_storage_signature(id, 100, 2000, sig, 2000));
    EXPECT_FALSE(signer.check_storage_signature(id, 101, 2000, sig, 0));
    EXPECT_FALSE(signer.check_storage_signature(id, 100, 2001, sig, 0));
    EXPECT_FALSE(signer.check_storage_signature("11234567-89ab-4def-8123-456789abcdef", 100, 2000, sig, 0));
    // A GET token's MAC is not a storage signature, nor the other way round.
    EXPECT_FALSE(signer.read_blob_token(sig, 0).has_value());
}

// What is uploaded, what the uploader claims it is, the type expected to be stored, and whether
// that type may be shown in the browser.
struct type_case {
    std::string bytes;
    std::string declared;
    std::string stored;
    bool served_inline;
};

TEST(ContentTypes, StoredFromMagicBytesElseAWellFormedDeclaredType)
{
    // Recognized bytes beat the declared type, so a PNG declared as text/html is stored as
    // image/png. Otherwise a declared type is kept only if well formed; the one with a line break
    // would otherwise add a header of its own. Literals with zero bytes carry an explicit length,
    // and "\x18" is split from "ftypisom" because f is a hex digit.
    const type_case cases[] = {
        {"\x89PNG\r\n\x1a\nrest", "text/html", "image/png", true},
        {"\xff\xd8\xff\xe0", "", "image/jpeg", true},
        {"GIF89a", "", "image/gif", true},
        {std::string("RIFF\0\0\0\0WEBP", 12), "", "image/webp", true},
        {std::string("\0\0\0\x18" "ftypisom", 12), "", "video/mp4", true},
        {"\x1a\x45\xdf\xa3", "", "video/webm", true},
        {"OggS", "", "audio/ogg", true},
        {"ID3\x04", "", "audio/mpeg", true},
        {"%PDF-1.7", "", "application/pdf", false},
        {"<html><script>alert(1)</script>", "text/html", "text/html", false},
        {"<svg onload=alert(1)>", "image/svg+xml", "image/svg+xml", false},
        {"<svg>", "IMAGE/SVG+XML; charset=utf-8", "application/octet-stream", false},
        {"x", "text/plain\r\nSet-Cookie: a=b", "application/octet-stream", false},
        {"x", "audio/x-test", "audio/x-test", true},
        {"x", "", "application/octet-stream", false},
        {"x", std::string(200, 'a').append("/b"), "application/octet-stream", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declared);
        const auto stored = blobs::stored_content_type(c.bytes, c.declared);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(blobs::is_inline_type(stored), c.served_inline);
    }
}

TEST(ContentTypes, AHintServesOnlyUnknownBytesAndOnlyAsAnInlineType)
{
    // The four cases are a usable hint, a hint that is not an inline type, a known type that a
    // hint cannot change, and stored HTML that a hint cannot turn into an image.
    EXPECT_EQ(blobs::served_content_type("application/octet-stream", "image/png"), "image/png");
    EXPECT_EQ(blobs::served_content_type("application/octet-stream", "text/html"), "application/octet-stream");
    EXPECT_EQ(blobs::served_content_type("image/png", "video/mp4"), "image/png");
    EXPECT_EQ(blobs::served_content_type("text/html", "image/png"), "text/html");
}

TEST(BlobResponse, HtmlAndSvgAreDownloadsNeverPages)
{
    request req{http::verb::get, "/x", 11};
    for (const char *type : {"text/html", "image/svg+xml", "application/pdf"}) {
        // The real type is passed in, and the response itself replaces it with the neutral one. A
        // caller therefore need not filter types first.
        const auto res = blobs::blob_response(req, "<svg onload=alert(1)>", type, 60);
        EXPECT_EQ(res[http::field::content_type], "application/octet-stream") << type;
        EXPECT_EQ(res[http::field::content_disposition], "attachment") << type;
        EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ(res["Content-Security-Policy"], "sandbox");
    }
    const auto image = blobs::blob_response(req, "\x89PNG", "image/png", 60);
    EXPECT_EQ(image[http::field::content_type], "image/png");
    EXPECT_EQ(image[http::field::content_disposition], "inline");
    // The last argument is the cache lifetime in seconds.
    EXPECT_EQ(image[http::field::cache_control], "private, max-age=60");
}

TEST(BlobResponse, AnswersOneRangeAndRefusesOnesOutside)
{
    request req{http::verb::get, "/x", 11};
    req.set(http::field::range, "bytes=2-4");
    auto res = blobs::blob_response(req, "0123456789", "video/mp4", 60);
    EXPECT_EQ(res.result(), http::status::partial_content);
    EXPECT_EQ(res.body(), "234");
    EXPECT_EQ(res[http::field::content_range], "bytes 2-4/10");
    // A suffix range: the last three of ten bytes, offsets 7 to 9.
    req.set(http::field::range, "bytes=-3");
    EXPECT_EQ(blobs::blob_response(req, "0123456789", "video/mp4", 60).body(), "789");
    // Offset 10 is one past the last byte, so nothing can be served.
    req.set(http::field::range, "bytes=10-");
    EXPECT_EQ(blobs::blob_response(req, "0123456789", "video/mp4", 60).result(), http::status::range_not_satisfiable);
    // Several ranges in one header are not honoured; the whole body is sent instead.
    req.set(http::field::range, "bytes=0-1,4-5");
    EXPECT_EQ(blobs::blob_response(req, "0123456789", "video/mp4", 60).body(), "0123456789");
    // The number does not fit in 64 bits. The header is then ignored and answered with 200, unlike
    // the readable but too large offset above.
    req.set(http::field::range, "bytes=99999999999999999999-");
    EXPECT_EQ(blobs::blob_response(req, "0123456789", "video/mp4", 60).result(), http::status::ok);
}

TEST(PinThrottle, FiveWrongPinsWithinFifteenMinutesLockUntilTheWindowPasses)
{
    using namespace std::chrono;
    auth::failure_throttle throttle{5, std::chrono::minutes(15)};
    const auto start = auth::failure_throttle::clock::time_point{} + hours{100};
    // Four spread out, the fifth ten minutes after the first.
    for (int i = 0; i < 4; ++i)
        throttle.record_failure("u", start + minutes{i});
    // Four failures, at minutes 0 to 3, are one short of the limit.
    EXPECT_FALSE(throttle.locked_for("u", start + minutes{10}));
    throttle.record_failure("u", start + minutes{10});
    // The lock lasts until the oldest counted failure leaves the window: it happened at minute 0
    // and leaves at 15, so at minute 10 five minutes remain.
    EXPECT_EQ(throttle.locked_for("u", start + minutes{10}), seconds{5 * 60});
    EXPECT_FALSE(throttle.locked_for("other", start + minutes{10}));
    // Once the first failure is 15 minutes old only four remain in the window.
    EXPECT_FALSE(throttle.locked_for("u", start + minutes{15}));
    throttle.record_failure("u", start + minutes{15});
    // The window now holds minutes 1, 2, 3, 10 and 15, five again. The oldest leaves at minute 16,
    // so the lock is only 60 seconds.
    EXPECT_EQ(throttle.locked_for("u", start + minutes{15}), seconds{60});
    // A success forgets the earlier failures at once, without waiting for them to age out.
    throttle.record_success("u");
    EXPECT_FALSE(throttle.locked_for("u", start + minutes{15}));
}

} // namespace
} // namespace zev::server
