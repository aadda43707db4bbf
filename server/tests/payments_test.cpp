// /pay and /pay-test end to end over REST and the socket: who may create payments, the module
// states that refuse them, the card every viewer gets live, the fake bank's decisions and the
// expiry, each redrawing the card; bad amounts, purposes and contacts store nothing.
#include "support/payments_fixture.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Helpers shared by the tests, all aimed at the base fixture's one workspace and its general
// topic. A real payment needs ready_bank() first, while test payments do without it. Most checks
// come in pairs: the answer to a request, then the stored card or the message count, because a
// right answer alone does not show what was kept.
class Payments : public payments_test {
  protected:
    // Both steps are needed: a module that is enabled but not configured still refuses payments
    // with TOCHKA_INTEGRATION_NOT_CONFIGURED.
    void ready_bank() {
        enable("tochka");
        configure_bank();
    }
    // Counts what the topic holds as its owner reads it over REST. Cards are messages, so a
    // refused payment must leave this number as it was.
    std::size_t topic_message_count() {
        return owner.get("/api/workspaces/" + workspace_id + "/topics/" + general + "/messages")
            .json()
            .at("messages")
            .as_array()
            .size();
    }
    // Sends the decision as the bank page's form would, with the decision as the last part of the
    // path. The 303 answer does not prove that the decision took effect: a payment that has
    // already expired gets it too, so the card has to be checked separately.
    reply bank(const std::string &payment_id, const std::string &decision) {
        return service.send(verb::post, "/__fake/sbp/" + payment_id + "/" + decision, "",
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
    // Reads what the slash commands are told about this user in the general topic. The status
    // check is an EXPECT because gtest's fatal assertions cannot be used in a function that
    // returns a value.
    object hints(const workspace_client &who) {
        const auto res =
            who.get("/api/payments/slash-hints?workspaceId=" + workspace_id + "&topicId=" + general);
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().as_object();
    }
};

// Takes the module through its states in order: not connected, enabled without credentials, ready,
// disabled, ready again. Each refusal has a code of its own, and the tochkaReady hint has to agree
// with what a payment would meet.
TEST_F(Payments, TheBankModuleMustBeConnectedEnabledAndConfigured) {
    EXPECT_EQ(pay(owner).code(), "TOCHKA_INTEGRATION_NOT_CONNECTED");
    EXPECT_FALSE(hints(owner).at("tochkaReady").as_bool());
    enable("tochka");
    EXPECT_EQ(pay(owner).code(), "TOCHKA_INTEGRATION_NOT_CONFIGURED");
    configure_bank();
    EXPECT_TRUE(hints(owner).at("tochkaReady").as_bool());
    EXPECT_EQ(pay(owner).status, 200u);
    // The module is disabled by workspace id and enabled again below by slug, so both kinds of
    // reference must lead to the same workspace.
    ASSERT_EQ(
        post(manager, "/api/payments/integrations/tochka/disable", {{"workspace", workspace_id}}).status,
        200u);
    EXPECT_EQ(pay(owner).code(), "TOCHKA_INTEGRATION_DISABLED");
    EXPECT_FALSE(hints(owner).at("tochkaReady").as_bool());
    // Switched on again, the stored credentials serve as before.
    ASSERT_EQ(
        post(manager, "/api/payments/integrations/tochka/enable", {{"workspace", "магазин-ромашка"}}).status,
        200u);
    EXPECT_EQ(pay(owner).status, 200u);
    // Five payments were tried and three refused, so only the two successful ones left a card.
    EXPECT_EQ(topic_message_count(), 2u);
}

TEST_F(Payments, OwnersAndAdminsCreatePaymentsAndMembersOnlyWithAPermission) {
    ready_bank();
    EXPECT_TRUE(hints(admin).at("canCreatePayment").as_bool());
    EXPECT_FALSE(hints(member).at("canCreatePayment").as_bool());
    EXPECT_EQ(pay(admin).status, 200u);
    EXPECT_EQ(pay(member).code(), "PAYMENT_PERMISSION_REQUIRED");
    EXPECT_EQ(pay(member).status, 403u);
    // Someone outside the workspace is told about membership, not about a missing payment
    // permission.
    EXPECT_EQ(pay(outsider).code(), "NOT_MEMBER");

    const auto permissions = "/api/payments/permissions";
    // The name is deliberately typed with an @ and in capitals. The answer below carries "mem",
    // the account's own spelling, so the lookup ignores case. The same body serves for allow and
    // deny.
    const object grant{{"workspaceId", workspace_id}, {"topicId", general}, {"username", "@MEM"}};
    EXPECT_EQ(post(member, std::string(permissions) + "/allow", grant).code(),
              "FORBIDDEN_PAYMENT_PERMISSION_MANAGER");
    const auto allowed = post(admin, std::string(permissions) + "/allow", grant);
    ASSERT_EQ(allowed.status, 200u) << allowed.body;
    EXPECT_EQ(allowed.json().at("permission").at("username").as_string(), "mem");
    EXPECT_EQ(allowed.json().at("permission").at("scope").as_string(), "topic");
    // The admin made the grant and the owner repeats it. The repeat is refused whoever asks, which
    // is why the list below holds a single entry.
    EXPECT_EQ(post(owner, std::string(permissions) + "/allow", grant).code(), "ALREADY_ALLOWED");
    EXPECT_TRUE(hints(member).at("canCreatePayment").as_bool());
    EXPECT_EQ(pay(member).status, 200u);

    const auto listed =
        owner.get(std::string(permissions) + "?workspaceId=" + workspace_id + "&topicId=" + general);
    ASSERT_EQ(listed.status, 200u);
    ASSERT_EQ(listed.json().at("permissions").as_array().size(), 1u);
    // Having a permission to pay does not let the member see who else has one.
    EXPECT_EQ(
        member.get(std::string(permissions) + "?workspaceId=" + workspace_id + "&topicId=" + general).code(),
        "FORBIDDEN_PAYMENT_PERMISSION_MANAGER");

    // The owner may withdraw what the admin granted. It takes effect with the very next payment,
    // and a second withdrawal finds nothing to remove.
    ASSERT_EQ(post(owner, std::string(permissions) + "/deny", grant).status, 200u);
    EXPECT_EQ(pay(member).code(), "PAYMENT_PERMISSION_REQUIRED");
    EXPECT_EQ(post(owner, std::string(permissions) + "/deny", grant).code(), "PAYMENT_PERMISSION_NOT_FOUND");

    struct grant_case {
        const char *username;
        const char *code;
    };
    // Three different failures are kept apart: an account that exists but is not in the workspace,
    // a name nobody has, and text that cannot be a name at all.
    for (const auto &c : {grant_case{"outsider", "TARGET_NOT_MEMBER"}, grant_case{"nobody", "USER_NOT_FOUND"},
                          grant_case{"a-b", "INVALID_USERNAME"}, grant_case{"", "INVALID_USERNAME"}}) {
        object body = grant;
        body["username"] = c.username;
        EXPECT_EQ(post(owner, std::string(permissions) + "/allow", body).code(), c.code) << c.username;
    }
    // One character over the 32 that a name may have.
    object too_long = grant;
    too_long["username"] = std::string(33, 'a');
    EXPECT_EQ(post(owner, std::string(permissions) + "/allow", too_long).code(), "INVALID_USERNAME");
}

TEST_F(Payments, AWorkspaceWidePermissionCoversEveryTopicAndIsNotWithdrawnPerTopic) {
    ready_bank();
    // The permission is seeded because the allow request names a topic and grants for that topic
    // only.
    service.control("/__test/seed",
                    object{{"workspace_pay_permissions",
                            boost::json::array{object{{"workspace", workspace_id}, {"username", "mem"}}}}});
    EXPECT_EQ(pay(member).status, 200u);
    const object grant{{"workspaceId", workspace_id}, {"topicId", general}, {"username", "mem"}};
    // A topic grant would add nothing to the wider one, so it is refused with its own code.
    EXPECT_EQ(post(owner, "/api/payments/permissions/allow", grant).code(), "ALREADY_ALLOWED_WORKSPACE");
    // Denying in one topic cannot take away a workspace-wide permission, and the code says so,
    // since a plain success would suggest that the member can no longer pay here.
    EXPECT_EQ(post(owner, "/api/payments/permissions/deny", grant).code(),
              "WORKSPACE_WIDE_PERMISSION_REMAINS");
    // The list for a topic includes permissions that reach it from the workspace, told apart by
    // their scope.
    const auto listed =
        owner.get("/api/payments/permissions?workspaceId=" + workspace_id + "&topicId=" + general).json();
    EXPECT_EQ(listed.at("permissions").at(0).at("scope").as_string(), "workspace");
    // The platform's manager may manage permissions in a workspace it is not a member of.
    EXPECT_EQ(
        manager.get("/api/payments/permissions?workspaceId=" + workspace_id + "&topicId=" + general).status,
        200u);
}

TEST_F(Payments, ThePaymentCardReachesEveryViewerLiveAndTurnsPaidOnTheBanksPage) {
    ready_bank();
    // The sockets are taken before the payment is made, so that the card has to reach them live.
    auto &owner_socket = socket_of(owner);
    auto &member_socket = socket_of(member);
    auto &outsider_socket = socket_of(outsider);
    const auto payment = paid_card(owner, {{"customerEmail", "buyer@example.test"}, {"amountRub", 1500}});
    EXPECT_EQ(payment.at("status").as_string(), "pending");
    // Requests give roubles and cards hold kopecks: 1500 * 100 = 150000.
    EXPECT_EQ(payment.at("amount_minor").as_int64(), 150000);
    EXPECT_EQ(payment.at("currency").as_string(), "RUB");
    EXPECT_EQ(payment.at("created_by_username").as_string(), "owner");
    EXPECT_TRUE(payment.at("nspk_link").as_string().starts_with("https://127.0.0.1:"));
    EXPECT_TRUE(payment.at("paid_at").is_null());
    // A TTL of 60 minutes was configured.
    EXPECT_NEAR(static_cast<double>(payment.at("expires_at").as_int64() - service.app().now_ms()),
                3'600'000.0, 60'000.0);

    // The author's own sockets get the card too: nobody sent it from them.
    for (auto *socket : {&owner_socket, &member_socket}) {
        const auto frames = frames_before_pong(*socket);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].type(), "workspace.msg.relay");
        // The message body is a string that itself holds JSON, so it needs a second parse before
        // the card's fields can be read.
        const auto envelope = boost::json::parse(frames[0].payload().at("body").as_string()).as_object();
        EXPECT_EQ(envelope.at("content_type").as_string(), "payment");
        EXPECT_EQ(envelope.at("meta").at("payment_id"), payment.at("payment_id"));
        EXPECT_EQ(frames[0].payload().at("id"), payment.at("message_id"));
        EXPECT_EQ(frames[0].payload().at("author_id").as_string(), owner.id());
    }
    // The outsider is connected but not a member, so nothing of the payment may arrive here.
    EXPECT_TRUE(frames_before_pong(outsider_socket).empty());

    const std::string id(payment.at("payment_id").as_string());
    const auto page = service.get("/__fake/sbp/" + id);
    ASSERT_EQ(page.status, 200u);
    // The page shows roubles, not the 150000 kopecks that are stored. The purpose was not passed
    // above, so it comes from the fixture's default.
    EXPECT_NE(page.body.find("1500 ₽"), std::string::npos);
    EXPECT_NE(page.body.find("Заказ №12"), std::string::npos);
    ASSERT_EQ(bank(id, "pay").status, 303u);

    // The loop above already consumed the card's own frame, so the single frame left is the edit
    // caused by the payment.
    const auto frames = frames_before_pong(member_socket);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type(), "workspace.msg.edit.relay");
    // The edit names the original message: the card changes in place and no second one is posted.
    EXPECT_EQ(frames[0].payload().at("message_id"), payment.at("message_id"));
    const auto paid = boost::json::parse(frames[0].payload().at("body").as_string()).as_object();
    EXPECT_EQ(paid.at("meta").at("status").as_string(), "paid");
    EXPECT_TRUE(paid.at("meta").at("paid_at").is_int64());
    // The stored card must equal the one sent live, or a viewer who loads the topic later would
    // see something else.
    EXPECT_EQ(card_envelope(std::string(payment.at("message_id").as_string())), paid);
    // Decided once: the page offers nothing more, and a second decision changes nothing.
    EXPECT_EQ(service.post("/__test/payments/" + id + "/fail", object{}).code(), "PAYMENT_NOT_PENDING");
    EXPECT_EQ(service.get("/__fake/sbp/" + id).body.find("Оплатить"), std::string::npos);

    // The topic list shows a short text for the card, not the JSON in its body.
    const auto list = owner.get("/api/workspaces/" + workspace_id + "/topics").json().at("topics").at(0);
    EXPECT_EQ(list.at("last_message_preview").as_string(), "Оплата 1500 RUB");
}

TEST_F(Payments, DeclinedAndExpiredPaymentsRedrawTheirCards) {
    ready_bank();
    const auto declined = paid_card(owner);
    // The decision is called "decline", but the status it leaves on the card is "failed".
    ASSERT_EQ(bank(std::string(declined.at("payment_id").as_string()), "decline").status, 303u);
    EXPECT_EQ(
        card_envelope(std::string(declined.at("message_id").as_string())).at("meta").at("status").as_string(),
        "failed");

    const auto waiting = paid_card(owner);
    auto &socket = socket_of(member);
    // 61 * 60 * 1000 = 3,660,000 ms, one minute past the 60-minute lifetime.
    service.control("/__test/clock", object{{"offset_ms", 61 * 60 * 1000}});
    // The service's own clock expires it, and everybody hears of it without asking.
    const auto edit = socket.expect("workspace.msg.edit.relay");
    // An earlier payment in this test was redrawn as well, so the id has to show that this edit
    // belongs to the waiting one.
    EXPECT_EQ(edit.payload().at("message_id"), waiting.at("message_id"));
    EXPECT_EQ(boost::json::parse(edit.payload().at("body").as_string()).at("meta").at("status").as_string(),
              "expired");
    // Paying too late still gets the redirect, but an expired card stays expired.
    EXPECT_EQ(bank(std::string(waiting.at("payment_id").as_string()), "pay").status, 303u);
    EXPECT_EQ(
        card_envelope(std::string(waiting.at("message_id").as_string())).at("meta").at("status").as_string(),
        "expired");
}

TEST_F(Payments, TestPaymentsArePaidAtOnceWithoutTheBankWhileTestModeIsOn) {
    // There is no ready_bank() here, and the last argument selects the test payment. The card is
    // paid from the start, so no bank decision or later edit is involved.
    const auto payment = paid_card(owner, {{"amountRub", 100}, {"purpose", "тестовый платёж"}}, true);
    EXPECT_EQ(payment.at("status").as_string(), "paid");
    EXPECT_TRUE(payment.at("paid_at").is_int64());
    // Test payments skip the bank but not the permission check.
    EXPECT_EQ(pay(member, {}, true).code(), "PAYMENT_PERMISSION_REQUIRED");
    // With the mode off even the owner is refused, and the hints below change with it.
    service.control("/__test/config", object{{"payments_test_mode", false}});
    EXPECT_EQ(pay(owner, {}, true).code(), "PAYMENT_TEST_MODE_DISABLED");
    EXPECT_FALSE(owner.get("/api/payments/slash-hints?workspaceId=" + workspace_id + "&topicId=" + general)
                     .json()
                     .at("paymentsTestMode")
                     .as_bool());
}

TEST_F(Payments, TheBankRefusingTheQrStoresNothing) {
    ready_bank();
    // The failure is armed for one creation only, which is why the last payment in this test
    // succeeds with no further setup.
    service.control("/__test/payments/next", object{{"fail_create", true}});
    EXPECT_EQ(pay(owner).code(), "TOCHKA_CREATE_FAILED");
    // The bank's refusal must not leave a card in the topic that nobody could ever pay.
    EXPECT_EQ(topic_message_count(), 0u);
    EXPECT_EQ(pay(owner).status, 200u); // once only
}

TEST_F(Payments, BadAmountsPurposesAndContactsAreRefusedAndStoreNothing) {
    ready_bank();
    std::string long_purpose;
    // 141 letters, one more than a purpose may have.
    for (int i = 0; i < 141; ++i)
        long_purpose += "я";
    // Each body spoils one thing. In "both contacts" the e-mail and the phone are each valid, so
    // it is the pair that is refused. The nested amount and the numeric topicId check that a wrong
    // JSON type gets an ordinary 400.
    const std::vector<std::pair<std::string, object>> cases{
        {"zero", {{"amountRub", 0}}},
        {"negative", {{"amountRub", -5}}},
        {"kopecks", {{"amountRub", 12.5}}},
        {"too many decimals", {{"amountRub", 12.345}}},
        {"over the limit", {{"amountRub", 1'000'001}}},
        {"text amount", {{"amountRub", "500"}}},
        {"nested amount", {{"amountRub", object{{"a", 1}}}}},
        {"empty purpose", {{"purpose", "   "}}},
        {"long purpose", {{"purpose", long_purpose}}},
        {"two-line purpose", {{"purpose", "один\nдва"}}},
        {"bad e-mail", {{"customerEmail", "not-an-email"}}},
        {"script phone", {{"customerPhone", "javascript:alert(1)"}}},
        {"both contacts", {{"customerEmail", "a@b.c"}, {"customerPhone", "+79001234567"}}},
        {"id of the wrong type", {{"topicId", 5}}},
    };
    for (const auto &[name, body] : cases) {
        const auto res = pay(owner, body);
        EXPECT_EQ(res.status, 400u) << name << ": " << res.body;
        EXPECT_EQ(res.code(), "INVALID_INPUT") << name;
        EXPECT_TRUE(res.json().as_object().contains("message")) << name;
    }
    // One count after the loop covers every case, since a card stored by any of them would still
    // be there.
    EXPECT_EQ(topic_message_count(), 0u);
    // Other kinds of topic carry no payments, and another workspace's topic is not there.
    const auto board = owner.create_topic(workspace_id, "Доска", {{"topic_type", "kanban"}});
    EXPECT_EQ(pay(owner, {}, false, board).code(), "NOT_FOUND");
    // The owner is not a member of this workspace. The answer is the same as for an unsuitable
    // topic, so it does not reveal that the topic exists.
    const auto elsewhere = outsider.create_workspace("Чужое");
    EXPECT_EQ(pay(owner, {}, false, outsider.topic_ids(elsewhere).front()).code(), "NOT_FOUND");
}

TEST_F(Payments, AForgedPaymentCardSentAsAMessageIsRefused) {
    ready_bank();
    const auto genuine = paid_card(owner);
    // An exact copy of a real card is the strongest forgery: nothing in it is malformed, so the
    // refusal has to rest on the content type alone.
    const auto forged = card_envelope(std::string(genuine.at("message_id").as_string()));
    auto &socket = socket_of(member);
    for (
        const auto &body :
        {boost::json::serialize(forged),
         std::string(
             R"json({"content_type":"payment","body":"","meta":{"nspk_link":"javascript:alert(1)"}})json")}) {
        socket.send_frame("workspace.msg.send",
                          object{{"workspace_id", workspace_id}, {"topic_id", general}, {"body", body}},
                          "7c9e6679-7425-40de-944b-000000000001");
        EXPECT_EQ(socket.expect("sys.error").payload().at("code").as_string(), "FORBIDDEN_CONTENT_TYPE");
    }
    // Only the genuine card is left; neither forged body was stored.
    EXPECT_EQ(topic_message_count(), 1u);
}

TEST_F(Payments, IntegrationModulesAreSwitchedByTheIntegrationManagerOnly) {
    // Owning the workspace is not enough: switching modules, and even listing them, belongs to a
    // role on the platform.
    EXPECT_EQ(post(owner, "/api/payments/integrations/tochka/enable", {{"workspace", workspace_id}}).code(),
              "FORBIDDEN_PLATFORM_INTEGRATION_MANAGER");
    EXPECT_EQ(owner.get("/api/payments/integrations/tochka/list").code(),
              "FORBIDDEN_PLATFORM_INTEGRATION_MANAGER");
    EXPECT_EQ(
        post(manager, "/api/payments/integrations/cloudkassir/enable", {{"workspace", "нет такого"}}).code(),
        "WORKSPACE_NOT_FOUND");
    (void)outsider.create_workspace("магазин ромашка");
    // The outsider's workspace differs from the fixture's only by case, and the manager's lookup
    // covers both. Even the exact spelling is now ambiguous, so the request below has to use the
    // id.
    EXPECT_EQ(
        post(manager, "/api/payments/integrations/cloudkassir/enable", {{"workspace", "Магазин Ромашка"}})
            .code(),
        "WORKSPACE_REF_AMBIGUOUS");
    const auto enabled =
        post(manager, "/api/payments/integrations/cloudkassir/enable", {{"workspace", workspace_id}});
    ASSERT_EQ(enabled.status, 200u);
    EXPECT_EQ(enabled.json().at("integration").at("status").as_string(), "enabled");
    EXPECT_EQ(enabled.json().at("integration").at("workspace_name").as_string(), "Магазин Ромашка");
    const auto list =
        manager.get("/api/payments/integrations/cloudkassir/list").json().at("integrations").as_array();
    ASSERT_EQ(list.size(), 1u);
    // Lists are kept per module: enabling cloudkassir must not make the workspace appear under
    // tochka.
    EXPECT_TRUE(
        manager.get("/api/payments/integrations/tochka/list").json().at("integrations").as_array().empty());
    EXPECT_TRUE(manager.get("/api/me/capabilities").json().at("is_platform_integration_manager").as_bool());
    EXPECT_FALSE(owner.get("/api/me/capabilities").json().at("is_platform_integration_manager").as_bool());
}

} // namespace
} // namespace zev::server::testing
