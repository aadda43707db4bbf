/*
 * Turns client payloads into message content, turns stored messages back into JSON, and decides
 * who may write to whom. Content comes in two forms, a plain body or a box of nonces and
 * ciphertexts, and read_dm_content fills just one: a plain body leaves `legacy` unset, a box
 * leaves the body empty. Whether `legacy` is set then decides which fields add_dm_content writes,
 * both for relay frames and for the full record. Nothing is kept between calls; only the
 * permission check touches the database, through the caller's connection.
 */
#include "api/dm_records.h"

#include "store/contacts.h"
#include "store/users.h"

#include <array>

namespace zev::server::api {
namespace {

std::optional<std::string> text_of(const boost::json::object &payload, std::string_view key) {
    const auto *value = payload.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->as_string());
}

// Counts bytes, not characters, and the limit itself still fits: 262144 bytes pass, one more
// doesn't.
bool fits(const std::string &text) {
    return text.size() <= max_dm_body_bytes;
}

} // namespace

bool is_service_only_body(std::string_view body) {
    static constexpr std::array service_only{"payment", "woocommerce_order", "ai_premium_checkout",
                                             "system_auto", "deleted"};
    // With an error code the parser reports bad input instead of throwing. That is the ordinary
    // case: a text such as "hello" isn't JSON and is therefore no service envelope.
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(body, ec);
    if (ec || !parsed.is_object())
        return false;
    const auto *type = parsed.as_object().if_contains("content_type");
    if (!type || !type->is_string())
        return false;
    for (const auto *name : service_only) {
        if (type->as_string() == name)
            return true;
    }
    return false;
}

std::variant<dm_content, content_refusal> read_dm_content(const boost::json::object &payload) {
    // An empty string counts as no body and leads on to the boxed fields, while null or a number
    // is refused at once.
    if (const auto *body = payload.if_contains("body"); body && !(body->is_string() && body->as_string().empty())) {
        if (!body->is_string())
            return content_refusal{"INVALID_INPUT", "body"};
        std::string text(body->as_string());
        if (!fits(text))
            return content_refusal{"INVALID_INPUT", "body too large"};
        // Follows the size check, so the JSON parser never gets a text above the limit.
        if (is_service_only_body(text))
            return content_refusal{"FORBIDDEN_CONTENT_TYPE", "this content type is written by the service only"};
        return dm_content{std::move(text), std::nullopt};
    }
    store::legacy_box box;
    const auto nonce = text_of(payload, "nonce");
    const auto ciphertext = text_of(payload, "ciphertext");
    const auto sender_nonce = text_of(payload, "sender_nonce");
    const auto sender_ciphertext = text_of(payload, "sender_ciphertext");
    // All four fields must be present as strings, but the two sender fields may be empty. A
    // payload with neither a body nor a box ends here too, hence the refusal names `body`.
    if (!nonce || !ciphertext || !sender_nonce || !sender_ciphertext || nonce->empty() || ciphertext->empty())
        return content_refusal{"INVALID_INPUT", "body"};
    if (!fits(*ciphertext) || !fits(*sender_ciphertext) || nonce->size() > 64 || sender_nonce->size() > 64)
        return content_refusal{"INVALID_INPUT", "body too large"};
    box = {*nonce, *ciphertext, *sender_nonce, *sender_ciphertext, std::nullopt};
    if (const auto *ids = payload.if_contains("attachment_blob_ids")) {
        if (!ids->is_array() || ids->as_array().size() > 32)
            return content_refusal{"INVALID_INPUT", "attachment_blob_ids"};
        for (const auto &id : ids->as_array()) {
            if (!id.is_string() || id.as_string().empty() || id.as_string().size() > 128)
                return content_refusal{"INVALID_INPUT", "attachment_blob_ids"};
        }
        // An empty list is stored like an absent one. Otherwise the checked array is kept as JSON
        // text, which add_dm_content parses back.
        if (!ids->as_array().empty())
            box.attachment_blob_ids = boost::json::serialize(*ids);
    }
    return dm_content{"", std::move(box)};
}

void add_dm_content(boost::json::object &payload, const store::dm_message &m) {
    if (!m.legacy) {
        payload["body"] = m.body;
        return;
    }
    payload["nonce"] = m.legacy->nonce;
    payload["ciphertext"] = m.legacy->ciphertext;
    payload["sender_nonce"] = m.legacy->sender_nonce;
    payload["sender_ciphertext"] = m.legacy->sender_ciphertext;
    // This parse throws on malformed text, so the column must hold nothing but what
    // read_dm_content serialized.
    if (m.legacy->attachment_blob_ids)
        payload["attachment_blob_ids"] = boost::json::parse(*m.legacy->attachment_blob_ids);
}

// The full record spells out a missing `reply_to` as null, whereas the relay payload leaves the
// key out.
boost::json::object dm_message_json(const store::dm_message &m) {
    boost::json::object out{
        {"id", m.id},
        {"from_id", m.from_id},
        {"to_id", m.to_id},
        {"created_at", m.created_at},
        {"body", m.body},
        {"reply_to", m.reply_to ? boost::json::value(*m.reply_to) : boost::json::value(nullptr)},
        {"deleted", m.deleted},
        {"delivered", m.delivered},
        {"read", m.read},
        {"edited", m.edited},
    };
    // The box fields are added beside `body`, and left out once the message is deleted so that its
    // ciphertext is no longer handed out.
    if (m.legacy && !m.deleted)
        add_dm_content(out, m);
    return out;
}

boost::json::object dm_relay_payload(const store::dm_message &m, std::int64_t seq) {
    boost::json::object payload{{"id", m.id}, {"from_id", m.from_id}, {"to_id", m.to_id}, {"created_at", m.created_at}};
    add_dm_content(payload, m);
    if (m.reply_to)
        payload["reply_to"] = *m.reply_to;
    payload["seq"] = seq;
    return payload;
}

bool may_write_to(store::connection &db, const std::string &from, const std::string &to) {
    constexpr std::string_view news_channel_id = "00000000-0000-4000-8000-000000000001";
    // Needs no database, so it comes before the lookup; writing to oneself is refused here as
    // well.
    if (to == from || to == news_channel_id)
        return false;
    const auto target = store::find_user_by_id(db, to);
    if (!target || target->deleted)
        return false;
    // A bot can be written to without being a contact. A deleted account was already refused
    // above, even if the contact entry still exists.
    return target->is_bot || store::are_contacts(db, from, to);
}

} // namespace zev::server::api
