/*
 * Prepares a workspace with people in different roles and drives the payments API on their behalf.
 * The constructor fills workspace_id and general, which the forms, payments and history lookups
 * then use. The set-up helpers throw when a call is refused, so a broken precondition stops the
 * test early, while pay() hands back the raw reply for checking. Sockets are opened on first use
 * and kept per user id.
 */
#include "support/payments_fixture.h"

#include <stdexcept>

namespace zev::server::testing {

using boost::json::object;

namespace {

// Seeds through control() directly because seed_user() has no way to set the integration_manager
// flag.
workspace_client seed_manager(running_service &service) {
    const auto answer = service.control(
        "/__test/seed", object{{"users", boost::json::array{object{{"username", "platform"},
                                                                   {"email", "platform@example.test"},
                                                                   {"integration_manager", true}}}}});
    const auto &created = answer.at("users").at(0);
    return {service,
            {std::string(created.at("user_id").as_string()), std::string(created.at("token").as_string())}};
}

} // namespace

// The service and the other users exist before this body runs, as base and members are initialised
// first; adding "adm" and "mem" by name depends on that.
payments_test::payments_test() : manager(seed_manager(service)) {
    workspace_id = owner.create_workspace("Магазин Ромашка");
    owner.add_member(workspace_id, "adm", "admin");
    owner.add_member(workspace_id, "mem");
    // Needs a new workspace to come with at least one topic, since front() requires a non-empty
    // list.
    general = owner.topic_ids(workspace_id).front();
}

void payments_test::enable(const std::string &module) {
    // The name is in lower case while the constructor used capitals, so this succeeds only if the
    // lookup ignores case. Change both together.
    const auto res =
        post(manager, "/api/payments/integrations/" + module + "/enable", {{"workspace", "магазин ромашка"}});
    if (res.status != 200)
        throw std::runtime_error("enable " + module + ": " + res.body);
}

// Returns the complete body so that a test can alter one field and send it with put().
object payments_test::bank_form(const std::string &token) const {
    return object{{"workspaceId", workspace_id},
                  {"merchantId", "MF0000001"},
                  {"accountId", "40702810000000000001"},
                  {"jwtToken", token},
                  {"callbackUrl", nullptr},
                  {"webhookPublicKeyUrl", "https://enter.tochka.com/doc/openapi/static/keys/public"},
                  {"customerCode", "300000001"},
                  {"sourceName", nullptr},
                  {"defaultTtlMinutes", 60}};
}

object payments_test::kassa_form(const std::string &secret) const {
    return object{{"workspaceId", workspace_id}, {"publicId", "pk_0001"}, {"apiSecret", secret},
                  {"inn", "7707083893"},         {"taxationSystem", 1},   {"defaultVat", nullptr}};
}

void payments_test::configure_bank(const std::string &token) {
    const auto res = put(owner, "/api/payments/integrations/tochka/config", bank_form(token));
    if (res.status != 200)
        throw std::runtime_error("configure bank: " + res.body);
}

void payments_test::configure_kassa(const std::string &secret) {
    const auto res = put(owner, "/api/payments/integrations/cloudkassir/config", kassa_form(secret));
    if (res.status != 200)
        throw std::runtime_error("configure kassa: " + res.body);
}

// emplace() adds a key only when it is absent, so the caller's fields win: an extra with amountRub
// 100 sends 100, not 500. The object is taken by value, leaving the caller's own untouched.
reply payments_test::pay(const workspace_client &who, object extra, bool test, const std::string &topic) {
    extra.emplace("workspaceId", workspace_id);
    extra.emplace("topicId", topic.empty() ? general : topic);
    extra.emplace("amountRub", 500);
    extra.emplace("purpose", "Заказ №12");
    return post(who, test ? "/api/payments/create-test" : "/api/payments/create", extra);
}

// Pays in the general topic unless extra carries its own topicId.
object payments_test::paid_card(const workspace_client &who, object extra, bool test) {
    const auto res = pay(who, std::move(extra), test);
    if (res.status != 200)
        throw std::runtime_error("pay: " + res.body);
    return res.json().at("payment").as_object();
}

// The map owns the socket, so the reference lasts as long as the entry. Call this before the
// action whose frames a test expects, because the first call discards what has already arrived.
ws_client &payments_test::socket_of(const workspace_client &who) {
    // Creates an empty entry for a new id, which the check below then fills.
    auto &socket = sockets_[who.id()];
    if (!socket) {
        socket = std::make_unique<ws_client>(service.port());
        socket->login(who.id(), who.token());
        (void)frames_before_pong(*socket);
    }
    return *socket;
}

// The nonce is not compared: the first sys.pong ends the collection, as does a next() without a
// frame.
std::vector<received> payments_test::frames_before_pong(ws_client &socket) {
    socket.send_frame("sys.ping", {{"nonce", "end"}});
    std::vector<received> frames;
    for (;;) {
        auto frame = socket.next();
        if (!frame || frame->type() == "sys.pong")
            return frames;
        frames.push_back(std::move(*frame));
    }
}

// Reads the topic as the owner, whoever made the payment. The message body is itself JSON in a
// string, hence the second parse.
object payments_test::card_envelope(const std::string &message_id, const std::string &topic) {
    const auto page = owner.get("/api/workspaces/" + workspace_id + "/topics/" +
                                (topic.empty() ? general : topic) + "/messages?ids=" + message_id);
    // Copies the array, since the parsed answer is a temporary that ends with this statement.
    const auto messages = page.json().at("messages").as_array();
    if (messages.size() != 1)
        throw std::runtime_error("card not found: " + page.body);
    return boost::json::parse(messages[0].at("body").as_string()).as_object();
}

} // namespace zev::server::testing
