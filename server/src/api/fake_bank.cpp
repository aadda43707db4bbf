// The fake fast-payment bank of the local profile: a page per payment where it is paid or
// declined, and the test controls that do the same without a browser. The bank knows payments
// through the kinds the areas register (standins/fake_bank_ledger.h); workspace plans are one
// of them, registered here: paying a plan sets the workspace's tier.
#include "api/fake_bank.h"

#include "api/routes.h"
#include "app/app_context.h"
#include "http/request_context.h"
#include "http/response.h"
#include "standins/fake_bank_page.h"
#include "store/workspaces.h"

namespace zev::server::api {
namespace {

using standins::bank_decision;
using standins::bank_payment_view;

// Each kind of payment supplies two callbacks, one that finds a payment and one that decides it,
// and settle asks the registered kinds in turn until one knows the id. The browser page and the
// test controls both go through settle and differ only in how they answer. A plan payment runs out
// without a timer: its expiry is stored when someone next looks at it. That is why even showing a
// payment takes a write transaction.
std::string tier_title(std::string_view tier) {
    return tier == "pro" ? "Pro" : tier == "team" ? "Team" : std::string(tier);
}

// Finds a payment and brings its status up to date first. Only a pending one can run out; paid,
// failed and expired ones come back as stored.
std::optional<store::plan_payment> settled_plan_payment(store::connection &db, std::string_view id, std::int64_t now) {
    auto payment = store::find_plan_payment(db, id);
    // The moment of expiry itself is too late: with expires_at 1000 a payment is pending at 999
    // and expired at 1000.
    if (payment && payment->status == "pending" && now >= payment->expires_at) {
        // Changed in the copy as well as in the store, so the caller sees the status just written.
        payment->status = "expired";
        store::set_plan_payment_status(db, payment->id, payment->status);
    }
    return payment;
}

// The callbacks keep a reference to app and are stored in its own list of kinds, so app must stay
// where it is while they can be called.
standins::bank_payment_kind plan_payments(app_context &app) {
    return {
        .find = [&app](store::write_transaction &tx, std::string_view id) -> std::optional<bank_payment_view> {
            const auto payment = settled_plan_payment(tx.db, id, app.now_ms());
            if (!payment)
                return std::nullopt;
            const auto workspace = store::find_workspace(tx.db, payment->workspace_id);
            auto purpose = "Тариф " + tier_title(payment->tier);
            // A payment whose workspace is not found is still shown, with a purpose that names
            // only the plan.
            if (workspace)
                purpose += " для пространства «" + workspace->name + "»";
            return bank_payment_view{payment->id, payment->amount_minor, std::move(purpose), payment->status};
        },
        .decide = [&app](store::write_transaction &tx, std::string_view id, bank_decision decision) {
            const auto payment = settled_plan_payment(tx.db, id, app.now_ms());
            // Only a pending payment can be decided, so a second "pay", or one that arrives after
            // expiry, returns false and does not set the tier again.
            if (!payment || payment->status != "pending")
                return false;
            // Pay stores "paid", decline stores "failed", and the remaining decision stores
            // "expired".
            const char *status = decision == bank_decision::pay ? "paid"
                                 : decision == bank_decision::decline ? "failed"
                                                                      : "expired";
            // The tier and the status change in one transaction, so a paid plan and its tier are
            // committed together.
            if (decision == bank_decision::pay)
                store::set_workspace_tier(tx.db, payment->workspace_id, payment->tier);
            store::set_plan_payment_status(tx.db, payment->id, status);
            return true;
        },
    };
}

// An empty payment means that no kind knows the id. A payment with applied false was either only
// looked at or was no longer waiting.
struct settlement {
    std::optional<bank_payment_view> payment;
    bool applied = false; // the decision changed a waiting payment
};

settlement settle(app_context &app, store::write_transaction &tx, std::string_view id,
                  std::optional<bank_decision> decision) {
    // The first kind that finds the id handles it, so ids must not overlap between kinds.
    for (const auto &kind : app.bank_payment_kinds) {
        auto found = kind.find(tx, id);
        if (!found)
            continue;
        // Without a decision the payment is only shown.
        if (!decision)
            return {std::move(found), false};
        const bool applied = kind.decide(tx, id, *decision);
        // The view was taken before the decision and would still say "pending", so it is read
        // again after a change. A refused decision keeps the first view, whose status is still
        // right.
        return {applied ? kind.find(tx, id) : std::move(found), applied};
    }
    return {};
}

response page_of(request_context &ctx, std::optional<bank_decision> decision) {
    const auto &id = ctx.params.at("payment_id");
    return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        const auto settled = settle(ctx.app, tx, id, decision);
        if (!settled.payment)
            return stand_in_page_response(http::status::not_found, standins::bank_unknown_payment_page(),
                                          ctx.req.version());
        // A refused decision is redirected too; the page then shows the status that stands.
        if (decision) {
            // Back to the page, so a reload shows the outcome instead of posting again.
            response res{http::status::see_other, ctx.req.version()};
            res.set(http::field::location, "/__fake/sbp/" + settled.payment->id);
            res.set(http::field::cache_control, "no-store");
            // Sets the content length for the empty body.
            res.prepare_payload();
            return res;
        }
        return stand_in_page_response(http::status::ok, standins::bank_payment_page(*settled.payment),
                                      ctx.req.version());
    });
}

net::awaitable<response> show_payment(request_context &ctx) {
    co_return page_of(ctx, std::nullopt);
}

net::awaitable<response> decide_on_page(request_context &ctx, bank_decision decision) {
    // Checked before the payment is touched, so a form posted from elsewhere changes nothing.
    if (!posted_from_own_page(ctx))
        co_return error_response(http::status::forbidden, "FORBIDDEN");
    co_return page_of(ctx, decision);
}

net::awaitable<response> public_key(request_context &ctx) {
    response res{http::status::ok, ctx.req.version()};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::cache_control, "no-store");
    res.body() = "fake-sbp-public-key: the local bank signs nothing\n";
    res.prepare_payload();
    co_return res;
}

// Tells apart what the page does not: an unknown id is 404, a payment no longer pending is 409,
// and a change that took effect returns the new status.
net::awaitable<response> decide_for_tests(request_context &ctx, bank_decision decision) {
    const auto &id = ctx.params.at("payment_id");
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        const auto settled = settle(ctx.app, tx, id, decision);
        if (!settled.payment)
            return error_response(http::status::not_found, "PAYMENT_NOT_FOUND");
        if (!settled.applied)
            return error_response(http::status::conflict, "PAYMENT_NOT_PENDING");
        return json_response(http::status::ok, boost::json::object{{"payment", boost::json::object{
                                                                                   {"payment_id", settled.payment->id},
                                                                                   {"status", settled.payment->status}}}});
    });
}

} // namespace

// Uses the port actually bound. The path has to match the payment page's route and the redirect in
// page_of.
std::string fake_bank_link(const app_context &app, std::string_view payment_id) {
    return "https://127.0.0.1:" + std::to_string(app.bound_tls_port()) + "/__fake/sbp/" + std::string(payment_id);
}

void add_fake_bank_routes(app_context &app) {
    // Appends a kind on each call, so this is meant to run once per app.
    app.bank_payment_kinds.push_back(plan_payments(app));
    auto &r = app.routes;
    // Before the payment page, whose pattern would take "public-key" for an id.
    r.add(http::verb::get, "/__fake/sbp/public-key", access::loopback, public_key);
    r.add(http::verb::get, "/__fake/sbp/:payment_id", access::loopback, show_payment);
    // The wrapper adds the decision, since a route handler receives only the request context.
    r.add(http::verb::post, "/__fake/sbp/:payment_id/pay", access::loopback,
          [](request_context &ctx) { return decide_on_page(ctx, bank_decision::pay); });
    r.add(http::verb::post, "/__fake/sbp/:payment_id/decline", access::loopback,
          [](request_context &ctx) { return decide_on_page(ctx, bank_decision::decline); });
    // The same decisions as on the page, open only in test mode and answered in JSON without the
    // check for the bank's own page.
    r.add(http::verb::post, "/__test/payments/:payment_id/pay", access::test_mode,
          [](request_context &ctx) { return decide_for_tests(ctx, bank_decision::pay); });
    // "fail" in the path is the decline decision, which a plan payment stores as "failed".
    r.add(http::verb::post, "/__test/payments/:payment_id/fail", access::test_mode,
          [](request_context &ctx) { return decide_for_tests(ctx, bank_decision::decline); });
    // Expiry can be forced only here; the page offers no such route. It spares a test from waiting
    // until expires_at.
    r.add(http::verb::post, "/__test/payments/:payment_id/expire", access::test_mode,
          [](request_context &ctx) { return decide_for_tests(ctx, bank_decision::expire); });
}

} // namespace zev::server::api
