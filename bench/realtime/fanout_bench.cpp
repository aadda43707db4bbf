// Fan-out of the local service's hub on loopback: U users with S sockets each, every user gets
// N frames published, and every socket must read all of them. Prints figures; sets no goals.
//   zev_realtime_fanout_bench [users] [sockets per user] [frames per user]
#include "api/routes.h"
#include "auth/keys.h"
#include "http/app.h"
#include "http/listener.h"
#include "realtime/frames.h"
#include "realtime/hub.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <random>
#include <sodium.h>
#include <thread>

using namespace zev::server;

namespace {

struct client {
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    explicit client(net::io_context &io) : ws(io) {}
};

std::string read_type(client &c) {
    c.ws.read(c.buffer);
    auto parsed = boost::json::parse(beast::buffers_to_string(c.buffer.data()));
    c.buffer.consume(c.buffer.size());
    return std::string(parsed.at("type").as_string());
}

net::awaitable<void> count_frames(client &c, std::atomic<std::uint64_t> &received) {
    for (;;) {
        auto [ec, n] = co_await c.ws.async_read(c.buffer, net::as_tuple(net::use_awaitable));
        if (ec)
            co_return;
        c.buffer.consume(c.buffer.size());
        received.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

int main(int argc, char **argv) {
    const int users = argc > 1 ? std::atoi(argv[1]) : 50;
    const int sockets_per_user = argc > 2 ? std::atoi(argv[2]) : 4;
    const int frames_per_user = argc > 3 ? std::atoi(argv[3]) : 4000;
    if (sodium_init() < 0 || users < 1 || sockets_per_user < 1 || sockets_per_user > 8 ||
        frames_per_user < 1) {
        std::cerr << "usage: zev_realtime_fanout_bench [users] [sockets per user, 1-8] [frames per user]\n";
        return 2;
    }

    const auto dir =
        std::filesystem::temp_directory_path() / ("zev-fanout-" + std::to_string(std::random_device{}()));
    net::io_context service_io{1};
    server_config config;
    config.data_dir = dir;
    config.port = 0;
    config.test_mode = true;
    config.log_requests = false;
    auto app = std::make_unique<app_context>(std::move(config), service_io.get_executor());
    api::add_all_routes(*app);
    const auto port = start_listener(*app).port();
    std::thread service_thread([&] { service_io.run(); });

    auto on_service = [&](auto fn) {
        std::promise<void> done;
        net::post(service_io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    };

    std::vector<std::pair<std::string, std::string>> accounts; // id, token
    on_service([&] {
        for (int u = 0; u < users; ++u) {
            store::new_user user;
            user.username = "fan" + std::to_string(u);
            user.email = user.username + "@example.test";
            auto created = app->db.write([&](store::write_transaction &tx) {
                return store::create_user(tx.db, user, app->now_ms()).first;
            });
            accounts.emplace_back(created->id, app->issue_token(*created));
        }
    });

    net::io_context client_io;
    std::vector<std::unique_ptr<client>> clients;
    std::atomic<std::uint64_t> received{0};
    for (const auto &[id, token] : accounts) {
        for (int s = 0; s < sockets_per_user; ++s) {
            auto c = std::make_unique<client>(client_io);
            beast::get_lowest_layer(c->ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
            c->ws.handshake("127.0.0.1", "/ws?cv=4.2.18");
            read_type(*c); // auth.challenge
            c->ws.text(true);
            c->ws.write(net::buffer(realtime::serialize_frame(
                "auth.response", {{"user_id", id}, {"access_token", token}}, auth::random_uuid_v4(), 0)));
            if (read_type(*c) != "auth.ok") {
                std::cerr << "login failed\n";
                return 1;
            }
            net::co_spawn(client_io, count_frames(*c, received), net::detached);
            clients.push_back(std::move(c));
        }
    }
    std::thread client_thread([&] { client_io.run(); });

    const boost::json::object payload{{"user_id", "00000000-0000-4000-8000-000000000002"},
                                      {"status", "typing"}};
    const std::uint64_t sockets = static_cast<std::uint64_t>(users) * sockets_per_user;
    const std::uint64_t expected = sockets * frames_per_user;
    // Published in rounds, so no socket's queue ever holds more than one round: the hub closes
    // a consumer that falls thousands of frames behind.
    constexpr int round = 500;
    const auto started = std::chrono::steady_clock::now();
    for (int sent = 0; sent < frames_per_user; sent += round) {
        const int now = std::min(round, frames_per_user - sent);
        on_service([&] {
            for (int i = 0; i < now; ++i)
                for (const auto &account : accounts)
                    realtime::publish(*app, account.first, "presence.update", payload);
        });
        const auto target = sockets * static_cast<std::uint64_t>(sent + now);
        while (received.load(std::memory_order_relaxed) < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::cout << "local service fan-out on loopback\n"
              << "  " << users << " users x " << sockets_per_user << " sockets, " << frames_per_user
              << " frames per user\n"
              << "  delivered " << expected << " frames in " << seconds * 1000.0 << " ms\n"
              << "  " << static_cast<std::uint64_t>(expected / seconds) << " frames/s delivered, "
              << static_cast<std::uint64_t>(users * static_cast<double>(frames_per_user) / seconds)
              << " publishes/s\n";

    for (auto &c : clients) {
        beast::error_code ignored;
        beast::get_lowest_layer(c->ws).socket().close(ignored);
    }
    client_io.stop();
    client_thread.join();
    service_io.stop();
    service_thread.join();
    app.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
