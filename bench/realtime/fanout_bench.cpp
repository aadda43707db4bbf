// Fan-out of the local service's hub on loopback, against a bare floor in the same run: U users
// with S sockets each, and every socket must read every frame published to its user.
//   hub   realtime::publish on the service (its sessions, queues and strands), after sign-in;
//   bare  a plain Beast WebSocket server on one thread writing the same frames (serialised the
//         same way, once per user) to the same number of sockets, one writer per socket.
// Both serve on one thread; the client side reads every socket on half the cores. Each frame
// carries the time it was published, so every delivery gives a latency (publish to read, in a
// burst of a round of publishes). Runs 10,000 and 100,000 publishes, the order of hub and bare
// rotating from round to round; ratios are paired by round. Prints figures; sets no goals.
//   zev_realtime_fanout_bench [users=50] [sockets per user=4] [rounds=3]
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "fanout_clients.h"
#include "realtime/frames.h"
#include "realtime/hub.h"
#include "service/listener.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <random>
#include <sodium.h>
#include <thread>

using namespace zev::server;
using bench::fanout_clients;
using bench::run_on;

namespace {

// Published in rounds, so no socket's queue ever holds more than one round: the hub closes a
// consumer that falls thousands of frames behind.
constexpr int round_size = 500;

boost::json::object payload_now() {
    return {{"user_id", "00000000-0000-4000-8000-000000000002"},
            {"status", "typing"},
            {"sent_ns", bench::steady_ns()}};
}

// The floor: accepts sockets in the order the clients connect, and writes each user's frames to
// that user's sockets, one coroutine per socket draining its own queue.
class bare_server {
  public:
    bare_server() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
        net::co_spawn(io_, accept_all(), net::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~bare_server() {
        io_.stop();
        thread_.join();
    }
    [[nodiscard]] unsigned short port() const { return acceptor_.local_endpoint().port(); }
    [[nodiscard]] std::size_t accepted() {
        std::size_t n = 0;
        run_on(io_, [&] { n = sockets_.size(); });
        return n;
    }

    // `frames` frames to each of `users` users whose `per_user` sockets were accepted in a row.
    void publish(int users, int per_user, int frames) {
        run_on(io_, [&] {
            for (int i = 0; i < frames; ++i) {
                for (int u = 0; u < users; ++u) {
                    const auto text = std::make_shared<const std::string>(realtime::serialize_frame(
                        "presence.update", payload_now(), auth::random_uuid_v4(), 0));
                    for (int s = 0; s < per_user; ++s)
                        sockets_[static_cast<std::size_t>(u * per_user + s)]->queue.push_back(text);
                }
            }
            for (auto &socket : sockets_)
                net::co_spawn(io_, drain(socket), net::detached);
        });
    }

  private:
    struct socket_state {
        explicit socket_state(tcp::socket s) : ws(std::move(s)) {}
        websocket::stream<beast::tcp_stream> ws;
        std::deque<std::shared_ptr<const std::string>> queue;
    };

    net::awaitable<void> accept_all() {
        for (;;) {
            auto [ec, socket] = co_await acceptor_.async_accept(net::as_tuple(net::use_awaitable));
            if (ec)
                co_return;
            auto state = std::make_shared<socket_state>(std::move(socket));
            co_await state->ws.async_accept(net::use_awaitable);
            state->ws.text(true);
            sockets_.push_back(std::move(state));
        }
    }

    static net::awaitable<void> drain(std::shared_ptr<socket_state> socket) {
        while (!socket->queue.empty()) {
            auto [ec, n] = co_await socket->ws.async_write(net::buffer(*socket->queue.front()),
                                                           net::as_tuple(net::use_awaitable));
            if (ec)
                co_return;
            socket->queue.pop_front();
        }
    }

    net::io_context io_{1};
    tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<socket_state>> sockets_;
    std::thread thread_;
};

// The service with `users` signed-up accounts: (id, token) of each.
struct hub_service {
    explicit hub_service(int users)
        : dir(std::filesystem::temp_directory_path() /
              ("zev-fanout-" + std::to_string(std::random_device{}()))) {
        server_config config;
        config.data_dir = dir;
        config.port = 0;
        config.test_mode = true;
        config.log_requests = false;
        app = std::make_unique<app_context>(std::move(config), io.get_executor());
        api::add_all_routes(*app);
        port = start_listener(*app).port();
        thread = std::thread([this] { io.run(); });
        run_on(io, [&] {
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
    }
    ~hub_service() {
        io.stop();
        thread.join();
        app.reset();
        std::filesystem::remove_all(dir);
    }
    void publish(int frames) {
        run_on(io, [&] {
            for (int i = 0; i < frames; ++i)
                for (const auto &account : accounts)
                    realtime::publish(*app, account.first, "presence.update", payload_now());
        });
    }

    std::filesystem::path dir;
    net::io_context io{1};
    std::unique_ptr<app_context> app;
    unsigned short port = 0;
    std::thread thread;
    std::vector<std::pair<std::string, std::string>> accounts; // id, token
};

// Publishes `frames_per_user` frames to every user in rounds; the figures of the deliveries.
template <class Publish>
bench::run_figures deliver(fanout_clients &clients, int frames_per_user, Publish publish) {
    clients.reset_counts();
    const auto started = std::chrono::steady_clock::now();
    for (int sent = 0; sent < frames_per_user; sent += round_size) {
        const int now = std::min(round_size, frames_per_user - sent);
        publish(now);
        clients.wait_for(clients.sockets() * static_cast<std::uint64_t>(sent + now));
    }
    return clients.figures(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

void print(const char *name, const bench::run_figures &f) {
    std::printf("  %-5s %9.1f ms  %10.0f frames/s   latency p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", name,
                f.seconds * 1e3, f.frames / f.seconds, f.p50_ms, f.p99_ms, f.max_ms);
}

} // namespace

int main(int argc, char **argv) {
    const int users = argc > 1 ? std::atoi(argv[1]) : 50;
    const int sockets_per_user = argc > 2 ? std::atoi(argv[2]) : 4;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (sodium_init() < 0 || users < 1 || sockets_per_user < 1 || sockets_per_user > 8 || rounds < 1) {
        std::cerr << "usage: zev_realtime_fanout_bench [users] [sockets per user, 1-8] [rounds]\n";
        return 2;
    }
    const auto client_threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 1, users * sockets_per_user);

    hub_service hub(users);
    bare_server bare;
    fanout_clients hub_clients(client_threads);
    fanout_clients bare_clients(client_threads);
    for (const auto &[id, token] : hub.accounts)
        for (int s = 0; s < sockets_per_user; ++s)
            if (!hub_clients.connect_signed_in(hub.port, id, token)) {
                std::cerr << "sign-in on the socket failed\n";
                return 1;
            }
    for (int i = 0; i < users * sockets_per_user; ++i)
        bare_clients.connect(bare.port());
    while (bare.accepted() < static_cast<std::size_t>(users * sockets_per_user))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hub_clients.start_reading();
    bare_clients.start_reading();

    std::printf("local service fan-out on loopback: %d users x %d sockets, %d client threads, %d rounds, "
                "order rotating (medians)\n",
                users, sockets_per_user, client_threads, rounds);
    const auto run_hub = [&](int frames) {
        return deliver(hub_clients, frames, [&](int now) { hub.publish(now); });
    };
    const auto run_bare = [&](int frames) {
        return deliver(bare_clients, frames, [&](int now) { bare.publish(users, sockets_per_user, now); });
    };
    run_hub(round_size); // warm-up: allocations, connections, caches
    run_bare(round_size);

    std::vector<double> seconds_at_count;
    for (const int publishes : {10'000, 100'000}) {
        const int frames_per_user = std::max(1, publishes / users);
        std::vector<bench::run_figures> hub_runs, bare_runs;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                hub_runs.push_back(run_hub(frames_per_user));
                bare_runs.push_back(run_bare(frames_per_user));
            } else {
                bare_runs.push_back(run_bare(frames_per_user));
                hub_runs.push_back(run_hub(frames_per_user));
            }
        }
        const auto hub_median = bench::median_run(hub_runs);
        const auto bare_median = bench::median_run(bare_runs);
        std::printf("\n%d publishes (%d a user), %llu frames delivered a run\n", users * frames_per_user,
                    frames_per_user, static_cast<unsigned long long>(hub_median.frames));
        print("bare", bare_median);
        print("hub", hub_median);
        std::vector<double> time_ratio, p99_ratio;
        for (std::size_t i = 0; i < hub_runs.size(); ++i) {
            time_ratio.push_back(hub_runs[i].seconds / bare_runs[i].seconds);
            p99_ratio.push_back(hub_runs[i].p99_ms / bare_runs[i].p99_ms);
        }
        std::printf("  hub / bare, paired by round: time %.2fx, p99 latency %.2fx\n",
                    bench::median(time_ratio), bench::median(p99_ratio));
        seconds_at_count.push_back(hub_median.seconds);
    }
    std::printf("\ngrowth from 10,000 to 100,000 publishes: x%.1f time (%.2f per item)\n",
                seconds_at_count[1] / seconds_at_count[0], seconds_at_count[1] / seconds_at_count[0] / 10.0);
    return 0;
}
