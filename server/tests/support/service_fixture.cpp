/*
 * Runs the server inside the test process and talks to it over loopback HTTP. start() builds the
 * threads, context, routes and listeners in that order and sets the threads going last; the
 * destructor stops and joins them. Requests go through send(), which opens a new connection per
 * call and returns a reply with lower-case header names. Seeding uses the /__test endpoints
 * through control().
 */
#include "service_fixture.h"

#include "api/routes.h"
#include "service/listener.h"
#include "service/tls_listener.h"

#include <random>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace zev::server::testing {

// Two random numbers in the name keep test runs that share the system's temporary directory apart.
temp_dir::temp_dir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("zev-server-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    // Replaces the default mode so that only the owning account has access.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

// The error_code overload is used because a destructor must not throw; a failed removal is
// ignored.
temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

boost::json::value reply::json() const {
    return boost::json::parse(body);
}

// Takes the name in lower case, as send() stores it: "content-type" matches, "Content-Type" does
// not. A missing header and an empty one both give an empty string.
std::string reply::header(const std::string &lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

// Parses without throwing, so a body that is not JSON or has no "error" member gives an empty
// code.
std::string reply::code() const {
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    if (ec || !parsed.is_object() || !parsed.as_object().contains("error"))
        return {};
    return std::string(parsed.at("error").as_string());
}

// Port 0 lets the system pick a free port, so services can run side by side; start() reads back
// the real number.
server_config test_config(const std::filesystem::path &data_dir, const std::filesystem::path &web_root) {
    server_config config;
    config.port = 0;
    config.data_dir = data_dir;
    config.web_root = web_root.empty() ? data_dir / "no-web" : web_root;
    config.test_mode = true;
    config.log_requests = false;
    config.settings.rate_limits = false;
    config.threads = 4;
    config.tls_port = 0;
    return config;
}

running_service::running_service() : own_dir_(std::make_unique<temp_dir>()) {
    start(test_config(own_dir_->path() / "data"), std::nullopt);
}

// Makes no temporary directory: the data goes wherever the given config says.
running_service::running_service(server_config config, std::optional<tls::certificate_files> tls) {
    start(std::move(config), std::move(tls));
}

void running_service::start(server_config config, std::optional<tls::certificate_files> tls) {
    // A repeated sodium_init() returns 1, so only a negative result is a failure and several
    // services can start in one process.
    if (sodium_init() < 0)
        throw std::runtime_error("sodium_init");
    // Read before config is moved into the context below.
    const auto threads = config.threads;
    io_ = std::make_unique<io_threads>(threads);
    app_ = std::make_unique<app_context>(std::move(config), io_->first().get_executor());
    // A plain pointer: io_ keeps ownership.
    app_->connection_threads = io_.get();
    api::add_all_routes(*app_);
    port_ = start_listener(*app_).port();
    if (tls) {
        // Kept as a member because the listener is given it by reference.
        tls_context_ = std::make_unique<net::ssl::context>(make_tls_context(*tls));
        tls_port_ = start_tls_listener(*app_, *tls_context_).port();
    }
    // Comes last so that routes and ports are in place before the threads begin work.
    io_->start();
}

running_service::~running_service() {
    if (!io_)
        return;
    // Stop must precede join, and both must finish before the members are destroyed, since the
    // threads work on app_.
    io_->stop();
    io_->join();
}

reply running_service::send(http::verb method, const std::string &target, const std::string &body,
                            const std::map<std::string, std::string> &headers) const {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    request req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (const auto &[name, value] : headers)
        req.set(name, value);
    req.body() = body;
    // Derives Content-Length from the body, so it has to follow the assignment above.
    req.prepare_payload();
    http::write(stream, req);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Allows bodies up to 67,108,864 bytes, above the parser's default limit.
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD answer may state a length but carries no body; without this the parser would wait for
    // bytes that never come.
    if (method == http::verb::head)
        parser.skip(true);
    stream.expires_after(std::chrono::seconds(20));
    http::read(stream, buffer, parser);
    const auto &res = parser.get();
    reply out;
    out.status = res.result_int();
    for (const auto &field : res) {
        std::string name(field.name_string());
        // The cast matters because tolower() is undefined for negative char values.
        for (auto &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A header that occurs twice keeps only its last value.
        out.headers[name] = std::string(field.value());
    }
    out.body = res.body();
    // The reply is already complete, so an error while closing does not matter.
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return out;
}

// A Content-Type supplied by the caller is kept, as emplace() does not overwrite.
reply running_service::post_json(const std::string &target, const std::string &body,
                                 const std::map<std::string, std::string> &headers) const {
    auto all = headers;
    all.emplace("Content-Type", "application/json");
    return send(http::verb::post, target, body, all);
}

// Sends a GET when the target has a query or the body is null, otherwise a POST. A body given
// along with a query is therefore not sent.
boost::json::value running_service::control(const std::string &target, const boost::json::value &body) {
    const auto res =
        target.find('?') != std::string::npos || body.is_null() ? get(target) : post(target, body);
    if (res.status != 200)
        throw std::runtime_error(target + " answered " + std::to_string(res.status) + ": " + res.body);
    return res.json();
}

// Sends the bytes unchanged, so malformed requests are possible, and reads until the connection
// ends or fails. The bytes should therefore lead the server to close the connection.
std::string running_service::send_raw(const std::string &bytes, std::optional<std::uint16_t> port) const {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port.value_or(port_)));
    // Blocking reads below: bound them so a server that keeps the socket open fails the test
    // instead of hanging it.
    timeval timeout{10, 0};
    ::setsockopt(stream.socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    net::write(stream.socket(), net::buffer(bytes));
    std::string out;
    std::array<char, 4096> chunk{};
    for (;;) {
        beast::error_code ec;
        const auto n = stream.socket().read_some(net::buffer(chunk), ec);
        // Appended before the error check; on an error n is 0 and nothing is added.
        out.append(chunk.data(), n);
        if (ec)
            break;
    }
    return out;
}

// An empty email is derived from the username, and an empty password is left out of the request.
seeded_user running_service::seed_user(const std::string &username, const std::string &password,
                                       const std::string &email) {
    boost::json::object user{{"username", username},
                             {"email", email.empty() ? username + "@example.test" : email}};
    if (!password.empty())
        user["password"] = password;
    const auto answer = control("/__test/seed", boost::json::object{{"users", boost::json::array{user}}});
    const auto &created = answer.at("users").at(0);
    return {std::string(created.at("user_id").as_string()), std::string(created.at("token").as_string())};
}

} // namespace zev::server::testing
