#include "service_fixture.h"

#include "api/routes.h"
#include "http/tls_certificate.h"
#include "http/tls_listener.h"

#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl.hpp>

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>

namespace zev::server::testing {
namespace {

// The TLS listener as the service runs it, with its own pair under the data directory.
class tls_service {
public:
    explicit tls_service(server_config config, const tls::certificate_files &files)
        : files_(files), tls_(make_tls_context(files))
    {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init");
        app_ = std::make_unique<app_context>(std::move(config), io_.get_executor());
        add_all_routes(*app_);
        port_ = start_tls_listener(*app_, tls_).port();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~tls_service()
    {
        io_.stop();
        thread_.join();
    }

    // GET over TLS, trusting only the service's certificate and checking it names 127.0.0.1.
    [[nodiscard]] http::response<http::string_body> get(const std::string &target) const
    {
        net::io_context io;
        net::ssl::context client(net::ssl::context::tls_client);
        client.load_verify_file(files_.certificate.string());
        beast::ssl_stream<beast::tcp_stream> stream(io, client);
        stream.set_verify_mode(net::ssl::verify_peer);
        stream.set_verify_callback(net::ssl::host_name_verification("127.0.0.1"));
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(20));
        beast::get_lowest_layer(stream).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
        stream.handshake(net::ssl::stream_base::client);
        request req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        return res;
    }

    // Sends raw bytes without a handshake; returns what came back before the close.
    [[nodiscard]] std::string send_plain(const std::string &bytes) const
    {
        net::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(20));
        stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
        net::write(stream, net::buffer(bytes));
        std::string out;
        std::array<char, 4096> chunk{};
        for (;;) {
            beast::error_code ec;
            const auto n = stream.read_some(net::buffer(chunk), ec);
            out.append(chunk.data(), n);
            if (ec)
                break;
        }
        return out;
    }

private:
    tls::certificate_files files_;
    net::ssl::context tls_;
    net::io_context io_{1};
    std::unique_ptr<app_context> app_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

std::string read_file(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TlsCertificate, IsMadeOnceWithAPrivateKeyAndKeptAcrossStarts)
{
    temp_dir dir;
    const auto made = tls::load_or_create(dir.path());
    EXPECT_EQ(made.certificate, dir.path() / "tls.crt");
    struct stat key_status {};
    ASSERT_EQ(::stat(made.key.c_str(), &key_status), 0);
    EXPECT_EQ(key_status.st_mode & 0777, 0600u);
    const auto fingerprint = tls::certificate_sha256_hex(made.certificate);
    EXPECT_EQ(fingerprint.size(), 64u);

    const auto again = tls::load_or_create(dir.path());
    EXPECT_EQ(tls::certificate_sha256_hex(again.certificate), fingerprint);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tls.crt.new"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tls.key.new"));
}

TEST(TlsCertificate, AHalfLeftByACrashIsMadeAnewAsAMatchingPair)
{
    temp_dir dir;
    const auto first = tls::load_or_create(dir.path());
    const auto fingerprint = tls::certificate_sha256_hex(first.certificate);
    std::filesystem::remove(first.certificate);
    const auto second = tls::load_or_create(dir.path());
    EXPECT_NE(tls::certificate_sha256_hex(second.certificate), fingerprint);
    EXPECT_NO_THROW(static_cast<void>(make_tls_context(second)));
}

TEST(TlsCertificate, AKeyOfAnotherPairIsRefusedNamingTheFiles)
{
    temp_dir one;
    temp_dir two;
    const auto a = tls::load_or_create(one.path());
    const auto b = tls::load_or_create(two.path());
    try {
        static_cast<void>(make_tls_context({a.certificate, b.key}));
        FAIL() << "a foreign key was accepted";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find(a.certificate.string()), std::string::npos) << error.what();
    }
    EXPECT_THROW(static_cast<void>(make_tls_context({one.path() / "missing.crt", a.key})), std::runtime_error);
}

TEST(TlsCertificate, FingerprintsHaveTheFormsTheHostAndChromiumTake)
{
    temp_dir dir;
    const auto files = tls::load_or_create(dir.path());
    const auto hex = tls::certificate_sha256_hex(files.certificate);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    const auto spki = tls::public_key_sha256_base64(files.certificate);
    EXPECT_EQ(spki.size(), 44u); // 32 bytes in Base64
    EXPECT_EQ(spki.back(), '=');
    EXPECT_NE(read_file(files.key).find("PRIVATE KEY"), std::string::npos);
    EXPECT_THROW(static_cast<void>(tls::certificate_sha256_hex(files.key)), std::runtime_error);
}

class TlsListener : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto config = test_config(dir_.path());
        config.tls_port = 0;
        config.limits.header_timeout = std::chrono::seconds(2);
        service_ = std::make_unique<tls_service>(std::move(config), tls::load_or_create(dir_.path()));
    }

    temp_dir dir_;
    std::unique_ptr<tls_service> service_;
};

TEST_F(TlsListener, ServesTheSameRouterWithACertificateFor127001)
{
    const auto health = service_->get("/health");
    EXPECT_EQ(health.result_int(), 200u);
    EXPECT_NE(health.body().find("\"ok\":true"), std::string::npos);
    const auto unknown = service_->get("/api/nothing-here");
    EXPECT_EQ(unknown.result_int(), 404u);
    EXPECT_NE(unknown.body().find("NOT_FOUND"), std::string::npos);
}

TEST_F(TlsListener, PlainHttpAndGarbageGetNoAnswerAndTheListenerKeepsServing)
{
    for (const std::string bytes : {std::string("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"), std::string(5000, '\x16')}) {
        EXPECT_EQ(service_->send_plain(bytes).find("200 OK"), std::string::npos);
    }
    EXPECT_EQ(service_->get("/health").result_int(), 200u);
}

struct port_case {
    std::vector<std::string> args;
    std::optional<std::uint16_t> tls_port; // nullopt: refused
};

TEST(TlsPortArguments, FollowTheMainPortUnlessGiven)
{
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
        std::vector<char *> argv{const_cast<char *>("zev-server")};
        for (const auto &arg : row.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        const auto parsed = parse_args(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args.front());
        ASSERT_EQ(parsed.config.has_value(), row.tls_port.has_value()) << parsed.message;
        if (row.tls_port)
            EXPECT_EQ(parsed.config->tls_port, *row.tls_port);
        else
            EXPECT_EQ(parsed.exit_code, 2);
    }
}

} // namespace
} // namespace zev::server::testing
