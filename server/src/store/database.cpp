#include "store/database.h"

#include <iostream>

namespace zev::server::store {
namespace {

// Set while this thread holds the writer: a nested write would wait for itself for ever.
thread_local bool writing_on_this_thread = false;

void run_quietly(connection &db, std::string_view sql) noexcept {
    try {
        db.prepare(sql).run();
    } catch (const sqlite_error &) {
        // Nothing more can be done while unwinding; SQLite rolls back on its own when a statement
        // failure already ended the transaction.
    }
}

} // namespace

database::database(std::filesystem::path file)
    : file_(std::move(file)), writer_(std::make_unique<connection>(file_, connection::mode::read_write)) {}

database::~database() = default;

database::reader_lease::reader_lease(database &owner) : owner_(owner) {
    {
        std::lock_guard lock(owner_.readers_mutex_);
        if (!owner_.idle_readers_.empty()) {
            db = std::move(owner_.idle_readers_.back());
            owner_.idle_readers_.pop_back();
        }
    }
    // At most one reader per thread that reads at the same moment: the pool grows to the
    // service's thread count and stays there.
    if (!db)
        db = std::make_unique<connection>(owner_.file_, connection::mode::read_only);
}

database::reader_lease::~reader_lease() {
    if (open_)
        run_quietly(*db, "ROLLBACK");
    std::lock_guard lock(owner_.readers_mutex_);
    owner_.idle_readers_.push_back(std::move(db));
}

void database::reader_lease::begin() {
    db->prepare("BEGIN").run();
    open_ = true;
}

void database::reader_lease::end() {
    db->prepare("COMMIT").run();
    open_ = false;
}

database::writer_lock::writer_lock(database &owner) : owner_(owner) {
    if (writing_on_this_thread)
        throw std::logic_error("a database write started inside another write");
    lock_ = std::unique_lock(owner_.write_mutex_);
    writing_on_this_thread = true;
}

database::writer_lock::~writer_lock() {
    if (open_)
        run_quietly(*owner_.writer_, "ROLLBACK");
    writing_on_this_thread = false;
}

void database::writer_lock::begin() {
    owner_.writer_->prepare("BEGIN IMMEDIATE").run();
    open_ = true;
}

void database::writer_lock::commit(write_transaction &tx) {
    owner_.writer_->prepare("COMMIT").run();
    open_ = false;
    // Still holding the writer: whatever announces this change is queued before the next write
    // can announce its own.
    for (auto &action : tx.after_commit_) {
        try {
            action();
        } catch (const std::exception &error) {
            std::cerr << "after commit: " << error.what() << "\n";
        }
    }
}

} // namespace zev::server::store
