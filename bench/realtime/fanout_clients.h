/*
 * Opens WebSocket connections, reads them on a pool of single-threaded loops and turns the send
 * times found in the frames into latency figures. Connections are made and signed in with blocking
 * calls first; start_reading then hands each one to a coroutine on its loop. For each run the
 * caller resets the counts, publishes, waits for the expected total and asks for the figures.
 * Latencies stay with their client and are touched on its loop's thread, while one atomic counter
 * tells the waiting thread how far reading has got.
 */
#pragma once

// The reading side of the fan-out benchmark: WebSocket clients spread over several threads (one
// io_context each), counting every frame and the latency it carries (`"sent_ns":` on the steady
// clock of this process, written when the frame was published).

#include "auth/keys.h"
#include "http/net.h"
#include "realtime/frames.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bench {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

inline std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Blocks until `fn` has run on the loop, which is why capturing locals by reference is sound. The
// loop must be running on another thread: called from its own thread, this would wait for itself.
template <class Fn> void run_on(net::io_context &io, Fn fn) {
    std::promise<void> done;
    net::post(io, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

// An even count averages the two middle values: 1, 2, 3, 10 gives 2.5. The list must not be empty.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct run_figures {
    double seconds = 0;
    std::uint64_t frames = 0;
    double p50_ms = 0, p99_ms = 0, max_ms = 0;
};

// Each figure the median over the runs, apart.
inline run_figures median_run(const std::vector<run_figures> &runs) {
    // Takes a pointer to member, so one lambda serves both the double fields and the integer frame
    // count.
    auto of = [&](auto field) {
        std::vector<double> values;
        for (const auto &r : runs)
            values.push_back(static_cast<double>(r.*field));
        return median(values);
    };
    return {of(&run_figures::seconds), static_cast<std::uint64_t>(of(&run_figures::frames)),
            of(&run_figures::p50_ms), of(&run_figures::p99_ms), of(&run_figures::max_ms)};
}

class fanout_clients {
  public:
    explicit fanout_clients(int threads) : loops_(static_cast<std::size_t>(threads)) {
        for (auto &loop : loops_)
            loop = std::make_unique<net::io_context>(1);
    }
    ~fanout_clients() {
        for (auto &c : clients_) {
            beast::error_code ignored;
            beast::get_lowest_layer(c->ws).socket().close(ignored);
        }
        // The work guards keep run() from returning by itself, so each loop must be stopped before
        // its thread is joined.
        for (auto &loop : loops_)
            loop->stop();
        for (auto &t : threads_)
            t.join();
    }
    fanout_clients(const fanout_clients &) = delete;
    fanout_clients &operator=(const fanout_clients &) = delete;

    // A socket to the bare server: the handshake only.
    void connect(unsigned short port) { open(port); }

    // A socket to the service, signed in as the user.
    bool connect_signed_in(unsigned short port, const std::string &user_id, const std::string &token) {
        auto &c = open(port, "/ws?cv=4.2.18");
        read_text(c); // auth.challenge
        c.ws.write(net::buffer(zev::server::realtime::serialize_frame(
            "auth.response", {{"user_id", user_id}, {"access_token", token}},
            zev::server::auth::random_uuid_v4(), 0)));
        // Any other reply counts as a failed sign-in. The quotes in the search keep it from
        // matching a longer name.
        return read_text(c).find("\"auth.ok\"") != std::string::npos;
    }

    // Once every socket is connected: reads them all from now on.
    void start_reading() {
        // Queued before the threads exist, so nothing is read until run() starts. The reference
        // stays good because each client lives on the heap until the destructor.
        for (auto &c : clients_)
            net::co_spawn(*c->loop, read_all(*c), net::detached);
        for (auto &loop : loops_)
            threads_.emplace_back([&io = *loop] {
                // Keeps the loop running even when its readers have ended or it has no client, so
                // run_on still gets an answer.
                auto guard = net::make_work_guard(io);
                io.run();
            });
    }

    [[nodiscard]] std::uint64_t sockets() const { return clients_.size(); }

    // Between runs only, with no frame under way.
    void reset_counts() {
        // Cleared on the loops' own threads, since those are the ones that append to the lists.
        for_each_loop([](client &c) { c.latencies_ns.clear(); });
        received_.store(0);
    }

    // `frames` is the total over all sockets since the last reset, not the size of one round: with
    // 200 sockets and rounds of 500, the targets are 100,000, then 200,000.
    void wait_for(std::uint64_t frames) const {
        while (received_.load(std::memory_order_acquire) < frames)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    [[nodiscard]] run_figures figures(double seconds) {
        std::vector<std::int64_t> all;
        // The loops are visited one after another, each waited for, so the appends to `all` never
        // overlap.
        for_each_loop(
            [&](client &c) { all.insert(all.end(), c.latencies_ns.begin(), c.latencies_ns.end()); });
        std::sort(all.begin(), all.end());
        // The rank is rounded down: with 200 samples, 0.99 * 199 = 197.01 picks index 197, and 1.0
        // picks the last. The empty check comes first because size() - 1 would wrap. Nanoseconds
        // become milliseconds.
        const auto at = [&](double q) {
            return all.empty()
                       ? 0.0
                       : static_cast<double>(all[static_cast<std::size_t>(q * (all.size() - 1))]) / 1e6;
        };
        return {seconds, all.size(), at(0.5), at(0.99), at(1.0)};
    }

  private:
    struct client {
        explicit client(net::io_context &io) : loop(&io), ws(io) {}
        net::io_context *loop;
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        std::vector<std::int64_t> latencies_ns; // touched on its loop's thread only
    };

    client &open(unsigned short port, const char *target = "/") {
        // Deals clients out in turn: with 3 loops, the fourth client is back on the first.
        auto &loop = *loops_[clients_.size() % loops_.size()];
        auto &c = *clients_.emplace_back(std::make_unique<client>(loop));
        beast::get_lowest_layer(c.ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        c.ws.handshake("127.0.0.1", target);
        c.ws.text(true);
        return c;
    }

    static std::string read_text(client &c) {
        c.ws.read(c.buffer);
        auto text = beast::buffers_to_string(c.buffer.data());
        // The buffer is appended to by each read, so it is emptied here or the next message would
        // follow this one.
        c.buffer.consume(c.buffer.size());
        return text;
    }

    // Runs `fn` on every client, each on its own loop's thread, and waits.
    template <class Fn> void for_each_loop(Fn fn) {
        for (auto &loop : loops_)
            run_on(*loop, [&] {
                for (auto &c : clients_)
                    if (c->loop == loop.get())
                        fn(*c);
            });
    }

    net::awaitable<void> read_all(client &c) {
        static constexpr std::string_view key = "\"sent_ns\":";
        for (;;) {
            // An error arrives as a value, so a closed socket ends this coroutine quietly instead
            // of throwing.
            auto [ec, n] = co_await c.ws.async_read(c.buffer, net::as_tuple(net::use_awaitable));
            if (ec)
                co_return;
            // Taken before the text is searched, so parsing this frame does not add to its own
            // latency.
            const auto now = steady_ns();
            const auto data = c.buffer.cdata();
            const std::string_view text(static_cast<const char *>(data.data()), data.size());
            if (const auto at = text.find(key); at != std::string_view::npos) {
                std::int64_t sent = 0;
                // Parsing starts right after the colon and stops at the first character that is
                // not a digit.
                std::from_chars(text.data() + at + key.size(), text.data() + text.size(), sent);
                c.latencies_ns.push_back(now - sent);
            }
            c.buffer.consume(c.buffer.size());
            // Counted after the latency is stored; the release pairs with the acquire in wait_for,
            // so a waiter that sees the count also sees the work before it.
            received_.fetch_add(1, std::memory_order_release);
        }
    }

    std::vector<std::unique_ptr<net::io_context>> loops_;
    std::vector<std::unique_ptr<client>> clients_;
    std::vector<std::thread> threads_;
    std::atomic<std::uint64_t> received_{0};
};

} // namespace bench
