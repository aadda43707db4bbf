// The owner's integration settings: credentials of the bank and the cash register (saved,
// tried, refused by the fake bank), the secrets that never come back and never lie in the clear
// on disk, who sees what of a module's status, and the default topic for order payments.
#include "support/payments_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zev::server::testing {
namespace {

using boost::json::object;

// The status helpers let each test ask as a different member, since the same route gives different
// detail depending on who asks.
class IntegrationSettings : public payments_test {
  protected:
    reply bank_status(const workspace_client &who) {
        return who.get("/api/payments/integrations/tochka/status?workspaceId=" + workspace_id);
    }
    reply kassa_status(const workspace_client &who) {
        return who.get("/api/payments/integrations/cloudkassir/status?workspaceId=" + workspace_id);
    }
    // Every byte the service keeps in its data folder.
    std::string data_folder_bytes() {
        // Joins all regular files of the data folder into one string, so a single find covers them
        // whatever their names or formats. Files are opened in binary mode and read through stream
        // buffer iterators, which skip no whitespace and keep the bytes exactly as stored.
        std::string all;
        for (const auto &entry :
             std::filesystem::recursive_directory_iterator(service.app().config.data_dir)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }
};

TEST_F(IntegrationSettings, ModulesNotConnectedOrSwitchedOffTakeNoCredentials) {
    // The owner is entitled to save credentials, so the refusals here are due to the state of the
    // module alone. A module never connected and one switched off again have different codes.
    EXPECT_EQ(put(owner, "/api/payments/integrations/tochka/config", bank_form("t")).code(),
              "TOCHKA_INTEGRATION_NOT_CONNECTED");
    EXPECT_EQ(put(owner, "/api/payments/integrations/cloudkassir/config", kassa_form("s")).code(),
              "CLOUDKASSIR_INTEGRATION_NOT_CONNECTED");
    enable("tochka");
    ASSERT_EQ(
        post(manager, "/api/payments/integrations/tochka/disable", {{"workspace", workspace_id}}).status,
        200u);
    EXPECT_EQ(put(owner, "/api/payments/integrations/tochka/config", bank_form("t")).code(),
              "TOCHKA_INTEGRATION_DISABLED");
    // A disabled module still answers status requests, and the refused saves have left no
    // configuration behind.
    const auto status = bank_status(owner).json();
    EXPECT_EQ(status.at("integration").at("status").as_string(), "disabled");
    EXPECT_FALSE(status.at("config").at("configured").as_bool());
}

TEST_F(IntegrationSettings, OnlyTheOwnerSavesAndSecretsNeverComeBackOrLieInTheClear) {
    enable("tochka");
    enable("cloudkassir");
    // Both secrets are long and distinctive, so finding them in a reply or a file cannot be
    // chance, and not finding them means something.
    const std::string token = "eyJhbGciOiJSUzI1NiJ9.BANK-TOKEN-7f3a9c";
    const std::string secret = "KASSA-SECRET-51d0e8";
    // An admin is turned away for the role, an outsider already for not being a member, and each
    // has a code of its own.
    EXPECT_EQ(put(admin, "/api/payments/integrations/tochka/config", bank_form(token)).code(),
              "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    EXPECT_EQ(put(outsider, "/api/payments/integrations/tochka/config", bank_form(token)).code(),
              "NOT_MEMBER");
    configure_bank(token);
    configure_kassa(secret);

    const auto owners_view = bank_status(owner);
    ASSERT_EQ(owners_view.status, 200u);
    const auto config = owners_view.json().at("config");
    EXPECT_TRUE(config.at("configured").as_bool());
    EXPECT_EQ(config.at("details").at("merchantId").as_string(), "MF0000001");
    // The details hold what was saved (60 minutes), the defaults what the service offers for a new
    // form (1440 minutes, one day). Keeping them apart stops a saved value from being mistaken for
    // a suggestion.
    EXPECT_EQ(config.at("details").at("defaultTtlMinutes").as_int64(), 60);
    EXPECT_EQ(config.at("defaults").at("defaultTtlMinutes").as_int64(), 1440);
    EXPECT_TRUE(config.at("defaults").at("webhookPublicKeyUrl").as_string().starts_with("http"));
    EXPECT_EQ(kassa_status(owner).json().at("config").at("details").at("inn").as_string(), "7707083893");
    // Members learn whether the modules are ready (their cards ask), not the merchant's details.
    for (const auto *who : {&admin, &member}) {
        EXPECT_TRUE(bank_status(*who).json().at("config").at("configured").as_bool());
        EXPECT_TRUE(bank_status(*who).json().at("config").at("details").is_null());
        EXPECT_TRUE(kassa_status(*who).json().at("config").at("details").is_null());
    }
    EXPECT_EQ(bank_status(outsider).code(), "NOT_MEMBER");

    // The owner is included: even the person who saved a secret does not get it back in the
    // status.
    for (const auto *who : {&owner, &admin, &member}) {
        EXPECT_EQ(bank_status(*who).body.find(token), std::string::npos);
        EXPECT_EQ(kassa_status(*who).body.find(secret), std::string::npos);
    }
    const auto on_disk = data_folder_bytes();
    EXPECT_EQ(on_disk.find(token), std::string::npos);
    EXPECT_EQ(on_disk.find(secret), std::string::npos);
    EXPECT_NE(on_disk.find("MF0000001"), std::string::npos); // the folder was read at all
}

TEST_F(IntegrationSettings, AnEmptyTokenKeepsTheStoredOneAndAFirstSaveNeedsOne) {
    enable("tochka");
    auto form = bank_form("");
    // With nothing stored yet there is no token to fall back on, so an empty one is refused for
    // saving and for trying alike.
    EXPECT_EQ(put(owner, "/api/payments/integrations/tochka/config", form).code(), "INVALID_INPUT");
    EXPECT_EQ(post(owner, "/api/payments/integrations/tochka/test", form).code(), "INVALID_INPUT");
    configure_bank("first-token");
    const auto first = bank_status(owner).json().at("config");
    // Without this shift both saves could fall in the same instant, and the strict comparison of
    // updatedAt below would be unreliable.
    service.control("/__test/clock", object{{"offset_ms", 5000}});
    // Null is treated like an empty token: it leaves the stored one alone while the other fields
    // are replaced.
    form["jwtToken"] = nullptr;
    form["merchantId"] = "MF0000002";
    const auto saved = put(owner, "/api/payments/integrations/tochka/config", form);
    ASSERT_EQ(saved.status, 200u) << saved.body;
    // The time of the first save is kept; only updatedAt moves on with later ones.
    EXPECT_EQ(saved.json().at("configuredAt"), first.at("configuredAt"));
    EXPECT_GT(saved.json().at("updatedAt").as_int64(), first.at("updatedAt").as_int64());
    EXPECT_EQ(bank_status(owner).json().at("config").at("details").at("merchantId").as_string(), "MF0000002");
    // The stored token still serves the bank.
    EXPECT_EQ(pay(owner).status, 200u);
}

TEST_F(IntegrationSettings, TheFakeBankChecksCredentialsWithoutSavingThem) {
    enable("tochka");
    enable("cloudkassir");
    // The test route checks the form but stores nothing, so the module must still count as not
    // configured afterwards.
    const auto tried = post(owner, "/api/payments/integrations/tochka/test", bank_form("t"));
    ASSERT_EQ(tried.status, 200u);
    EXPECT_EQ(tried.json().at("message").as_string(), "Тестовый банк: реквизиты приняты");
    EXPECT_FALSE(bank_status(owner).json().at("config").at("configured").as_bool());
    auto failing = bank_form("t");
    // The fake bank refuses an account id of "fail". The refusal happens during the save itself,
    // so bad credentials do not get stored.
    failing["accountId"] = "fail";
    EXPECT_EQ(put(owner, "/api/payments/integrations/tochka/config", failing).code(),
              "TOCHKA_VALIDATE_FAILED");
    // With an empty secret and none stored, the answer is "not configured" and not a failed
    // validation.
    EXPECT_EQ(post(owner, "/api/payments/integrations/cloudkassir/test", kassa_form("")).code(),
              "CLOUDKASSIR_NOT_CONFIGURED");
    EXPECT_EQ(post(owner, "/api/payments/integrations/cloudkassir/test", kassa_form("fail")).code(),
              "CLOUDKASSIR_VALIDATE_FAILED");
    // Makes the next validation fail even though the form is good, which shows that saving the
    // register's credentials runs the same check as trying them.
    service.control("/__test/payments/next", object{{"validate_fail", true}});
    EXPECT_EQ(put(owner, "/api/payments/integrations/cloudkassir/config", kassa_form("s")).code(),
              "CLOUDKASSIR_VALIDATE_FAILED");
    EXPECT_FALSE(kassa_status(owner).json().at("config").at("configured").as_bool());
}

TEST_F(IntegrationSettings, MalformedFormsAreRefused) {
    enable("tochka");
    enable("cloudkassir");
    // Each entry changes a single field of an otherwise valid form, so a refusal can be traced to
    // that field. The overlong time to live is 43201 minutes, one minute more than 30 days (30 ×
    // 1440 = 43200).
    const std::vector<std::pair<std::string, object>> bank_cases{
        {"script callback", {{"callbackUrl", "javascript:alert(1)"}}},
        {"relative key url", {{"webhookPublicKeyUrl", "/keys"}}},
        {"no key url", {{"webhookPublicKeyUrl", nullptr}}},
        {"no merchant", {{"merchantId", "  "}}},
        {"ttl zero", {{"defaultTtlMinutes", 0}}},
        {"ttl too long", {{"defaultTtlMinutes", 43'201}}},
        {"ttl fraction", {{"defaultTtlMinutes", 1.5}}},
        {"merchant of wrong type", {{"merchantId", boost::json::array{"x"}}}},
        {"line break", {{"accountId", "40702\n810"}}},
        {"huge token", {{"jwtToken", std::string(9000, 'x')}}},
    };
    for (const auto &[name, change] : bank_cases) {
        auto form = bank_form("t");
        // Assignment through [] replaces the valid value already in the form; emplace would leave
        // it there and the case would test nothing.
        for (const auto &[key, value] : change)
            form[key] = value;
        EXPECT_EQ(put(owner, "/api/payments/integrations/tochka/config", form).code(), "INVALID_INPUT")
            << name;
    }
    // Too short at three digits, too long at eleven, and the right length of ten but ending in
    // letters. Length and digits must therefore both be checked.
    for (const char *inn : {"123", "77070838931", "77070838AB"}) {
        auto form = kassa_form("s");
        form["inn"] = inn;
        EXPECT_EQ(put(owner, "/api/payments/integrations/cloudkassir/config", form).code(), "INVALID_INPUT")
            << inn;
    }
    auto form = kassa_form("s");
    form["taxationSystem"] = 6;
    EXPECT_EQ(put(owner, "/api/payments/integrations/cloudkassir/config", form).code(), "INVALID_INPUT");
    // None of the refused bank forms was stored, not even in part.
    EXPECT_FALSE(bank_status(owner).json().at("config").at("configured").as_bool());
}

TEST_F(IntegrationSettings, TheDefaultOrderPaymentTopicIsAChatTopicChosenAfterTheCredentials) {
    enable("tochka");
    const auto path = "/api/payments/integrations/tochka/default-sbp-topic";
    // The same request body is sent three times: before the credentials exist, as an admin, and as
    // the owner. Only the circumstances differ, so they alone decide the outcome.
    const object choice{{"workspaceId", workspace_id}, {"defaultSbpTopicId", general}};
    EXPECT_EQ(owner.call(http::verb::patch, path, choice).code(), "TOCHKA_NOT_CONFIGURED");
    configure_bank();
    EXPECT_EQ(admin.call(http::verb::patch, path, choice).code(), "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    // The board belongs to the same workspace and its owner created it, so its kind is the only
    // reason left for refusing it.
    const auto board = owner.create_topic(workspace_id, "Доска", {{"topic_type", "kanban"}});
    EXPECT_EQ(owner
                  .call(http::verb::patch, path,
                        object{{"workspaceId", workspace_id}, {"defaultSbpTopicId", board}})
                  .code(),
              "INVALID_INPUT");
    const auto chosen = owner.call(http::verb::patch, path, choice);
    ASSERT_EQ(chosen.status, 200u) << chosen.body;
    EXPECT_EQ(chosen.json().at("defaultSbpTopicName").as_string(), "general");
    // The chosen topic sits beside the merchant's details, not only within them, so a member who
    // gets null details can still read it.
    EXPECT_EQ(bank_status(member).json().at("config").at("defaultSbpTopicId").as_string(), general);
    // Saving the credentials again keeps the choice; choosing none clears it.
    configure_bank();
    EXPECT_EQ(bank_status(owner).json().at("config").at("details").at("defaultSbpTopicId").as_string(),
              general);
    // An explicit null is a valid choice here and removes the default topic, while the rest of the
    // configuration stays.
    ASSERT_EQ(owner
                  .call(http::verb::patch, path,
                        object{{"workspaceId", workspace_id}, {"defaultSbpTopicId", nullptr}})
                  .status,
              200u);
    EXPECT_TRUE(bank_status(owner).json().at("config").at("defaultSbpTopicId").is_null());
}

} // namespace
} // namespace zev::server::testing
