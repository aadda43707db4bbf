/*
 * Checks a command's arguments against a table of expected keys and types and describes the first
 * mismatch as text. validate_command_args() finds the command's list in command_specs() and goes
 * through it in order; type_error() judges each value that is present, with is_id(), is_base64()
 * and is_event_name() for the stricter types, and argument_error() adds the key and the command to
 * the reason. An empty result means no complaint, which is also the outcome for a command the
 * table does not list. The table is built once and then only read.
 */
#include "framework/bridge/permission_args.h"

#include <QHash>
#include <QJsonArray>
#include <cmath>
#include <vector>

namespace zev::framework {
namespace {

// Whether null is accepted belongs to the type; whether the key may be missing belongs to
// ArgSpec::required. An optional key of type Text may therefore be left out but not sent as null,
// while OptionalText allows both.
enum class ArgType {
    String,       // any text
    Text,         // non-empty text
    OptionalText, // text or null
    Bool,
    Id,             // a whole number from 0 to 2^53 (resource ids)
    OptionalId,     // an id or null
    Base64,         // bytes as standard Base64 text
    OptionalBase64, // bytes or null
    Headers,        // [[name, value], ...] of texts
    Event,          // an event name: letters, digits and ":/_.-", 1 to 128 characters
};

struct ArgSpec {
    // Points to a string literal, which lives as long as the program, so the table can keep the
    // bare pointer. It is read as Latin-1 on look-up.
    const char *key;
    ArgType type;
    // False only allows the key to be absent; a value that is present must still have the type.
    bool required;
};

using Specs = std::vector<ArgSpec>;

const QHash<QString, Specs> &command_specs() {
    // Built on the first call, and C++ runs the initialisation of a local static once even when
    // several threads arrive together. The keys are full command names including
    // "plugin:<service>|", and the look-up is exact, so a misspelt entry leaves its command
    // without a check.
    static const QHash<QString, Specs> specs = {
        // window: every command acts on the window named by `label` (the page's own by default)
        {QStringLiteral("plugin:window|is_maximized"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|minimize"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|toggle_maximize"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|internal_toggle_maximize"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|close"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|start_dragging"), {{"label", ArgType::Text, false}}},
        {QStringLiteral("plugin:window|set_overlay_icon"),
         {{"label", ArgType::Text, false}, {"value", ArgType::OptionalId, false}}},
        {QStringLiteral("plugin:image|from_bytes"), {{"bytes", ArgType::Base64, true}}},
        {QStringLiteral("plugin:image|size"), {{"rid", ArgType::Id, true}}},
        {QStringLiteral("plugin:resources|close"), {{"rid", ArgType::Id, true}}},
        {QStringLiteral("plugin:dialog|save"),
         {{"title", ArgType::OptionalText, false}, {"defaultPath", ArgType::OptionalText, false}}},
        {QStringLiteral("plugin:fs|write_file"),
         {{"path", ArgType::Text, true}, {"data", ArgType::Base64, true}}},
        {QStringLiteral("plugin:fs|read_file"), {{"path", ArgType::Text, true}}},
        {QStringLiteral("plugin:fs|read_text_file"), {{"path", ArgType::Text, true}}},
        {QStringLiteral("plugin:fs|exists"), {{"path", ArgType::Text, true}}},
        {QStringLiteral("plugin:http|fetch"),
         {{"method", ArgType::Text, false},
          {"url", ArgType::Text, true},
          {"headers", ArgType::Headers, false},
          {"bodyLength", ArgType::OptionalId, false}}},
        {QStringLiteral("plugin:http|fetch_send"),
         {{"rid", ArgType::Id, true}, {"body", ArgType::OptionalBase64, false}}},
        {QStringLiteral("plugin:http|fetch_read_body"), {{"rid", ArgType::Id, true}}},
        {QStringLiteral("plugin:http|fetch_cancel"), {{"rid", ArgType::Id, true}}},
        {QStringLiteral("plugin:http|fetch_cancel_body"), {{"rid", ArgType::Id, true}}},
        {QStringLiteral("plugin:notification|notify"),
         {{"title", ArgType::String, true}, {"body", ArgType::OptionalText, false}}},
        {QStringLiteral("plugin:opener|open_url"),
         {{"url", ArgType::Text, true}, {"with", ArgType::OptionalText, false}}},
        {QStringLiteral("plugin:updater|download_and_install"),
         {{"rid", ArgType::Id, true}, {"channel", ArgType::Event, false}}},
        {QStringLiteral("plugin:event|listen"), {{"event", ArgType::Event, true}}},
        {QStringLiteral("plugin:event|unlisten"),
         {{"event", ArgType::Event, true}, {"id", ArgType::Id, false}}},
    };
    return specs;
}

bool is_id(const QJsonValue &value) {
    if (!value.isDouble()) {
        return false;
    }
    const auto number = value.toDouble();
    // 2^53 is the limit up to which a double holds every whole number exactly; beyond it
    // neighbouring ids would fall together. The floor comparison refuses fractions: 7 passes, 7.5
    // does not.
    return std::isfinite(number) && number >= 0 && number <= 9007199254740992.0 &&
           std::floor(number) == number;
}

bool is_base64(const QString &text) {
    // Bodies of 25 MiB arrive here, so this stays a plain loop over the characters.
    const auto size = text.size();
    // Padded Base64 comes in groups of four characters, so "QUI" fails here while "QUI=" goes on.
    // The empty string passes, as 0 % 4 is 0, and stands for zero bytes.
    if (size % 4 != 0) {
        return false;
    }
    const auto *data = text.constData();
    qsizetype padding = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        // An ordinary character after "=" means the padding was not at the end, as in "QQ=A".
        if (padding > 0) {
            return false; // padding only at the end
        }
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u'+' || c == u'/';
        if (!ok) {
            return false;
        }
    }
    // The last group carries at least one byte and so needs two ordinary characters: "QQ==" passes
    // with two padding signs, "Q===" has three and fails although its length is a multiple of
    // four.
    return padding <= 2;
}

bool is_event_name(const QString &text) {
    if (text.isEmpty() || text.size() > 128) {
        return false;
    }
    // The ranges are compared by code unit, so letters and digits outside ASCII are refused.
    for (const auto c : text) {
        const auto u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                        u == u':' || u == u'/' || u == u'_' || u == u'.' || u == u'-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// nullopt when `value` has the type; otherwise what was expected.
std::optional<QString> type_error(const QJsonValue &value, ArgType type) {
    // Undefined does not reach this switch from validate_command_args(), which treats it as a
    // missing key first. Null does, and only the Optional types accept it.
    switch (type) {
    case ArgType::String:
        return value.isString() ? std::nullopt : std::optional(QStringLiteral("expected a string"));
    case ArgType::Text:
        return value.isString() && !value.toString().isEmpty()
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected a non-empty string"));
    case ArgType::OptionalText:
        return value.isNull() || value.isString()
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected a string or null"));
    case ArgType::Bool:
        return value.isBool() ? std::nullopt : std::optional(QStringLiteral("expected a boolean"));
    case ArgType::Id:
        return is_id(value) ? std::nullopt : std::optional(QStringLiteral("expected a resource id"));
    case ArgType::OptionalId:
        return value.isNull() || is_id(value)
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected a resource id or null"));
    case ArgType::Base64:
        return value.isString() && is_base64(value.toString())
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected Base64 bytes"));
    case ArgType::OptionalBase64:
        return value.isNull() || (value.isString() && is_base64(value.toString()))
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected Base64 bytes or null"));
    case ArgType::Headers: {
        if (!value.isArray()) {
            return QStringLiteral("expected a list of [name, value] pairs");
        }
        // An empty list passes, since the loop then finds nothing to object to. In a pair the name
        // must not be empty, but the value may be: ["Accept", ""] is accepted.
        for (const auto &pair : value.toArray()) {
            // toArray() gives an empty array for anything that is not one, so reading it before
            // the isArray() test does no harm.
            const auto items = pair.toArray();
            if (!pair.isArray() || items.size() != 2 || !items.at(0).isString() || !items.at(1).isString() ||
                items.at(0).toString().isEmpty()) {
                return QStringLiteral("expected a list of [name, value] pairs");
            }
        }
        return std::nullopt;
    }
    case ArgType::Event:
        return value.isString() && is_event_name(value.toString())
                   ? std::nullopt
                   : std::optional(QStringLiteral("expected an event name"));
    }
    // Each enumerator returns inside the switch; this line gives the function a result for a value
    // outside the enum.
    return QStringLiteral("unknown type");
}

} // namespace

QString argument_error(const QString &command, const QString &key, const QString &reason) {
    // The three strings are filled in by one arg() call, so a "%2" that happens to stand in a key
    // or command is not taken for a placeholder.
    return QStringLiteral("invalid argument `%1` of command `%2`: %3").arg(key, command, reason);
}

std::optional<QString> validate_command_args(const QString &command, const QJsonObject &args) {
    const auto &specs = command_specs();
    const auto it = specs.constFind(command);
    if (it == specs.constEnd()) {
        return std::nullopt;
    }
    // The list's order decides which error is reported: "plugin:fs|write_file" with an empty
    // object names `path`, not `data`. Only listed keys are looked up, so additional keys in
    // `args` pass without comment.
    for (const auto &spec : *it) {
        const auto key = QString::fromLatin1(spec.key);
        const auto found = args.constFind(key);
        // A key that is present but undefined counts as missing, so it is refused only when
        // required.
        if (found == args.constEnd() || found->isUndefined()) {
            if (spec.required) {
                return argument_error(command, key, QStringLiteral("missing"));
            }
            continue;
        }
        if (auto error = type_error(*found, spec.type)) {
            return argument_error(command, key, *error);
        }
    }
    return std::nullopt;
}

} // namespace zev::framework
