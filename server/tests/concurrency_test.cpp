// The service runs its handlers on several threads at once: these races must come out exact.
// Nothing here is timed; every check is a count or an order.
#include "realtime/hub.h"
#include "support/service_fixture.h"
#include "support/ws_client.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace zev::server::testing {
namespace {

using boost::json::object;

// Runs `work(i)` for i in [0, count) on that many threads at once, released together.
template <typename Work> void race(int count, Work work) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < count)
                std::this_thread::yield();
            work(i);
        });
    }
    for (auto &thread : threads)
        thread.join();
}

TEST(Concurrency, RacingWritersNumberOneUsersEventsWithoutGapsAndInOrder) {
    running_service service;
    const auto alice = service.seed_user("alice");
    ws_client first(service.port());
    first.login(alice.id, alice.token);
    ws_client second(service.port());
    second.login(alice.id, alice.token);

    constexpr int writers = 8;
    constexpr int events_each = 40;
    std::vector<std::vector<std::int64_t>> drawn(writers);
    race(writers, [&](int writer) {
        for (int i = 0; i < events_each; ++i)
            drawn[writer].push_back(realtime::publish_numbered(service.app(), alice.id, "msg.read",
                                                               {{"message_id", std::to_string(writer)}}));
    });

    std::vector<std::int64_t> all;
    for (const auto &numbers : drawn) {
        // Each writer sees its own numbers rise.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        all.insert(all.end(), numbers.begin(), numbers.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::int64_t> expected(writers * events_each);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);

    // Every socket of the user gets the frames in the order of their numbers.
    for (auto *client : {&first, &second}) {
        std::vector<std::int64_t> seen;
        while (seen.size() < expected.size())
            seen.push_back(client->expect("msg.read").payload().at("seq").as_int64());
        EXPECT_EQ(seen, expected);
    }
    // The next number follows on, also for a write of its own.
    EXPECT_EQ(realtime::next_seq(service.app(), alice.id), writers * events_each + 1);
}

TEST(Concurrency, OneOfManyRacingRegistrationsGetsTheName) {
    running_service service;
    constexpr int racers = 12;
    std::vector<reply> answers(racers);
    race(racers, [&](int i) {
        answers[i] =
            service.post("/api/register", object{{"email", "racer" + std::to_string(i) + "@example.test"},
                                                 {"username", "contested"},
                                                 {"password", "pass-word-1"}});
    });
    const auto won =
        std::count_if(answers.begin(), answers.end(), [](const reply &r) { return r.status == 200; });
    const auto taken = std::count_if(answers.begin(), answers.end(), [](const reply &r) {
        return r.status == 409 && r.code() == "USERNAME_TAKEN";
    });
    EXPECT_EQ(won, 1);
    EXPECT_EQ(taken, racers - 1);
}

TEST(Concurrency, RateLimitsCountEveryRacingAttempt) {
    running_service service;
    service.control("/__test/config", object{{"rate_limits", true}});
    constexpr int racers = 24;
    std::vector<reply> answers(racers);
    race(racers, [&](int i) {
        answers[i] =
            service.post("/api/login", object{{"email", "nobody@example.test"}, {"password", "guess"}});
    });
    // Login allows 10 tries a minute per e-mail: exactly that many get through to the password check.
    const auto checked =
        std::count_if(answers.begin(), answers.end(), [](const reply &r) { return r.status == 401; });
    const auto limited =
        std::count_if(answers.begin(), answers.end(), [](const reply &r) { return r.status == 429; });
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(limited, racers - 10);
}

TEST(Concurrency, SignedInCallsOnManyConnectionsAllSucceed) {
    running_service service;
    const auto alice = service.seed_user("alice");
    constexpr int clients = 16;
    constexpr int calls_each = 25;
    std::atomic<int> ok{0};
    race(clients, [&](int) {
        for (int i = 0; i < calls_each; ++i) {
            if (service.get("/api/me/capabilities", {{"Authorization", "Bearer " + alice.token}}).status ==
                200)
                ++ok;
        }
    });
    EXPECT_EQ(ok.load(), clients * calls_each);
}

} // namespace
} // namespace zev::server::testing
