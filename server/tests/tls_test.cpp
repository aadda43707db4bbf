/*
 * Checks the service's TLS side from three angles: the certificate and key files kept in a data
 * directory, the listener that serves them, and the command-line rules for its port. The file
 * tests call the certificate functions directly on temporary directories. The listener tests start
 * a whole service and talk to it through tls_get, which trusts just the certificate file it is
 * handed. A successful answer therefore also proves that the listener presented that very
 * certificate.
 */
#include "http/tls_certificate.h"
#include "service/tls_listener.h"
#include "support/service_fixture.h"

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl.hpp>
#include <fstream>
#include <sodium.h>
#include <sys/stat.h>

namespace zev::server::testing {
namespace {

// GET over TLS, trusting only the service's certificate and checking it names 127.0.0.1.
http::response<http::string_body> tls_get(const running_service &service, const tls::certificate_files &files,
                                          const std::string &target) {
    net::io_context io;
    net::ssl::context client(net::ssl::context::tls_client);
    // This file is the client's whole trust store, so a listener presenting some other certificate
    // fails the handshake instead of getting an answer.
    client.load_verify_file(files.certificate.string());
    beast::ssl_stream<beast::tcp_stream> stream(io, client);
    stream.set_verify_mode(net::ssl::verify_peer);
    // Chain checking alone would accept the certificate under any name; this also demands that it
    // covers the address being dialled.
    stream.set_verify_callback(net::ssl::host_name_verification("127.0.0.1"));
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(20));
    beast::get_lowest_layer(stream).connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), service.tls_port()));
    stream.handshake(net::ssl::stream_base::client);
    request req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return res;
}

std::string read_file(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TlsCertificate, IsMadeOnceWithAPrivateKeyAndKeptAcrossStarts) {
    temp_dir dir;
    const auto made = tls::load_or_create(dir.path());
    EXPECT_EQ(made.certificate, dir.path() / "tls.crt");
    struct stat key_status {};
    ASSERT_EQ(::stat(made.key.c_str(), &key_status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(key_status.st_mode & 0777, 0600u);
    const auto fingerprint = tls::certificate_sha256_hex(made.certificate);
    // SHA-256 gives 32 bytes, and two hex digits for each make 64 characters.
    EXPECT_EQ(fingerprint.size(), 64u);

    const auto again = tls::load_or_create(dir.path());
    // An equal fingerprint shows that the second call loaded the stored certificate; a newly made
    // one would differ.
    EXPECT_EQ(tls::certificate_sha256_hex(again.certificate), fingerprint);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tls.crt.new"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tls.key.new"));
}

TEST(TlsCertificate, AHalfLeftByACrashIsMadeAnewAsAMatchingPair) {
    temp_dir dir;
    const auto first = tls::load_or_create(dir.path());
    const auto fingerprint = tls::certificate_sha256_hex(first.certificate);
    // Leaves the key without its certificate, the state a stop between the two writes could
    // produce.
    std::filesystem::remove(first.certificate);
    const auto second = tls::load_or_create(dir.path());
    EXPECT_NE(tls::certificate_sha256_hex(second.certificate), fingerprint);
    // Building the context loads both files and fails on a mismatch, so this shows that the new
    // certificate belongs to the key beside it.
    EXPECT_NO_THROW(static_cast<void>(make_tls_context(second)));
}

TEST(TlsCertificate, AKeyOfAnotherPairIsRefusedNamingTheFiles) {
    temp_dir one;
    temp_dir two;
    const auto a = tls::load_or_create(one.path());
    const auto b = tls::load_or_create(two.path());
    try {
        // Each file is valid by itself; only the pairing is wrong, so the refusal has to come from
        // comparing certificate and key.
        static_cast<void>(make_tls_context({a.certificate, b.key}));
        FAIL() << "a foreign key was accepted";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find(a.certificate.string()), std::string::npos) << error.what();
    }
    EXPECT_THROW(static_cast<void>(make_tls_context({one.path() / "missing.crt", a.key})),
                 std::runtime_error);
}

TEST(TlsCertificate, FingerprintsHaveTheFormsTheHostAndChromiumTake) {
    temp_dir dir;
    const auto files = tls::load_or_create(dir.path());
    const auto hex = tls::certificate_sha256_hex(files.certificate);
    // No character outside the set is found, so the digest is lower-case hex with no colons
    // between bytes.
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    const auto spki = tls::public_key_sha256_base64(files.certificate);
    EXPECT_EQ(spki.size(), 44u); // 32 bytes in Base64
    // 32 bytes are ten groups of three and two left over: 40 characters, then three more and one
    // '=' of padding, 44 in all.
    EXPECT_EQ(spki.back(), '=');
    EXPECT_NE(read_file(files.key).find("PRIVATE KEY"), std::string::npos);
    // The key file is readable PEM but holds no certificate, so the failure comes from its content
    // and not from a missing file.
    EXPECT_THROW(static_cast<void>(tls::certificate_sha256_hex(files.key)), std::runtime_error);
}

class TlsListener : public ::testing::Test {
  protected:
    void SetUp() override {
        auto config = test_config(dir_.path());
        config.limits.header_timeout = std::chrono::seconds(2);
        // Made before the service starts, so the listener and the test's client share one pair.
        files_ = tls::load_or_create(dir_.path());
        service_ = std::make_unique<running_service>(std::move(config), files_);
    }

    // Members are destroyed in reverse order: the service stops first, and only then is the
    // directory holding its database removed.
    temp_dir dir_;
    tls::certificate_files files_;
    std::unique_ptr<running_service> service_;
};

TEST_F(TlsListener, ServesTheSameRouterWithACertificateFor127001) {
    const auto health = tls_get(*service_, files_, "/health");
    EXPECT_EQ(health.result_int(), 200u);
    EXPECT_NE(health.body().find("\"ok\":true"), std::string::npos);
    const auto unknown = tls_get(*service_, files_, "/api/nothing-here");
    EXPECT_EQ(unknown.result_int(), 404u);
    EXPECT_NE(unknown.body().find("NOT_FOUND"), std::string::npos);
}

TEST_F(TlsListener, PlainHttpAndGarbageGetNoAnswerAndTheListenerKeepsServing) {
    for (const std::string &bytes :
         {std::string("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"), std::string(5000, '\x16')}) {
        // Something may still come back, such as a TLS alert, so the check is only that no
        // successful HTTP answer does.
        EXPECT_EQ(service_->send_raw(bytes, service_->tls_port()).find("200 OK"), std::string::npos);
    }
    EXPECT_EQ(tls_get(*service_, files_, "/health").result_int(), 200u);
}

struct port_case {
    std::vector<std::string> args;
    std::optional<std::uint16_t> tls_port; // nullopt: refused
};

TEST(TlsPortArguments, FollowTheMainPortUnlessGiven) {
    // The TLS port defaults to the main port plus one, so 9000 gives 9001. Port 0 stays 0 and does
    // not become 1, leaving the choice to the system. 65535 has no port after it and is refused,
    // as is a certificate without a key or a key without a certificate.
    const std::vector<port_case> cases = {
        {{}, 8788},
        {{"--port", "9000"}, 9001},
        {{"--port", "0"}, 0},
        {{"--port", "0", "--tls-port", "9443"}, 9443},
        {{"--tls-port", "0"}, 0},
        {{"--port", "65535"}, std::nullopt},
        {{"--tls-port", "70000"}, std::nullopt},
        {{"--tls-cert", "a.crt"}, std::nullopt},
        {{"--tls-key", "a.key"}, std::nullopt},
    };
    for (const auto &row : cases) {
        // argv points into the strings of row.args, which outlive the call; the casts only satisfy
        // the char ** parameter.
        std::vector<char *> argv{const_cast<char *>("zev-server")};
        for (const auto &arg : row.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        const auto parsed = parse_args(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args.front());
        // An ASSERT, because the branch below dereferences the config and must not run when
        // parsing unexpectedly refused.
        ASSERT_EQ(parsed.config.has_value(), row.tls_port.has_value()) << parsed.message;
        if (row.tls_port)
            EXPECT_EQ(parsed.config->tls_port, *row.tls_port);
        else
            EXPECT_EQ(parsed.exit_code, 2);
    }
}

} // namespace
} // namespace zev::server::testing
