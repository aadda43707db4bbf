/*
 * Renders the HTML of the fake bank's payment page in Russian. The stored status and the amount in
 * kopecks become display text, values from the payment are escaped, and stand_in_page wraps the
 * finished body. The form that leads to a decision is added only while the payment is pending.
 */
#include "standins/fake_bank_page.h"

#include "standins/fake_oauth_page.h"

namespace zev::server::standins {
namespace {

std::string status_text(std::string_view status) {
    if (status == "pending")
        return "ожидает оплаты";
    if (status == "paid")
        return "оплачен";
    if (status == "failed")
        return "отклонён";
    if (status == "expired")
        return "истёк";
    if (status == "cancelled")
        return "отменён";
    // An unlisted status is shown as it came; the caller escapes it.
    return std::string(status);
}

// Whole roubles with the kopecks when there are any: 99000 → "990 ₽", 12345 → "123,45 ₽".
std::string amount_text(std::int64_t amount_minor) {
    auto text = std::to_string(amount_minor / 100);
    // The remainder drops its leading zero, so it is put back below ten: 12305 gives 123 and 5,
    // shown as "123,05 ₽".
    if (const auto kopecks = amount_minor % 100; kopecks != 0)
        text += (kopecks < 10 ? ",0" : ",") + std::to_string(kopecks);
    return text + " ₽";
}

} // namespace

std::string bank_payment_page(const bank_payment_view &payment) {
    std::string body = "<h1>Оплата СБП</h1>\n<p class=\"note\">Тестовый банк локального сервиса.</p>\n";
    body += "<p><strong>" + html_escape(amount_text(payment.amount_minor)) + "</strong></p>\n";
    body += "<p>Назначение: " + html_escape(payment.purpose) + "</p>\n";
    body += "<p>Статус: <span id=\"status\">" + html_escape(status_text(payment.status)) + "</span></p>\n";
    if (payment.status == "pending") {
        const auto base = "/__fake/sbp/" + html_escape(payment.id);
        body += "<form method=\"post\" action=\"" + base + "/pay\">\n<div class=\"actions\">\n";
        body += "<button type=\"submit\" class=\"primary\">Оплатить</button>\n";
        // formaction overrides the form's own action, so one form posts to /pay or /decline
        // without a script.
        body += "<button type=\"submit\" formaction=\"" + base + "/decline\">Отклонить</button>\n";
        body += "</div>\n</form>\n";
    }
    return stand_in_page("Оплата СБП", body);
}

std::string bank_unknown_payment_page() {
    return stand_in_page("Платёж не найден", "<h1>Платёж не найден</h1>\n");
}

} // namespace zev::server::standins
