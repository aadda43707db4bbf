// Receipts through the fake cash register: from a paid card, from /check, automatically for a
// paid payment with a customer's contact; queued, then processed with a page of their own;
// one per payment, only for paid payments of the same topic, only for those who see it.
#include "support/payments_fixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace zev::server::testing {
namespace {

using boost::json::object;

// Holds the request helpers shared by the tests. The usual course is to start a payment, settle it
// with pay_on_bank, create or await its receipt, and read that back by payment id.
class FiscalReceipts : public payments_test {
  protected:
    // Each module has to be enabled before its credentials are saved, since a module that is not
    // connected refuses them. The bank is needed too, because receipts are tied to payments made
    // through it.
    void SetUp() override {
        enable("tochka");
        configure_bank();
        enable("cloudkassir");
        configure_kassa();
    }
    // The defaults are added with emplace, which leaves an existing key alone, so whatever a test
    // passes in extra wins: with {"amountMinor", 0} the request carries 0 and not 50000. Assigning
    // with [] here would silently undo the overrides.
    reply receipt_for(const workspace_client &who, object extra) {
        extra.emplace("workspaceId", workspace_id);
        extra.emplace("topicId", general);
        extra.emplace("amountMinor", 50000);
        extra.emplace("itemLabel", "консультация");
        extra.emplace("customerEmail", "buyer@example.test");
        extra.emplace("customerPhone", nullptr);
        return post(who, "/api/payments/fiscal-receipt/create", extra);
    }
    reply receipt_of(const workspace_client &who, const std::string &payment_id) {
        return who.get("/api/payments/fiscal-receipt/by-payment?paymentId=" + payment_id);
    }
    // Asks as the card does, until the register's clock has processed the payment's receipt.
    void wait_until_processed(const std::string &payment_id) {
        // Polls up to 100 times with 50 ms between, about five seconds in all. It asks as the
        // member, so it works only for payments that member may see.
        for (int i = 0; i < 100; ++i) {
            if (receipt_of(member, payment_id).json().at("receipt").at("status").as_string() == "processed")
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // FAIL returns from this helper only; the calling test carries on and its later checks
        // fail as well.
        FAIL() << "the receipt stayed queued";
    }
    // Settles the payment through the test control, not through the bank's page. The ASSERT needs
    // a function returning void.
    void pay_on_bank(const object &payment) {
        ASSERT_EQ(service
                      .post("/__test/payments/" + std::string(payment.at("payment_id").as_string()) + "/pay",
                            object{})
                      .status,
                  200u);
    }
};

TEST_F(FiscalReceipts, APaidCardsReceiptIsQueuedThenProcessedWithItsPage) {
    // The payment starts out unpaid despite the helper's name, so the first receipt request is
    // refused; the same request succeeds after pay_on_bank.
    const auto payment = paid_card(owner);
    const std::string id(payment.at("payment_id").as_string());
    EXPECT_EQ(receipt_for(owner, {{"sbpPaymentId", id}}).code(), "PAYMENT_NOT_FOUND"); // not paid yet
    pay_on_bank(payment);
    // This payment was made without a customer's contact, so paying it creates no receipt. That
    // leaves room for the explicit request below, as a payment can have only one.
    EXPECT_TRUE(receipt_of(member, id).json().at("receipt").is_null());

    const auto created = receipt_for(owner, {{"sbpPaymentId", id}});
    ASSERT_EQ(created.status, 200u) << created.body;
    const auto receipt = created.json().at("receipt");
    EXPECT_EQ(receipt.at("status").as_string(), "queued");
    // While queued, the field is absent altogether, not present with null.
    EXPECT_FALSE(receipt.as_object().contains("receiptUrl"));
    EXPECT_EQ(receipt_for(owner, {{"sbpPaymentId", id}}).code(), "FISCAL_RECEIPT_ALREADY_EXISTS");

    // The register gets to it a few seconds later, on the service's own clock.
    service.control("/__test/clock", object{{"offset_ms", 3100}});
    // The shifted clock makes the receipt due, but the register still picks it up on its own,
    // hence the wait instead of an immediate check.
    wait_until_processed(id);
    const auto processed = receipt_of(member, id).json().at("receipt");
    const std::string url(processed.at("receiptUrl").as_string());
    EXPECT_TRUE(url.starts_with("https://127.0.0.1:")) << url;
    // The link is absolute; cutting it from "/__fake/" leaves the path, which is what service.get
    // takes.
    const auto page = service.get(url.substr(url.find("/__fake/")));
    ASSERT_EQ(page.status, 200u);
    EXPECT_NE(page.body.find("консультация"), std::string::npos);
    // The helper's default of 50000 minor units is shown as 500 ₽.
    EXPECT_NE(page.body.find("500 ₽"), std::string::npos);
}

TEST_F(FiscalReceipts, ReceiptsOfOtherTopicsPaymentsAndUnseenPaymentsAreNotThere) {
    const auto payment = paid_card(owner);
    pay_on_bank(payment);
    const std::string id(payment.at("payment_id").as_string());
    const auto secret = owner.create_topic(workspace_id, "secret", {{"topic_visibility", "private"}});
    // Passing topicId here overrides the helper's default topic. The owner created both topics, so
    // the refusal comes from the payment belonging to the other one, not from a lack of access.
    auto elsewhere = object{{"sbpPaymentId", id}, {"topicId", secret}};
    EXPECT_EQ(receipt_for(owner, elsewhere).code(), "PAYMENT_NOT_FOUND");
    // A payment the caller may not see gets the same code as one that does not exist, so the
    // answer does not reveal that it is there.
    EXPECT_EQ(receipt_of(outsider, id).code(), "PAYMENT_NOT_FOUND");
    EXPECT_EQ(receipt_of(owner, "../" + id).code(), "PAYMENT_NOT_FOUND");
    // The member may look at this payment's receipt but not create one, and so gets a permission
    // error instead of "not found".
    EXPECT_EQ(receipt_for(member, {{"sbpPaymentId", id}}).code(), "PAYMENT_PERMISSION_REQUIRED");
}

TEST_F(FiscalReceipts, CheckCommandsNeedAReadyRegisterAContactAndTestModeForTests) {
    // Without sbpPaymentId the receipt stands on its own, so the rule of one per payment does not
    // apply and the nearly identical requests below succeed as well.
    ASSERT_EQ(receipt_for(owner, {}).status, 200u);
    // The helper's phone is null by default, so clearing the email leaves no contact at all. The
    // next request shows that a phone alone is enough.
    EXPECT_EQ(receipt_for(owner, {{"customerEmail", nullptr}}).code(), "INVALID_INPUT");
    EXPECT_EQ(receipt_for(owner, {{"customerEmail", nullptr}, {"customerPhone", "+79001234567"}}).status,
              200u);
    EXPECT_EQ(receipt_for(owner, {{"amountMinor", 0}}).code(), "INVALID_INPUT");
    EXPECT_EQ(receipt_for(owner, {{"amountMinor", 12.5}}).code(), "INVALID_INPUT");
    EXPECT_EQ(receipt_for(owner, {{"itemLabel", ""}}).code(), "INVALID_INPUT");
    EXPECT_EQ(receipt_for(owner, {{"testMode", true}}).status, 200u);
    // Only requests marked as tests depend on this switch; the same form passed just before it was
    // turned off.
    service.control("/__test/config", object{{"payments_test_mode", false}});
    EXPECT_EQ(receipt_for(owner, {{"testMode", true}}).code(), "PAYMENT_TEST_MODE_DISABLED");
    ASSERT_EQ(
        post(manager, "/api/payments/integrations/cloudkassir/disable", {{"workspace", workspace_id}}).status,
        200u);
    // The very form that succeeded at the start of the test now fails, so the disabled module is
    // the sole cause.
    EXPECT_EQ(receipt_for(owner, {}).code(), "CLOUDKASSIR_INTEGRATION_DISABLED");
}

TEST_F(FiscalReceipts, APaidPaymentWithAContactGetsItsReceiptAutomatically) {
    // Two payments that differ only in the contact: after both are paid, the first has a queued
    // receipt nobody asked for and the second has none.
    const auto with_contact = paid_card(owner, {{"customerPhone", "+79001234567"}});
    const auto without = paid_card(owner);
    pay_on_bank(with_contact);
    pay_on_bank(without);
    EXPECT_EQ(receipt_of(owner, std::string(with_contact.at("payment_id").as_string()))
                  .json()
                  .at("receipt")
                  .at("status")
                  .as_string(),
              "queued");
    EXPECT_TRUE(
        receipt_of(owner, std::string(without.at("payment_id").as_string())).json().at("receipt").is_null());
    // A test payment with a contact is paid at once, and so gets its receipt at once.
    const auto test = paid_card(owner, {{"customerEmail", "buyer@example.test"}}, true);
    const auto receipt =
        receipt_of(owner, std::string(test.at("payment_id").as_string())).json().at("receipt");
    ASSERT_TRUE(receipt.is_object());
    // A held receipt stays queued past its time until a test lets it go.
    const std::string receipt_id(receipt.at("id").as_string());
    // The hold must come before the clock moves on; otherwise the register could process this
    // receipt before the test stops it.
    service.control("/__test/receipts/" + receipt_id + "/hold");
    service.control("/__test/clock", object{{"offset_ms", 10'000}});
    // Once the register has processed the other receipt, it has passed this one by.
    wait_until_processed(std::string(with_contact.at("payment_id").as_string()));
    EXPECT_EQ(receipt_of(owner, std::string(test.at("payment_id").as_string()))
                  .json()
                  .at("receipt")
                  .at("status")
                  .as_string(),
              "queued");
    // Processing through the control is immediate, so the status is checked right after it without
    // polling.
    service.control("/__test/receipts/" + receipt_id + "/process");
    EXPECT_EQ(receipt_of(owner, std::string(test.at("payment_id").as_string()))
                  .json()
                  .at("receipt")
                  .at("status")
                  .as_string(),
              "processed");
}

} // namespace
} // namespace zev::server::testing
