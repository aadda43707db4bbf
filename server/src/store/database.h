#pragma once

#include "store/sqlite.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace zev::server::store {

// What a write sees: the writer connection, inside BEGIN IMMEDIATE.
class write_transaction {
  public:
    explicit write_transaction(connection &db) : db(db) {}
    connection &db;

    // Runs once the transaction has committed, still in commit order: live frames announcing a
    // change go out in the order the changes were numbered. Dropped when the write fails.
    void after_commit(std::function<void()> action) { after_commit_.push_back(std::move(action)); }

  private:
    friend class database;
    std::vector<std::function<void()>> after_commit_;
};

// The service's SQLite database in WAL mode: any number of readers at once, one writer.
// Handlers run on every thread of the service, so work is handed in as a function that gets a
// connection for its duration; it never outlives the call and never waits on I/O, which keeps a
// connection away from coroutines that resume on another thread.
//
//   auto user = app.db.read([&](store::connection &db) { return store::find_user_by_id(db, id); });
//   app.db.write([&](store::write_transaction &tx) { store::set_username(tx.db, id, name); });
class database {
  public:
    explicit database(std::filesystem::path file);
    database(const database &) = delete;
    database &operator=(const database &) = delete;
    ~database();

    // Runs `work(connection &)` in a read transaction (one consistent snapshot) on a reader
    // connection; returns what it returns.
    template <typename Work> auto read(Work &&work) -> std::invoke_result_t<Work, connection &> {
        reader_lease lease(*this);
        lease.begin();
        if constexpr (std::is_void_v<std::invoke_result_t<Work, connection &>>) {
            std::forward<Work>(work)(*lease.db);
            lease.end();
        } else {
            auto result = std::forward<Work>(work)(*lease.db);
            lease.end();
            return result;
        }
    }

    // Runs `work(write_transaction &)` in one transaction; commits when it returns, rolls back
    // when it throws. Writes are serialised here rather than by SQLite's busy handler, so a
    // waiting writer never sleeps in a retry loop. A write must not start another one.
    template <typename Work> auto write(Work &&work) -> std::invoke_result_t<Work, write_transaction &> {
        writer_lock lock(*this);
        write_transaction tx(*writer_);
        lock.begin();
        if constexpr (std::is_void_v<std::invoke_result_t<Work, write_transaction &>>) {
            std::forward<Work>(work)(tx);
            lock.commit(tx);
        } else {
            auto result = std::forward<Work>(work)(tx);
            lock.commit(tx);
            return result;
        }
    }

  private:
    class reader_lease {
      public:
        explicit reader_lease(database &owner);
        ~reader_lease();
        void begin();
        void end();
        std::unique_ptr<connection> db;

      private:
        database &owner_;
        bool open_ = false;
    };

    class writer_lock {
      public:
        explicit writer_lock(database &owner);
        ~writer_lock();
        void begin();
        void commit(write_transaction &tx);

      private:
        database &owner_;
        std::unique_lock<std::mutex> lock_;
        bool open_ = false;
    };

    std::filesystem::path file_;
    std::mutex write_mutex_;
    std::unique_ptr<connection> writer_;
    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<connection>> idle_readers_;
};

} // namespace zev::server::store
