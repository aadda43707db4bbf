/*
 * Tests the SQLite store below the HTTP layer, and with it the token key file and the random ids.
 * Each database test opens its own file in its own temporary directory and works on it through
 * db.read and db.write callbacks; tests that need the real schema call migrate before anything
 * else. The restart test alone goes through a running service.
 */
#include "auth/keys.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/users.h"
#include "support/service_fixture.h"

#include <sodium.h>
#include <sys/stat.h>

namespace zev::server::testing {
namespace {

// COUNT(*) yields exactly one row even when nothing matches, so a single step is enough and a
// missing table reads as 0.
std::int64_t count_tables(store::database &db, const std::string &name) {
    return db.read([&](store::connection &c) {
        auto stmt = c.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
        stmt.bind(1, name);
        stmt.step();
        return stmt.column_int64(0);
    });
}

TEST(Migrations, RunOnceAndCreateEveryTable) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    const auto latest = store::schema_migrations().back().version;
    EXPECT_EQ(store::migrate(db), latest);
    EXPECT_EQ(store::migrate(db), latest);
    for (const char *table :
         {"users", "account_link_tokens", "registration_invites", "legal_acceptances", "realtime_user_seq"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count_tables(db, table), 1);
    }
    const auto ai =
        db.read([](store::connection &c) { return store::find_user_by_username(c, "tavrick_ai"); });
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->id, "00000000-0000-4000-8000-000000000002");
    EXPECT_TRUE(ai->is_bot);
    EXPECT_FALSE(ai->password_hash);
}

// Data directories from before the migrations made the account tables at start-up: the
// migration that takes over must run on top of them.
TEST(Migrations, TakeOverTablesMadeBeforeThem) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    // Applying only the first migration stops before the one that creates realtime_user_seq, so
    // the table made by hand is already there when the rest run. The row with 7 must survive, so
    // the table cannot simply be dropped and made anew.
    store::migrate(db, store::schema_migrations().first(1));
    db.write([](store::write_transaction &tx) {
        tx.db.exec_script(
            "CREATE TABLE realtime_user_seq (user_id TEXT PRIMARY KEY, last_seq INTEGER NOT NULL);"
            "INSERT INTO realtime_user_seq VALUES ('00000000-0000-4000-8000-000000000002', 7);");
    });
    EXPECT_EQ(store::migrate(db), store::schema_migrations().back().version);
    const auto kept = db.read([](store::connection &c) {
        auto stmt = c.prepare("SELECT last_seq FROM realtime_user_seq");
        stmt.step();
        return stmt.column_int64(0);
    });
    EXPECT_EQ(kept, 7);
}

TEST(Migrations, AFailingStepLeavesNoTrace) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    // The first statement of step 2 works and the second fails, as there is no table called
    // nowhere. That b is missing afterwards shows the schema change was undone too, not just the
    // insert.
    const store::migration steps[] = {{1, "CREATE TABLE a (x INTEGER);"},
                                      {2, "CREATE TABLE b (y INTEGER); INSERT INTO nowhere VALUES (1);"}};
    EXPECT_THROW(store::migrate(db, steps), store::sqlite_error);
    // Step 1 stays, step 2 is rolled back whole and runs again next time.
    EXPECT_EQ(count_tables(db, "a"), 1);
    EXPECT_EQ(count_tables(db, "b"), 0);
    // Step 1 would throw if it ran again, since table a exists; getting 1 back shows it was
    // recorded as done.
    EXPECT_EQ(store::migrate(db, std::span(steps, 1)), 1);
}

TEST(Users, LookupsTreatTheirArgumentAsAValue) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    store::migrate(db);
    store::new_user user{"bob", std::string("Bob@Example.test"), std::string("hash"), true, false};
    const auto created =
        db.write([&](store::write_transaction &tx) { return store::create_user(tx.db, user, 1); });
    ASSERT_EQ(created.second, store::create_user_error::none);

    db.read([](store::connection &c) {
        EXPECT_TRUE(store::find_user_by_email(c, "bob@example.test")); // e-mail compares without case
        EXPECT_FALSE(store::find_user_by_email(c, "' OR 1=1 --"));
        EXPECT_FALSE(store::find_user_by_username(c, "bob' OR '1'='1"));
        EXPECT_FALSE(store::find_user_by_id(c, "%"));
    });
    store::new_user same_email{"bobby", std::string("BOB@example.test"), std::nullopt, false, false};
    const auto refused =
        db.write([&](store::write_transaction &tx) { return store::create_user(tx.db, same_email, 2); });
    EXPECT_EQ(refused.second, store::create_user_error::email_taken);
}

TEST(Database, RollsBackAFailedWriteAndDropsItsAfterCommitActions) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    store::migrate(db);
    bool announced = false;
    // The user is created and the action registered before the throw, so both the row and the
    // callback exist by then and must vanish together. write passes the exception on to its
    // caller.
    EXPECT_THROW(db.write([&](store::write_transaction &tx) {
        (void)store::create_user(tx.db, store::new_user{"ghost", std::nullopt, std::nullopt, false, false},
                                 1);
        tx.after_commit([&] { announced = true; });
        throw std::runtime_error("midway");
    }),
                 std::runtime_error);
    EXPECT_FALSE(announced);
    EXPECT_FALSE(db.read([](store::connection &c) { return store::find_user_by_username(c, "ghost"); }));
    // The writer is free again, and a nested write is refused instead of waiting for itself.
    db.write([&](store::write_transaction &tx) { tx.after_commit([&] { announced = true; }); });
    EXPECT_TRUE(announced);
    EXPECT_THROW(db.write([&](store::write_transaction &) { db.write([](store::write_transaction &) {}); }),
                 std::logic_error);
}

TEST(Database, ReadersCannotWrite) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    store::migrate(db);
    EXPECT_THROW(db.read([](store::connection &c) { c.prepare("DELETE FROM users").run(); }),
                 store::sqlite_error);
    EXPECT_TRUE(db.read([](store::connection &c) { return store::find_user_by_username(c, "tavrick_ai"); }));
}

TEST(Database, AStatementInUseGetsASecondCopy) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    store::migrate(db);
    // The same query text, run again while the first still iterates, sees its own rows.
    const auto pairs = db.read([](store::connection &c) {
        // With one shared statement the inner loop would move the outer one's cursor and the count
        // would come out wrong. With a copy each, four outer rows times four inner rows give 16.
        int count = 0;
        auto outer = c.prepare("SELECT id FROM users ORDER BY id");
        while (outer.step()) {
            auto inner = c.prepare("SELECT id FROM users ORDER BY id");
            while (inner.step())
                ++count;
        }
        return count;
    });
    EXPECT_EQ(pairs, 16); // the four service accounts, four times
}

TEST(Database, EmptyTextIsBoundAsTextNeverAsNull) {
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    const std::string empty;
    // The first view has a null data pointer, the other two point at an empty string. SQLite binds
    // a null text pointer as NULL, so passing it straight through would make typeof answer null.
    for (const std::string_view text : {std::string_view(), std::string_view(empty), std::string_view("")}) {
        const auto type = db.read([&](store::connection &c) {
            auto stmt = c.prepare("SELECT typeof(?1)");
            stmt.bind(1, text);
            stmt.step();
            return stmt.column_text(0);
        });
        EXPECT_EQ(type, "text");
    }
}

TEST(Keys, TheTokenKeyIsMadeOnceAndKeptPrivate) {
    ASSERT_GE(sodium_init(), 0);
    temp_dir dir;
    const auto file = dir.path() / "jwt.key";
    const auto first = auth::load_or_create_key(file, 32);
    // The second call finds the file and must return the same 32 bytes instead of making a new
    // key, or tokens signed earlier would stop verifying.
    const auto second = auth::load_or_create_key(file, 32);
    EXPECT_EQ(first, second);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing but the key is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Keys, TokensSurviveARestartOnTheSameDataDirectory) {
    temp_dir dir;
    std::string token;
    {
        // The block ends the first service before the second opens the same directory. The data
        // directory does not exist yet, so the service creates it and the mode checked below is
        // its own doing.
        running_service service(test_config(dir.path() / "data"));
        token = service.seed_user("carol", "pass word").token;
    }
    running_service again(test_config(dir.path() / "data"));
    // Succeeds only if both the signing key and carol's account were kept on disk by the first
    // run.
    EXPECT_EQ(again.get("/api/me/capabilities", {{"Authorization", "Bearer " + token}}).status, 200u);
    const auto mode = std::filesystem::status(dir.path() / "data").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "data" / "zev.sqlite3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u); // it holds password hashes
}

TEST(Ids, AreVersionFourUuids) {
    ASSERT_GE(sodium_init(), 0);
    const auto id = auth::random_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version, and index 19
    // opens the fourth, whose two top bits are fixed at 10, leaving 8, 9, a or b.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_NE(id, auth::random_uuid_v4());
}

} // namespace
} // namespace zev::server::testing
