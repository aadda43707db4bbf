#pragma once

// The service as itself for tests: a real listener on 127.0.0.1:0 running on several threads,
// SQLite in a fresh temporary directory, and a Beast client over the socket.

#include "app/app_context.h"
#include "http/config.h"
#include "http/io_threads.h"
#include "http/tls_certificate.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/json.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zev::server::testing {

// A fresh temporary directory, removed with the object.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    [[nodiscard]] const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    [[nodiscard]] boost::json::value json() const;
    [[nodiscard]] std::string header(const std::string &lower_name) const;
    [[nodiscard]] bool has_header(const std::string &lower_name) const {
        return headers.count(lower_name) != 0;
    }
    // The "error" code of an error answer.
    [[nodiscard]] std::string code() const;
};

struct seeded_user {
    std::string id;
    std::string token;
};

// Config for tests: the given data and web directories, test mode, no access log, rate limits
// off, four I/O threads so that handlers really do run side by side.
[[nodiscard]] server_config test_config(const std::filesystem::path &data_dir,
                                        const std::filesystem::path &web_root = {});

class running_service {
  public:
    // In a temporary data directory of its own, with test_config.
    running_service();
    // With `tls`, the TLS listener (config.tls_port) starts too, with that pair.
    explicit running_service(server_config config, std::optional<tls::certificate_files> tls = std::nullopt);
    ~running_service();
    running_service(const running_service &) = delete;
    running_service &operator=(const running_service &) = delete;

    [[nodiscard]] reply send(http::verb method, const std::string &target, const std::string &body = {},
                             const std::map<std::string, std::string> &headers = {}) const;
    [[nodiscard]] reply get(const std::string &target,
                            const std::map<std::string, std::string> &headers = {}) const {
        return send(http::verb::get, target, {}, headers);
    }
    [[nodiscard]] reply post_json(const std::string &target, const std::string &body,
                                  const std::map<std::string, std::string> &headers = {}) const;
    [[nodiscard]] reply post(const std::string &target, const boost::json::value &body,
                             const std::map<std::string, std::string> &headers = {}) const {
        return post_json(target, boost::json::serialize(body), headers);
    }
    // A test control that must succeed; its JSON answer.
    boost::json::value control(const std::string &target,
                               const boost::json::value &body = boost::json::object{});
    // Sends raw bytes (to the main port unless given) and returns whatever came back before the
    // server closed (or timed out).
    [[nodiscard]] std::string send_raw(const std::string &bytes,
                                       std::optional<std::uint16_t> port = {}) const;

    // Creates a user through the test controls; the e-mail defaults to "<name>@example.test".
    seeded_user seed_user(const std::string &username, const std::string &password = {},
                          const std::string &email = {});

    [[nodiscard]] app_context &app() { return *app_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::uint16_t tls_port() const { return tls_port_; }

  private:
    void start(server_config config, std::optional<tls::certificate_files> tls);

    std::unique_ptr<temp_dir> own_dir_;
    std::unique_ptr<io_threads> io_;
    std::unique_ptr<app_context> app_;
    std::unique_ptr<net::ssl::context> tls_context_;
    std::uint16_t port_ = 0;
    std::uint16_t tls_port_ = 0;
};

// A test with a fresh service of its own: `class Contacts : public service_test {};`.
class service_test : public ::testing::Test {
  protected:
    running_service service;
};

} // namespace zev::server::testing
