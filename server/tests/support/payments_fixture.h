#pragma once

// A workspace set up for payments: its owner, an admin, two members and an outsider, the
// platform's integration manager, the "general" topic and one socket per person; helpers that
// switch the bank and cash register on, configure them and make payments.

#include "support/service_fixture.h"
#include "support/workspace_client.h"
#include "support/ws_client.h"

#include <boost/json.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zev::server::testing {

class payments_test : public service_test {
  protected:
    payments_test();

    workspace_client owner{service, service.seed_user("owner")};
    workspace_client admin{service, service.seed_user("adm")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client outsider{service, service.seed_user("outsider")};
    workspace_client manager;
    std::string workspace_id;
    std::string general;

    // POST or PUT with the caller's token.
    static reply post(const workspace_client &who, const std::string &path, const boost::json::object &body) {
        return who.call(http::verb::post, path, body);
    }
    static reply put(const workspace_client &who, const std::string &path, const boost::json::object &body) {
        return who.call(http::verb::put, path, body);
    }

    // The integration manager switches the module ("tochka", "cloudkassir") on by the workspace's name.
    void enable(const std::string &module);
    // The owner saves valid credentials.
    void configure_bank(const std::string &token = "jwt-secret-token-0001");
    void configure_kassa(const std::string &secret = "kassa-api-secret-0001");
    boost::json::object bank_form(const std::string &token) const;
    boost::json::object kassa_form(const std::string &secret) const;

    // /pay (or /pay-test) by `who` in `topic`; the answer.
    reply pay(const workspace_client &who, boost::json::object extra = {}, bool test = false,
              const std::string &topic = {});
    // The payment record of a successful /pay.
    boost::json::object paid_card(const workspace_client &who, boost::json::object extra = {},
                                  bool test = false);

    // Each person's socket, logged in, with the set-up's notices read.
    ws_client &socket_of(const workspace_client &who);
    // The frames a socket got before the answer to a ping sent now.
    static std::vector<received> frames_before_pong(ws_client &socket);

    // The card message's envelope as the topic's history has it.
    boost::json::object card_envelope(const std::string &message_id, const std::string &topic = {});

  private:
    std::map<std::string, std::unique_ptr<ws_client>> sockets_;
};

} // namespace zev::server::testing
