/*
 * Turns the permission records compiled into the program into a PermissionList that can be
 * queried. PermissionList::compiled() first walks the entry records and files each grant under its
 * command key, then walks the scope records and files each JSON value under a command scope id or
 * a service name. The add functions create a missing key, id or service on first use, while the
 * lookups answer with a pointer into the list, or nullptr for an unknown one.
 */
#include "context/permission_list.h"

#include <QJsonDocument>

namespace zev::context {
namespace {

// Empty text has to be caught here, because splitting it would yield one empty label instead of
// none. "main\nside" yields two.
QStringList split_labels(const char *text) {
    const auto joined = QString::fromUtf8(text);
    return joined.isEmpty() ? QStringList() : joined.split(u'\n');
}

QJsonObject parse_value(const char *json) {
    // The build wrote these texts from validated JSON; a broken one is a broken build.
    const auto document = QJsonDocument::fromJson(QByteArray(json));
    Q_ASSERT(document.isObject());
    return document.object();
}

} // namespace

PermissionList PermissionList::compiled() {
    using namespace permission_data;
    PermissionList list;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const auto &record = kEntries[i];
        PermittedCall call;
        call.windows = split_labels(record.windows);
        call.webviews = split_labels(record.webviews);
        call.local_only = record.local_only;
        // A negative id leaves scope_id unset, which keeps 0 usable as a real scope id.
        if (record.scope_id >= 0) {
            call.scope_id = static_cast<quint32>(record.scope_id);
        }
        list.add(QString::fromUtf8(record.key), std::move(call));
    }
    for (std::size_t i = 0; i < kScopeCount; ++i) {
        const auto &record = kScopes[i];
        const auto value = parse_value(record.value_json);
        if (record.scope_id >= 0) {
            list.add_command_scope_value(static_cast<quint32>(record.scope_id), value, record.allow);
        } else {
            list.add_service_scope_value(QString::fromUtf8(record.service), value, record.allow);
        }
    }
    return list;
}

PermissionList build_permission_list() {
    return PermissionList::compiled();
}

void PermissionList::add(const QString &key, PermittedCall call) {
    // A repeated key gains another grant but stays listed once in keys_.
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        keys_.append(key);
        it = entries_.insert(key, {});
    }
    it->push_back(std::move(call));
}

void PermissionList::add_command_scope_value(quint32 id, const QJsonObject &value, bool allow) {
    auto &rules = command_scopes_[id];
    (allow ? rules.allow : rules.deny).push_back(value);
}

void PermissionList::add_service_scope_value(const QString &service, const QJsonObject &value, bool allow) {
    // The test must come before operator[] below, which inserts the service.
    if (!service_scopes_.contains(service)) {
        service_scope_order_.append(service);
    }
    auto &rules = service_scopes_[service];
    (allow ? rules.allow : rules.deny).push_back(value);
}

const std::vector<PermittedCall> *PermissionList::entries(const QString &key) const {
    const auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? nullptr : &it.value();
}

const ScopeRules *PermissionList::command_scope(quint32 id) const {
    const auto it = command_scopes_.find(id);
    return it == command_scopes_.end() ? nullptr : &it->second;
}

const ScopeRules *PermissionList::service_scope(const QString &service) const {
    const auto it = service_scopes_.constFind(service);
    return it == service_scopes_.constEnd() ? nullptr : &it.value();
}

// Counts grants, not keys: two keys with one and three grants give 4.
std::size_t PermissionList::entry_count() const {
    std::size_t count = 0;
    for (const auto &calls : entries_) {
        count += calls.size();
    }
    return count;
}

} // namespace zev::context
