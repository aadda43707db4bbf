// The dev mailbox's page of mails with their links (while the listener is loopback-bound).
#include "api/account_rules.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"

namespace zev::server::api {
namespace {

net::awaitable<response> list_mail(request_context &ctx) {
    const auto to = normalize_email(ctx.query("to").value_or(""));
    boost::json::array messages;
    for (const auto &mail : ctx.app.mail.list(to))
        messages.push_back(standins::mail_to_json(mail));
    co_return json_response(http::status::ok, boost::json::object{{"messages", std::move(messages)}});
}

} // namespace

void add_dev_mailbox_routes(app_context &app) {
    app.routes.add(http::verb::get, "/__fake/mail", access::loopback, list_mail);
}

} // namespace zev::server::api
