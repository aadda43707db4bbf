#pragma once

#include "http/app.h"
#include "http/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
    [[nodiscard]] bool has_header(const std::string &lower_name) const { return headers.count(lower_name) != 0; }
};

// The service as itself: a real listener on 127.0.0.1:0 on its own thread, SQLite in a
// temporary directory; requests go over the socket with a Beast client.
class running_service {
public:
    explicit running_service(server_config config);
    ~running_service();

    [[nodiscard]] reply send(http::verb method, const std::string &target, const std::string &body = {},
                             const std::map<std::string, std::string> &headers = {}) const;
    [[nodiscard]] reply get(const std::string &target, const std::map<std::string, std::string> &headers = {}) const
    {
        return send(http::verb::get, target, {}, headers);
    }
    [[nodiscard]] reply post_json(const std::string &target, const std::string &body,
                                  const std::map<std::string, std::string> &headers = {}) const;
    // Sends raw bytes and returns whatever came back before the server closed (or timed out).
    [[nodiscard]] std::string send_raw(const std::string &bytes) const;

    // Creates a user through the test controls and returns {user_id, token}.
    std::pair<std::string, std::string> seed_user(const std::string &username, const std::string &email,
                                                  const std::string &password);

    [[nodiscard]] app_context &app() { return *app_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    net::io_context io_{1};
    std::unique_ptr<app_context> app_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Config for tests: the given data and web directories, test mode, no access log.
[[nodiscard]] server_config test_config(const std::filesystem::path &data_dir,
                                        const std::filesystem::path &web_root = {});

} // namespace zev::server::testing
