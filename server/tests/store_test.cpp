#include "service_fixture.h"

#include "auth/keys.h"
#include "store/migrations.h"
#include "store/sqlite.h"
#include "store/users.h"

#include <sodium.h>
#include <sys/stat.h>

namespace zev::server::testing {
namespace {

TEST(Migrations, RunOnceAndCreateTheServiceAccounts)
{
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    const auto latest = store::schema_migrations().back().version;
    EXPECT_EQ(store::migrate(db), latest);
    EXPECT_EQ(store::migrate(db), latest);
    store::user_store users(db);
    const auto ai = users.find_by_username("tavrick_ai");
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->id, "00000000-0000-4000-8000-000000000002");
    EXPECT_TRUE(ai->is_bot);
    EXPECT_FALSE(ai->password_hash);
}

TEST(Migrations, AFailingStepLeavesNoTrace)
{
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    const store::migration steps[] = {{1, "CREATE TABLE a (x INTEGER);"},
                                      {2, "CREATE TABLE b (y INTEGER); INSERT INTO nowhere VALUES (1);"}};
    EXPECT_THROW(store::migrate(db, steps), store::sqlite_error);
    // Step 1 stays, step 2 is rolled back whole and runs again next time.
    auto tables = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = ?1");
    tables.bind(1, "b");
    ASSERT_TRUE(tables.step());
    EXPECT_EQ(tables.column_int64(0), 0);
    EXPECT_EQ(store::migrate(db, std::span(steps, 1)), 1);
}

TEST(UserStore, LookupsTreatTheirArgumentAsAValue)
{
    temp_dir dir;
    store::database db(dir.path() / "db.sqlite3");
    store::migrate(db);
    store::user_store users(db);
    store::new_user user{"bob", std::string("Bob@Example.test"), std::string("hash"), true, false};
    ASSERT_EQ(users.create(user, 1).second, store::create_user_error::none);

    EXPECT_TRUE(users.find_by_email("bob@example.test")); // e-mail compares without case
    EXPECT_FALSE(users.find_by_email("' OR 1=1 --"));
    EXPECT_FALSE(users.find_by_username("bob' OR '1'='1"));
    EXPECT_FALSE(users.find_by_id("%"));

    store::new_user same_email{"bobby", std::string("BOB@example.test"), std::nullopt, false, false};
    EXPECT_EQ(users.create(same_email, 2).second, store::create_user_error::email_taken);
}

TEST(Keys, TheTokenKeyIsMadeOnceAndKeptPrivate)
{
    ASSERT_GE(sodium_init(), 0);
    temp_dir dir;
    const auto file = dir.path() / "jwt.key";
    const auto first = auth::load_or_create_key(file, 32);
    const auto second = auth::load_or_create_key(file, 32);
    EXPECT_EQ(first, second);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THROW((void)auth::load_or_create_key(file, 64), std::runtime_error);
}

TEST(Keys, TokensSurviveARestartOnTheSameDataDirectory)
{
    temp_dir dir;
    std::string token;
    {
        running_service service(test_config(dir.path()));
        token = service.seed_user("carol", "carol@example.test", "pass word").second;
    }
    running_service again(test_config(dir.path()));
    EXPECT_EQ(again.get("/api/me/capabilities", {{"Authorization", "Bearer " + token}}).status, 200u);
    const auto mode = std::filesystem::status(dir.path()).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(Ids, AreVersionFourUuids)
{
    ASSERT_GE(sodium_init(), 0);
    const auto id = auth::random_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_NE(id, auth::random_uuid_v4());
}

} // namespace
} // namespace zev::server::testing
