/*
 * Turns stored topic messages into what clients see and decides whether a user may reach a topic
 * at all. The access check yields either the caller with the topic or a refusal, which the helpers
 * after it map to a code for frames or a full HTTP response. The list preview reads a body as a
 * JSON envelope where it can, picks a label by content type and cuts the result to a byte limit.
 * Mention matching works on the raw body text and shares only the small text helpers with the
 * preview.
 */
#include "api/topic_message_records.h"

#include "api/payment_rules.h"
#include "http/response.h"

#include <algorithm>
#include <cctype>

namespace zev::server::api {
namespace {

constexpr std::size_t max_preview_bytes = 200;

// Knows lowercase letters only, so text must go through lower_ascii first; an unlowered "A" would
// count as the end of a name.
bool is_name_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of non-ASCII text can be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Cut to at most `limit` bytes without splitting a UTF-8 character.
std::string shortened(std::string text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Steps back while the first byte to be dropped is a continuation byte. With a limit of 200
    // and a two-byte letter at bytes 199 and 200, `end` moves to 199 and the whole letter goes.
    // The ellipsis is added after the cut, so its three bytes come on top of the limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text + "…";
}

std::string text_member(const boost::json::object &object, std::string_view key) {
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? trimmed(value->as_string()) : std::string();
}

// "Оплата 1 500 RUB", as the chat list shows a payment card.
std::string payment_preview(const boost::json::object &envelope) {
    const auto *meta = envelope.if_contains("meta");
    const auto *amount = meta && meta->is_object() ? meta->as_object().if_contains("amount_minor") : nullptr;
    // Without a whole-number amount the card is still named, just without a sum.
    if (!amount || !amount->is_int64())
        return "Оплата";
    return "Оплата " + russian_amount(amount->as_int64()) + " " + text_member(meta->as_object(), "currency");
}

std::string envelope_preview(const boost::json::object &envelope, std::string_view type) {
    const auto *attachments_value = envelope.if_contains("attachments");
    const auto *attachments = attachments_value && attachments_value->is_array() ? &attachments_value->as_array() : nullptr;
    const auto caption = text_member(envelope, "body");
    if (type == "deleted")
        return "Сообщение удалено";
    if (type == "image") {
        if (!caption.empty())
            return caption;
        const auto count = attachments ? attachments->size() : 0;
        // Three attachments give "Фото (3)"; one, none or a malformed list gives plain "Фото".
        return count > 1 ? "Фото (" + std::to_string(count) + ")" : "Фото";
    }
    if (type == "file") {
        if (!caption.empty())
            return caption;
        // A file without a caption is shown by the name of its first attachment, and by the
        // general word when that is missing or blank.
        if (attachments && !attachments->empty() && attachments->front().is_object()) {
            auto name = text_member(attachments->front().as_object(), "filename");
            if (!name.empty())
                return name;
        }
        return "Файл";
    }
    if (type == "voice")
        return "🎤 Голосовое";
    if (type == "sticker")
        return "🎨 Стикер";
    if (type == "emoji")
        return "◌ " + text_member(envelope, "icon_key");
    if (type == "reaction")
        return "Реакция";
    if (type == "payment")
        return payment_preview(envelope);
    if (type == "woocommerce_order") {
        // Without a line break find returns npos and substr keeps the whole caption. The second
        // trim removes the "\r" that a "\r\n" break leaves at the end of the line.
        const auto first_line = caption.substr(0, caption.find('\n'));
        return first_line.empty() ? "Заказ WooCommerce" : trimmed(first_line);
    }
    return caption;
}

} // namespace

std::variant<topic_place, topic_refusal> topic_place_of(store::connection &db, std::string_view workspace_id,
                                                        std::string_view topic_id, std::string_view user_id) {
    // Membership is checked first, so an outsider gets `not_member` whether or not the topic
    // exists. For a member, a hidden topic and a missing one look the same.
    auto membership = store::find_membership(db, workspace_id, user_id);
    if (!membership)
        return topic_refusal::not_member;
    workspace_caller caller{std::string(user_id), std::move(*membership)};
    auto topic = store::find_visible_topic(db, workspace_id, topic_id, caller.viewer());
    if (!topic)
        return topic_refusal::not_found;
    return topic_place{std::move(caller), std::move(*topic)};
}

std::string_view topic_refusal_code(topic_refusal refusal) {
    return refusal == topic_refusal::not_member ? "NOT_MEMBER" : "NOT_FOUND";
}

response topic_refusal_response(topic_refusal refusal) {
    return error_response(refusal == topic_refusal::not_member ? http::status::forbidden : http::status::not_found,
                          topic_refusal_code(refusal));
}

boost::json::object topic_message_json(const store::topic_message &message,
                                       const std::vector<store::reaction_summary> &reactions) {
    boost::json::array marks;
    for (const auto &r : reactions)
        marks.push_back(boost::json::object{{"emoji", r.emoji}, {"count", r.count}, {"own", r.own}});
    return boost::json::object{
        {"id", message.id},
        {"author_id", message.author_id},
        {"body", message.body},
        {"reply_to", message.reply_to ? boost::json::value(*message.reply_to) : boost::json::value(nullptr)},
        {"created_at", message.created_at},
        {"reactions", std::move(marks)},
    };
}

std::string topic_list_preview(std::string_view body) {
    boost::system::error_code ec;
    // Bodies may be plain text, so a parse error is an ordinary case and is taken through `ec`
    // instead of an exception. A body such as "123" parses but is no object, and is shown as text
    // too.
    const auto parsed = boost::json::parse(body, ec);
    std::string preview;
    if (!ec && parsed.is_object()) {
        const auto &envelope = parsed.as_object();
        const auto *type = envelope.if_contains("content_type");
        preview = type && type->is_string() ? envelope_preview(envelope, type->as_string()) : trimmed(body);
    } else {
        preview = trimmed(body);
    }
    // A preview is never empty: a blank body, or an unknown type without a caption, shows as an
    // ellipsis.
    return preview.empty() ? "…" : shortened(std::move(preview), max_preview_bytes);
}

bool mentions_user(std::string_view body, std::string_view username) {
    const auto name = lower_ascii(trimmed(username));
    if (name.empty())
        return false;
    const auto text = lower_ascii(body);
    const auto needle = "@" + name;
    // Goes on after a failed match, since a longer name may come before the right one. For "ann"
    // in "@anna and @ann", the hit at 0 is followed by "a" and fails, while the one at 10 ends the
    // text and counts. "bob@ann" does not count, because a name character stands before the "@".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        const auto after = at + needle.size();
        const bool starts = at == 0 || !is_name_char(text[at - 1]);
        const bool ends = after == text.size() || !is_name_char(text[after]);
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace zev::server::api
