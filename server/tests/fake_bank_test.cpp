// The fake bank behind workspace plan payments: the link points at its page on the TLS listener,
// the page shows the payment with nothing of the data as markup, paying sets the plan once,
// declining or expiring leaves it, and a form from another page decides nothing.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Payments are started through the owner's API and decided through the bank's routes, and the
// tests then read the plan back from the API, so a change counts only once the service has stored
// it.
class FakeBank : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    // The name holds a tag, an ampersand and quotes on purpose: the payment page shows it, so
    // missing escaping of any of them becomes visible.
    std::string workspace_id = owner.create_workspace("<b>Team</b> & \"co\"");

    std::string plan_path(const std::string &rest = {}) { return "/api/workspaces/" + workspace_id + "/subscription" + rest; }

    // Each call opens a new payment for the given tier. A failed call is reported with its body,
    // after which reading the absent "payment" field throws and ends the test.
    object start_payment(const char *tier) {
        const auto res = owner.call(verb::post, plan_path("/pay"), object{{"tier", tier}});
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().at("payment").as_object();
    }

    std::string tier() { return std::string(owner.get(plan_path()).json().at("subscription").at("tier").as_string()); }
    std::int64_t limit() { return owner.get(plan_path()).json().at("subscription").at("monthly_limit").as_int64(); }

    reply page(const std::string &id) { return service.get("/__fake/sbp/" + id); }
    // Posts as the page's own form would, with an empty body. The Origin header is sent only when
    // one is given, so the default stands for a request without that header, not for one with an
    // empty value.
    reply decide_on_page(const std::string &id, const char *decision, const std::string &origin = {}) {
        std::map<std::string, std::string> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
        if (!origin.empty())
            headers["Origin"] = origin;
        return service.send(verb::post, "/__fake/sbp/" + id + "/" + decision, "", headers);
    }
    // The test control answers with an error code, whereas the page answers with a redirect, so
    // the tests use this path to see why a decision was turned down.
    reply decide_for_tests(const std::string &id, const char *decision) {
        return service.post("/__test/payments/" + id + "/" + decision, object{});
    }
};

TEST_F(FakeBank, ThePaymentLinkIsTheBanksHttpsPageAndPayingThereSetsThePlan) {
    const auto payment = start_payment("team");
    const std::string id(payment.at("payment_id").as_string());
    const std::string link(payment.at("nspk_link").as_string());
    EXPECT_TRUE(link.starts_with("https://127.0.0.1:")) << link;
    EXPECT_TRUE(link.ends_with("/__fake/sbp/" + id)) << link;
    // Amounts are in minor units: 99000 is the 990 ₽ that the page must show.
    EXPECT_EQ(payment.at("amount_minor").as_int64(), 99000);

    const auto shown = page(id);
    ASSERT_EQ(shown.status, 200u);
    EXPECT_TRUE(shown.header("content-type").starts_with("text/html"));
    EXPECT_NE(shown.header("content-security-policy").find("default-src 'none'"), std::string::npos);
    EXPECT_NE(shown.body.find("990 ₽"), std::string::npos);
    EXPECT_NE(shown.body.find("ожидает оплаты"), std::string::npos);
    EXPECT_NE(shown.body.find("Оплатить"), std::string::npos);
    // The workspace's name is the owner's text, never markup on the bank's page.
    EXPECT_EQ(shown.body.find("<b>Team</b>"), std::string::npos);
    EXPECT_NE(shown.body.find("&lt;b&gt;Team&lt;/b&gt; &amp; &quot;co&quot;"), std::string::npos);

    // An Origin naming the bank's own host is accepted. The answer is a 303 back to the payment
    // page, so the browser loads it with a GET and a reload does not post the form again.
    const auto paid = decide_on_page(id, "pay", "https://127.0.0.1");
    EXPECT_EQ(paid.status, 303u) << paid.body;
    EXPECT_EQ(paid.header("location"), "/__fake/sbp/" + id);
    EXPECT_EQ(tier(), "team");
    EXPECT_EQ(limit(), 1000);
    EXPECT_NE(page(id).body.find("оплачен"), std::string::npos);
    // Once paid, the page no longer offers the pay button.
    EXPECT_EQ(page(id).body.find("Оплатить"), std::string::npos);

    // A paid payment is not paid or declined again.
    EXPECT_EQ(decide_for_tests(id, "pay").code(), "PAYMENT_NOT_PENDING");
    EXPECT_EQ(decide_for_tests(id, "fail").code(), "PAYMENT_NOT_PENDING");
    EXPECT_EQ(tier(), "team");
}

// Each ending gets its own payment. Afterwards paying must fail both on the page and through the
// control, and the plan must still be "free".
TEST_F(FakeBank, DecliningFailingOrExpiringLeavesThePlan) {
    struct ending {
        const char *name;
        // Returns nothing, which is also what allows the ASSERT inside the last lambda. That
        // ASSERT leaves only the lambda, not the test.
        std::function<void(const std::string &)> end;
        const char *status_text;
    };
    // The last case touches no payment at all: it moves the clock 16 minutes ahead (960000 ms),
    // and the payment must then count as expired by itself.
    const ending endings[] = {
        {"declined on the page", [this](const std::string &id) { EXPECT_EQ(decide_on_page(id, "decline").status, 303u); }, "отклонён"},
        {"failed by the test control", [this](const std::string &id) { EXPECT_EQ(decide_for_tests(id, "fail").status, 200u); }, "отклонён"},
        {"expired by the test control", [this](const std::string &id) { EXPECT_EQ(decide_for_tests(id, "expire").status, 200u); }, "истёк"},
        {"past its time",
         [this](const std::string &) { ASSERT_EQ(service.post("/__test/clock", object{{"offset_ms", 16 * 60 * 1000}}).status, 200u); },
         "истёк"},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.name);
        const std::string id(start_payment("pro").at("payment_id").as_string());
        ending.end(id);
        EXPECT_NE(page(id).body.find(ending.status_text), std::string::npos);
        // The page redirects even for a payment that has ended, so the 303 alone proves nothing;
        // the code and the tier below show that it was not paid.
        EXPECT_EQ(decide_on_page(id, "pay").status, 303u);
        EXPECT_EQ(decide_for_tests(id, "pay").code(), "PAYMENT_NOT_PENDING");
        EXPECT_EQ(tier(), "free");
        // Puts the clock back, so a shift made by one case does not reach the next payment.
        ASSERT_EQ(service.post("/__test/clock", object{{"offset_ms", 0}}).status, 200u);
    }
}

TEST_F(FakeBank, AFormFromAnotherPageAndUnknownPaymentsDecideNothing) {
    const std::string id(start_payment("pro").at("payment_id").as_string());
    // The third origin merely begins with the local address, so comparing by prefix would let it
    // in. "null" is what browsers send for an opaque origin, such as a sandboxed frame, and must
    // not pass as a missing header.
    for (const auto *origin : {"https://evil.example", "null", "http://127.0.0.1.evil.example"}) {
        SCOPED_TRACE(origin);
        EXPECT_EQ(decide_on_page(id, "pay", origin).status, 403u);
    }
    // A refused form leaves the payment open as well as unpaid: the page still says it awaits
    // payment.
    EXPECT_EQ(tier(), "free");
    EXPECT_NE(page(id).body.find("ожидает оплаты"), std::string::npos);

    // A well-formed id that belongs to no payment, an encoded path that climbs upwards and an
    // encoded script tag. All three must end as plain "not found", and the page must not echo the
    // tag.
    for (const std::string unknown : {"00000000-0000-4000-8000-000000000000", "..%2F..%2Fapi", "%3Cscript%3E"}) {
        SCOPED_TRACE(unknown);
        const auto shown = page(unknown);
        EXPECT_EQ(shown.status, 404u);
        EXPECT_EQ(shown.body.find("<script>"), std::string::npos);
        EXPECT_EQ(decide_on_page(unknown, "pay").status, 404u);
        EXPECT_EQ(decide_for_tests(unknown, "pay").code(), "PAYMENT_NOT_FOUND");
    }
    // This path has the same shape as a payment's page, yet it must reach its own route and not be
    // looked up as a payment id.
    EXPECT_EQ(service.get("/__fake/sbp/public-key").status, 200u);
}

} // namespace
} // namespace zev::server::testing
