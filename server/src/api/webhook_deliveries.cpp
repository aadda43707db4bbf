// What a shop's order and a site's form become in a topic. Everything the outside sends is
// text: each value is made one line (so a crafted name cannot add an "Email:" line of its own)
// and cut to a length; the order's envelope carries what the card needs, the stored order
// what the service alone may use (the customer's address for outreach).
#include "api/payment_rules.h"
#include "api/topic_relays.h"
#include "api/webhook_records.h"
#include "app/app_context.h"
#include "store/topic_messages.h"

#include <algorithm>
#include <cmath>

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

// Turns the raw body of a webhook into a topic message. Both deliveries parse the body, check it
// and build their text before any write, and return a delivery_refusal naming what was wrong. On
// success they post the message and record the delivery in one write transaction, then return the
// message id. An order becomes a serialized envelope plus a stored shop_order row, while a form
// becomes plain text and nothing more. Outside values reach the text through text_value and
// one_line, which is what keeps them on one line.
constexpr std::size_t max_value_code_points = 500;
// Items past this number are left out of the text without a refusal; the order's total comes from
// the shop and still covers them.
constexpr std::size_t max_line_items = 100;
// Here going over the limit refuses the whole request instead of shortening it.
constexpr std::size_t max_form_fields = 64;
constexpr std::size_t max_form_value_code_points = 2000;

// One line of at most `max` characters: control characters (line breaks included) become
// blanks, the ends are trimmed, and a cut never splits a character.
std::string one_line(std::string_view text, std::size_t max = max_value_code_points) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8 the bytes 10xxxxxx continue a character, so they are copied but not counted.
        // With max 1, "Жa" keeps both bytes of "Ж" and stops at "a", which would be the second
        // character.
        const bool starts_character = (c & 0xC0) != 0x80;
        if (starts_character && ++characters > max)
            break;
        // Blanks are swapped in before the trim below, so a line break at either end disappears.
        // They also count towards the limit, as trimming comes last.
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Gives an empty string for a missing value, null, an array or an object, so callers need just one
// test for "nothing usable". Numbers are accepted since an id or a quantity may come as 15 or
// "15".
std::string text_value(const value *v, std::size_t max = max_value_code_points) {
    if (!v)
        return {};
    if (v->is_string())
        return one_line(v->as_string(), max);
    if (v->is_int64())
        return std::to_string(v->as_int64());
    if (v->is_uint64())
        return std::to_string(v->as_uint64());
    if (v->is_double() && std::isfinite(v->as_double()))
        return one_line(boost::json::serialize(*v), max);
    if (v->is_bool())
        return v->as_bool() ? "да" : "нет";
    return {};
}

// A money amount as the shop writes it ("1499.60", 1499.6, "1500") in kopecks; nothing for
// anything else, negative amounts and more than two decimals.
std::optional<std::int64_t> amount_in_minor(const value *v) {
    if (!v)
        return std::nullopt;
    std::string text;
    // Strings and whole numbers are read digit by digit below. A fractional number is rounded to
    // the nearest kopeck, because binary fractions fall short: 19.99 * 100 comes out just under
    // 1999, and cutting it would lose a kopeck.
    if (v->is_string())
        text = std::string(v->as_string());
    else if (v->is_int64() || v->is_uint64())
        text = boost::json::serialize(*v);
    else if (v->is_double() && std::isfinite(v->as_double()) && v->as_double() >= 0 && v->as_double() < 1e12)
        return std::llround(v->as_double() * 100);
    else
        return std::nullopt;
    const auto dot = text.find('.');
    // Without a dot, find gives npos and substr takes the whole text, so "1500" has an empty
    // fraction.
    const auto whole = text.substr(0, dot);
    const auto fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    const auto digits = [](const std::string &s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Twelve digits times 100 fit easily into 64 bits, so stoll cannot throw and the product
    // cannot overflow. A minus sign fails the digit test. The empty check on whole is needed
    // because all_of is true for an empty string.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 2 || !digits(whole) || !digits(fraction))
        return std::nullopt;
    auto minor = std::stoll(whole) * 100;
    // One decimal means tens of kopecks: "1499.6" gives 149900 + 6 * 10 = 149960, the same as
    // "1499.60".
    if (!fraction.empty())
        minor += std::stoll(fraction) * (fraction.size() == 1 ? 10 : 1);
    return minor;
}

std::optional<object> parse_object(std::string_view raw) {
    // With an error code, malformed text ends as nullopt instead of an exception; the depth limit
    // bounds how deeply the input may nest.
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = 16;
    auto parsed = boost::json::parse(raw, ec, {}, options);
    if (ec || !parsed.is_object())
        return std::nullopt;
    return std::move(parsed.as_object());
}

// The pointer leads into the object passed in and is valid only while that object lives unchanged.
const object *object_member(const object &o, std::string_view key) {
    const auto *v = o.if_contains(key);
    return v && v->is_object() ? &v->as_object() : nullptr;
}

std::string order_currency(const object &order) {
    // The limit is wider than a code on purpose of the check that follows: cut to 3, "RUBLES"
    // would pass as "RUB"; cut to 8, it stays too long and is refused.
    auto currency = text_value(order.if_contains("currency"), 8);
    std::transform(currency.begin(), currency.end(), currency.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return currency;
}

bool is_currency_code(std::string_view code) {
    // Tests the form alone, three capital letters, not whether such a currency exists. Lower case
    // passes because order_currency has raised it before.
    return code.size() == 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "1 499,6 RUB" for the order text; other currencies keep the shop's own figure.
std::string money_text(const value *amount, std::string_view currency) {
    // The choice rests on whether the amount can be read, not on the currency: "20.50" in USD goes
    // through russian_amount too, and the shop's own figure appears when amount_in_minor gives
    // nothing.
    if (const auto minor = amount_in_minor(amount))
        return russian_amount(*minor) + " " + std::string(currency);
    return text_value(amount, 32) + " " + std::string(currency);
}

struct order_text {
    std::string text;
    // Set when the address passed the contact check, so an unset field means missing or unusable;
    // the same holds for the phone.
    std::optional<std::string> email;
    std::optional<std::string> phone;
};

order_text describe_order(const object &order, std::string_view order_id, std::string_view currency) {
    std::vector<std::string> lines{"Заказ №" + std::string(order_id)};
    order_text out;
    if (const auto *billing = object_member(order, "billing")) {
        // The joined name goes through one_line again to drop the blank left over when either part
        // is missing; with both missing it is empty and gets no line.
        const auto name = one_line(text_value(billing->if_contains("first_name")) + " " +
                                   text_value(billing->if_contains("last_name")));
        if (!name.empty())
            lines.push_back("Покупатель: " + name);
        if (auto email = text_value(billing->if_contains("email"), 254); is_contact_email(email)) {
            lines.push_back("Email: " + email);
            // Moved only after the line above has copied it into the text; the other order would
            // print an empty address.
            out.email = std::move(email);
        }
        if (auto phone = text_value(billing->if_contains("phone"), 32); is_contact_phone(phone)) {
            lines.push_back("Телефон: " + phone);
            out.phone = std::move(phone);
        }
    }
    if (const auto *items = order.if_contains("line_items");
        items && items->is_array() && !items->as_array().empty()) {
        lines.push_back("Состав:");
        std::size_t shown = 0;
        for (const auto &item : items->as_array()) {
            // Entries that are not objects are skipped before the count, so they do not use up the
            // limit.
            if (!item.is_object() || ++shown > max_line_items)
                continue;
            const auto &line = item.as_object();
            auto text = "— " + text_value(line.if_contains("name"));
            if (const auto quantity = text_value(line.if_contains("quantity"), 16); !quantity.empty())
                text += " × " + quantity;
            // An item without a total gets no colon and no sum, instead of an empty amount.
            if (line.contains("total"))
                text += ": " + money_text(line.if_contains("total"), currency);
            lines.push_back(std::move(text));
        }
    }
    lines.push_back("Итого: " + money_text(order.if_contains("total"), currency));
    // Breaks go between lines, with none at the end. The shop's values hold none of their own, so
    // the breaks in the text are the ones added here.
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.text += (i ? "\n" : "") + lines[i];
    return out;
}

// Notes ids, kind and time, not the customer's contacts or the text.
void record_delivery(app_context &app, const store::webhook_binding &binding, std::string_view message_id) {
    app.journal.record("webhook", object{{"kind", binding.kind},
                                         {"binding_id", binding.id},
                                         {"topic_id", binding.topic_id},
                                         {"message_id", message_id},
                                         {"at", app.now_ms()}});
}

} // namespace

std::variant<std::string, delivery_refusal>
deliver_shop_order(app_context &app, const store::webhook_binding &binding, std::string_view raw_body) {
    const auto order = parse_object(raw_body);
    if (!order)
        return delivery_refusal{"the order is not a JSON object"};
    // An id that is missing, blank or of an unusable type comes out empty and is refused.
    const auto order_id = text_value(order->if_contains("id"), 64);
    if (order_id.empty())
        return delivery_refusal{"id"};
    const auto currency = order_currency(*order);
    if (!is_currency_code(currency))
        return delivery_refusal{"currency"};
    const bool in_roubles = currency == "RUB";
    const auto amount = amount_in_minor(order->if_contains("total"));
    // Roubles need a readable total of at least one kopeck, so "0.00" is refused. Other currencies
    // pass without one, as their amount is not used further on.
    if (in_roubles && (!amount || *amount < 1))
        return delivery_refusal{"total"};
    const auto described = describe_order(*order, order_id, currency);

    // amount may be read here for roubles because the check above has proved it is set. For other
    // currencies amount_minor is null even if the total was readable.
    object info{{"wc_order_id", order_id},
                {"currency", currency},
                {"amount_minor", in_roubles ? value(*amount) : value(nullptr)},
                {"purpose_default", "Заказ №" + order_id}};
    // The key is present just for other currencies; for roubles it is missing, not false.
    if (!in_roubles)
        info["unsupported_currency"] = true;
    object envelope;
    envelope["content_type"] = "woocommerce_order";
    envelope["body"] = described.text;
    envelope["reply_to"] = nullptr;
    envelope["attachments"] = boost::json::array{};
    envelope["order"] = std::move(info);
    envelope["sbp_offer"] = nullptr;
    envelope["outreach_email"] = nullptr;

    return app.db.write([&](store::write_transaction &tx) -> std::variant<std::string, delivery_refusal> {
        const auto message = post_service_topic_message(app, tx, binding.workspace_id, binding.topic_id,
                                                        webhook_author_id, boost::json::serialize(envelope));
        // The message is posted first because the order row is stored under its id. Sharing the
        // transaction keeps an order from being saved without its message.
        store::insert_shop_order(tx.db,
                                 store::shop_order{message.id, binding.workspace_id, binding.topic_id,
                                                   order_id, currency, in_roubles ? amount : std::nullopt,
                                                   described.email, described.phone, app.now_ms()});
        record_delivery(app, binding, message.id);
        return message.id;
    });
}

std::variant<std::string, delivery_refusal>
deliver_form_request(app_context &app, const store::webhook_binding &binding, std::string_view raw_body) {
    const auto form = parse_object(raw_body);
    if (!form)
        return delivery_refusal{"the request is not a JSON object"};
    const auto *fields = object_member(*form, "fields");
    // The pointer is tested first, so a missing "fields" and one that is not an object are refused
    // like an empty one.
    if (!fields || fields->empty() || fields->size() > max_form_fields)
        return delivery_refusal{"fields"};
    auto text = std::string("Заявка с сайта");
    if (const auto title = text_value(form->if_contains("form_title"), 200); !title.empty())
        text += " «" + title + "»";
    for (const auto &[name, field] : *fields) {
        std::string shown;
        // A field with several choices comes as an array; the parts are joined and empty ones
        // dropped, so ["a", "", "b"] shows as "a, b".
        if (field.is_array()) {
            for (const auto &part : field.as_array()) {
                if (const auto piece = text_value(&part, max_form_value_code_points); !piece.empty())
                    shown += (shown.empty() ? "" : ", ") + piece;
            }
            // Cut once more, as each part alone may already be as long as the limit.
            shown = one_line(shown, max_form_value_code_points);
        } else {
            shown = text_value(&field, max_form_value_code_points);
        }
        // The field's name comes from outside too, so it is made one line as well. An empty value
        // still gets its line, which shows that the field was left blank.
        text += "\n" + one_line(name, 100) + ": " + shown;
    }
    return app.db.write([&](store::write_transaction &tx) -> std::variant<std::string, delivery_refusal> {
        const auto message = post_service_topic_message(app, tx, binding.workspace_id, binding.topic_id,
                                                        webhook_author_id, text);
        record_delivery(app, binding, message.id);
        return message.id;
    });
}

} // namespace zev::server::api
