// Shops and site forms bound to topics: the owner's bindings with their one-time secrets, the
// signed deliveries that become topic messages (and everything that is refused on the way),
// the payment link of an order and the outreach mail to its customer.
#include "auth/secret_box.h"
#include "support/payments_fixture.h"

#include <gtest/gtest.h>

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Most tests here follow one path: the owner creates a binding, a delivery is signed with that
// binding's secret and sent to its path, and the resulting message is read back from the general
// topic. The users, the workspace and the bank setup come from the payments fixture.
class Webhooks : public payments_test {
  protected:
    // emplace leaves a key alone if it is already there, so a field passed in extra wins over the
    // default given here. The kind is the path segment, "woocommerce" or "contact-forms".
    object create_binding(const std::string &kind, object extra = {}) {
        extra.emplace("workspaceId", workspace_id);
        extra.emplace("topicId", general);
        extra.emplace("siteUrl", "https://shop.example");
        const auto res = post(owner, "/api/integrations/" + kind + "/bindings", extra);
        EXPECT_EQ(res.status, 200u) << res.body;
        return res.json().at("binding").as_object();
    }
    // Posts `body` to the binding's delivery path, signed with `secret` in `header`.
    reply deliver(const object &binding, const std::string &body, const std::string &secret,
                  const std::string &header = "X-WC-Webhook-Signature") {
        // The signature is an HMAC-SHA256 of the exact bytes sent, in base64, so the same string
        // must be signed and sent. No user is signed in: the path names the binding and the
        // signature proves the sender. The default header is the shop's; site forms have to pass
        // their own.
        return service.send(
            verb::post, std::string(binding.at("deliveryPath").as_string()), body,
            {{"Content-Type", "application/json"}, {header, auth::hmac_sha256_base64(secret, body)}});
    }
    // Works only on the object that create_binding returned, as the secret is not in the later
    // lists.
    static std::string secret_of(const object &binding) {
        return std::string(binding.at("webhookSecret").as_string());
    }
    boost::json::array messages() {
        return owner.get("/api/workspaces/" + workspace_id + "/topics/" + general + "/messages")
            .json()
            .at("messages")
            .as_array();
    }
    // A valid order in roubles that a test can bend. A change replaces a whole top-level field:
    // passing a billing object with only a name also drops the email and phone, and a test uses
    // that to get an order without an address.
    static object order(object changes = {}) {
        object o{{"id", 4242},
                 {"currency", "RUB"},
                 {"total", "1499.60"},
                 {"billing", object{{"email", "buyer@example.test"},
                                    {"phone", "+7 900 000-00-00"},
                                    {"first_name", "Анна"},
                                    {"last_name", "К."}}},
                 {"line_items",
                  boost::json::array{object{{"name", "Чайник"}, {"quantity", 2}, {"total", "1499.60"}}}}};
        for (const auto &[key, value] : changes)
            o[key] = value;
        return o;
    }
    // A delivered order's message and its envelope.
    std::pair<std::string, object> delivered_order(object changes = {}) {
        // Each call makes a binding of its own and sends one order through it. The message id in
        // the reply leads to the envelope, which is read back from the server, not taken from the
        // reply.
        const auto binding = create_binding("woocommerce");
        const auto res =
            deliver(binding, boost::json::serialize(order(std::move(changes))), secret_of(binding));
        EXPECT_EQ(res.status, 200u) << res.body;
        const std::string id(res.json().at("message_id").as_string());
        return {id, card_envelope(id)};
    }
};

TEST_F(Webhooks, OnlyTheOwnerManagesBindingsAndTheSecretIsShownOnce) {
    const auto binding = create_binding("woocommerce");
    EXPECT_EQ(binding.at("topicName").as_string(), "general");
    EXPECT_EQ(binding.at("siteUrl").as_string(), "https://shop.example");
    const std::string url(binding.at("deliveryUrl").as_string());
    EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
    EXPECT_TRUE(url.ends_with(std::string(binding.at("deliveryPath").as_string())));
    // Only a lower bound on the length is checked, so the format of the secret may change.
    EXPECT_GE(secret_of(binding).size(), 32u);

    const auto list = owner.get("/api/integrations/woocommerce/bindings?workspaceId=" + workspace_id);
    ASSERT_EQ(list.json().at("bindings").as_array().size(), 1u);
    // Searches the raw text of the list, so the secret would be found under whatever key it
    // appeared.
    EXPECT_EQ(list.body.find(secret_of(binding)), std::string::npos);
    // The two kinds keep separate lists: the shop's binding must not show up among the forms.
    EXPECT_TRUE(owner.get("/api/integrations/contact-forms/bindings?workspaceId=" + workspace_id)
                    .json()
                    .at("bindings")
                    .as_array()
                    .empty());

    const object body{{"workspaceId", workspace_id}, {"topicId", general}, {"siteUrl", nullptr}};
    // An admin knows the workspace and is told that the role is too low. An outsider gets
    // NOT_FOUND instead, which does not reveal that the workspace exists.
    EXPECT_EQ(post(admin, "/api/integrations/woocommerce/bindings", body).code(),
              "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    EXPECT_EQ(post(outsider, "/api/integrations/woocommerce/bindings", body).code(), "NOT_FOUND");
    EXPECT_EQ(admin.get("/api/integrations/woocommerce/bindings?workspaceId=" + workspace_id).code(),
              "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    // Each case overrides one field of the body: a link that is not a web address, a topic that
    // does not exist, and a topic that exists but is of the documentation type, which cannot take
    // deliveries.
    for (const auto &bad :
         {object{{"siteUrl", "javascript:alert(1)"}}, object{{"topicId", "nope"}},
          object{{"topicId", owner.create_topic(workspace_id, "Вики", {{"topic_type", "documentation"}})}}}) {
        auto wrong = body;
        for (const auto &[key, value] : bad)
            wrong[key] = value;
        const auto res = post(owner, "/api/integrations/woocommerce/bindings", wrong);
        EXPECT_EQ(res.code(), "INVALID_INPUT") << res.body;
        EXPECT_FALSE(res.json().as_object().contains("message")); // the client's own text covers it
    }

    const auto path = "/api/integrations/woocommerce/bindings/" + std::string(binding.at("id").as_string());
    EXPECT_EQ(admin.call(verb::delete_, path + "?workspaceId=" + workspace_id).code(),
              "FORBIDDEN_WORKSPACE_OWNER_ONLY");
    // The id is right but the kind in the path is wrong. The binding must survive this, as the
    // next call deletes it under its own kind and expects a 200.
    EXPECT_EQ(owner
                  .call(verb::delete_, "/api/integrations/contact-forms/bindings/" +
                                           std::string(binding.at("id").as_string()) +
                                           "?workspaceId=" + workspace_id)
                  .code(),
              "NOT_FOUND");
    ASSERT_EQ(owner.call(verb::delete_, path + "?workspaceId=" + workspace_id).status, 200u);
    EXPECT_TRUE(owner.get("/api/integrations/woocommerce/bindings?workspaceId=" + workspace_id)
                    .json()
                    .at("bindings")
                    .as_array()
                    .empty());
    // A switched-off binding takes nothing more.
    EXPECT_EQ(deliver(binding, boost::json::serialize(order()), secret_of(binding)).status, 404u);
}

TEST_F(Webhooks, ASignedOrderBecomesAnOrderCardInItsTopic) {
    // The socket is taken before the delivery so that the relay of the new message is not missed.
    auto &socket = socket_of(member);
    const auto [id, envelope] = delivered_order();
    const auto frames = frames_before_pong(socket);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type(), "workspace.msg.relay");
    // A delivery has no signed-in user behind it, so the message carries this fixed author id.
    EXPECT_EQ(frames[0].payload().at("author_id").as_string(), "00000000-0000-4000-8000-000000000001");

    EXPECT_EQ(envelope.at("content_type").as_string(), "woocommerce_order");
    const auto &info = envelope.at("order");
    // The shop sent the id as a number; the card keeps it as text, so an id that is not a number
    // fits too.
    EXPECT_EQ(info.at("wc_order_id").as_string(), "4242");
    // The total is kept in hundredths as a whole number: "1499.60" becomes 1499 * 100 + 60 =
    // 149960.
    EXPECT_EQ(info.at("amount_minor").as_int64(), 149960);
    EXPECT_EQ(info.at("purpose_default").as_string(), "Заказ №4242");
    // The field is present but null until a payment link is made for the order.
    EXPECT_TRUE(envelope.at("sbp_offer").is_null());
    const std::string text(envelope.at("body").as_string());
    EXPECT_TRUE(text.starts_with("Заказ №4242\n")) << text;
    EXPECT_NE(text.find("\nEmail: buyer@example.test\n"), std::string::npos) << text;
    // Amounts are written with a decimal comma and no trailing zero, so 1499.60 reads 1499,6. The
    // item's total already covers both pieces and is not multiplied by the quantity.
    EXPECT_NE(text.find("— Чайник × 2: 1499,6 RUB"), std::string::npos) << text;
    EXPECT_NE(text.find("Итого: 1499,6 RUB"), std::string::npos) << text;
    const auto list = owner.get("/api/workspaces/" + workspace_id + "/topics").json().at("topics").at(0);
    // The topic's preview is the first line of the message, not the whole order.
    EXPECT_EQ(list.at("last_message_preview").as_string(), "Заказ №4242");
}

TEST_F(Webhooks, UnsignedUnknownOversizedAndMalformedDeliveriesChangeNothing) {
    const auto binding = create_binding("woocommerce");
    const auto secret = secret_of(binding);
    const auto body = boost::json::serialize(order());
    // Wraps the number in a hundred arrays. The JSON is valid, so only its depth can be the reason
    // for refusing it.
    std::string deep = "1";
    for (int i = 0; i < 100; ++i)
        deep = "[" + deep + "]";
    struct delivery_case {
        std::string name;
        reply answer;
        unsigned status;
    };
    // The deliveries are sent while this list is being built; the loop below only compares the
    // answers. From "not json" on they carry the right signature, so the refusal is about the
    // content. In "signature of another body" one added space leaves the JSON the same but changes
    // the signed bytes. In "too large" the 300 * 1024 spaces are harmless JSON whitespace before a
    // good order, so only the size is at fault.
    const std::vector<delivery_case> cases{
        {"no signature",
         service.send(verb::post, std::string(binding.at("deliveryPath").as_string()), body,
                      {{"Content-Type", "application/json"}}),
         401},
        {"another secret", deliver(binding, body, "not-the-secret"), 401},
        {"signature of another body",
         service.send(verb::post, std::string(binding.at("deliveryPath").as_string()), body + " ",
                      {{"X-WC-Webhook-Signature", auth::hmac_sha256_base64(secret, body)}}),
         401},
        {"unknown token", service.send(verb::post, "/hooks/woocommerce/nope", body, {}), 404},
        {"path outside", service.send(verb::post, "/hooks/woocommerce/..%2F..%2Fapi", body, {}), 404},
        {"not json", deliver(binding, "<order/>", secret), 400},
        {"an array", deliver(binding, "[1,2]", secret), 400},
        {"deeply nested",
         deliver(binding, R"({"id":1,"currency":"RUB","total":"5","x":)" + deep + "}", secret), 400},
        {"no id", deliver(binding, R"({"currency":"RUB","total":"5"})", secret), 400},
        {"zero total", deliver(binding, boost::json::serialize(order({{"total", "0.00"}})), secret), 400},
        {"negative total", deliver(binding, boost::json::serialize(order({{"total", "-5"}})), secret), 400},
        {"three decimals", deliver(binding, boost::json::serialize(order({{"total", "5.001"}})), secret),
         400},
        {"currency of markup", deliver(binding, boost::json::serialize(order({{"currency", "<b>"}})), secret),
         400},
        {"too large", deliver(binding, std::string(300 * 1024, ' ') + body, secret), 413},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.answer.status, c.status) << c.name << ": " << c.answer.body;
    // One look at the topic covers all the cases above: a refused delivery must not leave a
    // message behind.
    EXPECT_TRUE(messages().empty());
    // WooCommerce's unsigned ping when a webhook is saved is answered and ignored.
    const auto ping = service.send(verb::post, std::string(binding.at("deliveryPath").as_string()),
                                   "webhook_id=17", {{"Content-Type", "application/x-www-form-urlencoded"}});
    // The unsigned order above got 401, while this unsigned form-encoded body gets 200. It must
    // still leave no message, which the next check confirms.
    EXPECT_EQ(ping.status, 200u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Webhooks, WhatAShopSendsStaysTextAndCannotForgeLines) {
    // The billing object given here replaces the default one whole, so the order has no usable
    // address: "javascript:alert(1)" is not an email. The first name holds line breaks meant to
    // look like a separate Email line.
    const auto [id, envelope] = delivered_order(
        {{"id", "<img src=x onerror=alert(1)>"},
         {"billing",
          object{{"first_name", "Eve\nEmail: attacker@evil.test\n"}, {"email", "javascript:alert(1)"}}},
         {"payment_url", "javascript:alert(1)"},
         {"line_items", boost::json::array{object{
                            {"name", "<script>alert(1)</script>"}, {"quantity", 1}, {"total", "5"}}}}});
    const std::string text(envelope.at("body").as_string());
    EXPECT_EQ(text.find("\nEmail:"), std::string::npos) << text; // no address of its own and none injected
    // A line break inside a value becomes a space, so the forged address stays on the buyer's
    // line, where it reads as part of the name.
    EXPECT_NE(text.find("Покупатель: Eve Email: attacker@evil.test"), std::string::npos) << text;
    EXPECT_NE(text.find("<script>alert(1)</script>"), std::string::npos); // text, as the card draws it
    // A field that the shop invents is dropped: it appears neither in the text nor in the
    // envelope, so a shop cannot place a payment link of its own on the card.
    EXPECT_EQ(text.find("payment_url"), std::string::npos);
    EXPECT_FALSE(envelope.contains("payment_url"));
    // With no customer address there is nobody to write to.
    const auto draft = post(owner, "/api/integrations/woocommerce/order-message/outreach-email/draft",
                            {{"workspaceId", workspace_id}, {"topicId", general}, {"messageId", id}});
    EXPECT_EQ(draft.code(), "NO_CUSTOMER_EMAIL");
}

TEST_F(Webhooks, AnOrderInAnotherCurrencyGetsNoPaymentLink) {
    // The bank is fully set up first, so that the refusal at the end is about the currency and not
    // about a missing integration.
    enable("tochka");
    configure_bank();
    // The order is still accepted and shown. Its currency is put in capitals, but amount_minor
    // stays null, so 19.99 dollars cannot be taken for a sum in roubles.
    const auto [id, envelope] = delivered_order({{"currency", "usd"}, {"total", "19.99"}});
    EXPECT_TRUE(envelope.at("order").at("unsupported_currency").as_bool());
    EXPECT_TRUE(envelope.at("order").at("amount_minor").is_null());
    EXPECT_EQ(envelope.at("order").at("currency").as_string(), "USD");
    // The sum in roubles comes from the request here, yet typing one in does not get round the
    // order's currency.
    const auto res = post(owner, "/api/payments/woocommerce-order/sbp",
                          {{"workspaceId", workspace_id},
                           {"orderTopicId", general},
                           {"messageId", id},
                           {"amountRub", 20},
                           {"purpose", "Заказ №4242"}});
    EXPECT_EQ(res.code(), "WOO_ORDER_UNSUPPORTED_CURRENCY");
}

TEST_F(Webhooks, AnOrdersPaymentLinkIsPostedInTheDefaultTopicAndOfferedOnTheOrder) {
    enable("tochka");
    configure_bank();
    const auto [id, envelope] = delivered_order();
    // A topic apart from the order's own, so the checks can tell where the card was posted.
    const auto payments = owner.create_topic(workspace_id, "Платежи");
    // The 1500 differs from the order's 1499.60 on purpose: the payment below must take the sum
    // from the request.
    const object request{{"workspaceId", workspace_id},
                         {"orderTopicId", general},
                         {"messageId", id},
                         {"amountRub", 1500},
                         {"purpose", "Заказ №4242"}};
    // The same request is sent three times: before the default topic is set, then by a member
    // without the permission, and at last by the owner, when it succeeds. Only the missing
    // condition changes between them.
    EXPECT_EQ(post(owner, "/api/payments/woocommerce-order/sbp", request).code(),
              "DEFAULT_SBP_TOPIC_NOT_SET");
    ASSERT_EQ(owner
                  .call(verb::patch, "/api/payments/integrations/tochka/default-sbp-topic",
                        object{{"workspaceId", workspace_id}, {"defaultSbpTopicId", payments}})
                  .status,
              200u);
    EXPECT_EQ(post(member, "/api/payments/woocommerce-order/sbp", request).code(),
              "PAYMENT_PERMISSION_REQUIRED");
    auto not_an_order = request;
    // The id of a real message in the workspace, but of a payment card and not an order. It is
    // made before the socket below is taken, so its own frames are not among those counted.
    not_an_order["messageId"] = std::string(paid_card(owner).at("message_id").as_string());
    EXPECT_EQ(post(owner, "/api/payments/woocommerce-order/sbp", not_an_order).code(),
              "WOO_ORDER_MESSAGE_INVALID");

    auto &socket = socket_of(member);
    const auto res = post(owner, "/api/payments/woocommerce-order/sbp", request);
    ASSERT_EQ(res.status, 200u) << res.body;
    const auto offer = res.json().at("sbp_offer");
    const auto payment = res.json().at("payment");
    EXPECT_EQ(payment.at("topic_id").as_string(), payments);
    // 1500 roubles in hundredths, from amountRub and not from the order's total, which would give
    // 149960.
    EXPECT_EQ(payment.at("amount_minor").as_int64(), 150000);
    // The address is carried from the order to the payment, since the request did not name one.
    EXPECT_EQ(payment.at("woo_billing_email").as_string(), "buyer@example.test");
    EXPECT_EQ(offer.at("payment_id"), payment.at("payment_id"));
    const auto frames = frames_before_pong(socket);
    // Exactly two frames, and their order matters: the card is announced before the order that now
    // refers to it.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type(), "workspace.msg.relay"); // the card, in the payments topic
    EXPECT_EQ(frames[0].payload().at("topic_id").as_string(), payments);
    EXPECT_EQ(frames[1].type(), "workspace.msg.edit.relay"); // the order, now with its offer
    // The offer stored on the order must be the same one that the reply gave.
    EXPECT_EQ(card_envelope(id).at("sbp_offer"), offer);
    // Paid, the payment gets its receipt for the shop's customer once the register is ready.
    enable("cloudkassir");
    // The register is set up after the link was made but before the payment is marked as paid. The
    // receipt is then looked up straight away, with no waiting, so it has to exist by the time the
    // pay call returns.
    configure_kassa();
    ASSERT_EQ(
        service
            .post("/__test/payments/" + std::string(payment.at("payment_id").as_string()) + "/pay", object{})
            .status,
        200u);
    EXPECT_TRUE(owner
                    .get("/api/payments/fiscal-receipt/by-payment?paymentId=" +
                         std::string(payment.at("payment_id").as_string()))
                    .json()
                    .at("receipt")
                    .is_object());
}

TEST_F(Webhooks, AnOutreachMailGoesToTheOrdersOwnAddressAndIsNotedOnTheOrder) {
    const auto [id, envelope] = delivered_order();
    const object which{{"workspaceId", workspace_id}, {"topicId", general}, {"messageId", id}};
    // A plain member may write to the customer; unlike the payment link, this needs no further
    // permission.
    const auto draft =
        post(member, "/api/integrations/woocommerce/order-message/outreach-email/draft", which);
    ASSERT_EQ(draft.status, 200u) << draft.body;
    // Both values come from the order: the address from its billing data and the subject from its
    // number. The request held nothing but the ids.
    EXPECT_EQ(draft.json().at("to").as_string(), "buyer@example.test");
    EXPECT_EQ(draft.json().at("subject").as_string(), "Заказ №4242");
    EXPECT_FALSE(draft.json().at("text").as_string().empty());
    EXPECT_EQ(
        post(outsider, "/api/integrations/woocommerce/order-message/outreach-email/draft", which).code(),
        "NOT_MEMBER");

    auto mail = which;
    mail["subject"] = "Заказ №4242";
    mail["text"] = "Мы не дозвонились";
    mail["to"] = "attacker@evil.test"; // not the client's to choose
    // The mail relay is switched between three states through the test config, and the same mail
    // is sent in each, so the different codes come from the relay alone.
    service.control("/__test/config", object{{"mail_relay", "not_configured"}});
    EXPECT_EQ(post(member, "/api/integrations/woocommerce/order-message/outreach-email", mail).code(),
              "FENNOX_SEND_MAIL_NOT_CONFIGURED");
    service.control("/__test/config", object{{"mail_relay", "fail"}});
    EXPECT_EQ(post(member, "/api/integrations/woocommerce/order-message/outreach-email", mail).code(),
              "EMAIL_SEND_FAILED");
    // Neither failed attempt may be noted on the order: the record is written only after the mail
    // has gone out.
    EXPECT_TRUE(card_envelope(id).at("outreach_email").is_null());
    service.control("/__test/config", object{{"mail_relay", "ok"}});
    // The relay works by now, so this refusal is about the text, which is empty once trimmed.
    auto blank = mail;
    blank["text"] = "   ";
    EXPECT_EQ(post(member, "/api/integrations/woocommerce/order-message/outreach-email", blank).code(),
              "INVALID_INPUT");

    const auto sent = post(member, "/api/integrations/woocommerce/order-message/outreach-email", mail);
    ASSERT_EQ(sent.status, 200u) << sent.body;
    const auto record = sent.json().at("outreach_email");
    EXPECT_EQ(record.at("kind").as_string(), "missed_call");
    EXPECT_EQ(record.at("to").as_string(), "buyer@example.test");
    // The order's envelope holds the very record that the reply returned, so members who load the
    // order later see that the customer was written to.
    EXPECT_EQ(card_envelope(id).at("outreach_email"), record);
    const auto mails = service.get("/__test/log?kind=mail").json().at("entries").as_array();
    // One entry only: the refused and failed attempts left none. Its address is the order's,
    // although the request asked for another.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].at("to").as_string(), "buyer@example.test");
    // Asking for a draft again returns the record of the mail already sent, which lets a client
    // warn before a second one.
    EXPECT_EQ(post(member, "/api/integrations/woocommerce/order-message/outreach-email/draft", which)
                  .json()
                  .at("outreach_email"),
              record);
}

TEST_F(Webhooks, ASiteFormBecomesAPlainTextRequest) {
    const auto binding = create_binding("contact-forms");
    // The fields cover three shapes of value: text with a line break in it, a list, and a number.
    const object form{
        {"form_title", "Обратная связь"},
        {"fields",
         object{{"your-name", "Анна\nEmail: x@y"}, {"topics", boost::json::array{"a", "b"}}, {"n", 5}}}};
    const auto res =
        deliver(binding, boost::json::serialize(form), secret_of(binding), "X-Quen-Webhook-Signature");
    ASSERT_EQ(res.status, 200u) << res.body;
    const auto list = messages();
    ASSERT_EQ(list.size(), 1u);
    const std::string body(list[0].at("body").as_string());
    // The title makes the first line, then each field follows as "name: value" in the order it was
    // sent. The line break turns into a space, the list is joined with commas, and the number is
    // written out as text. The body is plain text, not a card envelope.
    EXPECT_EQ(body, "Заявка с сайта «Обратная связь»\nyour-name: Анна Email: x@y\ntopics: a, b\nn: 5");
    // A form signed for the shop's header, or with no fields, is not taken.
    EXPECT_EQ(deliver(binding, boost::json::serialize(form), secret_of(binding)).status, 401u);
    // The signature and its header are right this time, so the 400 is for the empty fields.
    EXPECT_EQ(deliver(binding, R"({"fields":{}})", secret_of(binding), "X-Quen-Webhook-Signature").status,
              400u);
}

TEST_F(Webhooks, DeletingTheWorkspaceTakesItsBindingsAlong) {
    // Created before the workspace goes, so the test still holds a path and a secret that used to
    // work.
    const auto binding = create_binding("woocommerce");
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + workspace_id).status, 200u);
    // The delivery is correctly signed, and the answer is the same 404 that an unknown token gets.
    EXPECT_EQ(deliver(binding, boost::json::serialize(order()), secret_of(binding)).status, 404u);
}

} // namespace
} // namespace zev::server::testing
