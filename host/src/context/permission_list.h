#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace zev::context {

// One grant of a command: who may call it. Every grant the host ships names the window "main"
// and the local origin; the list still carries the fields so the check reads them, not a guess.
struct PermittedCall {
    QStringList windows;  // window-label patterns ("*" matches any run of characters)
    QStringList webviews; // per-web-view grants; none are given
    bool local_only = true;
    std::optional<quint32> scope_id; // selects a command scope (the HTTP commands)
};

// Allowed and denied argument values, each a JSON object such as {"url": "https://host*"}.
struct ScopeRules {
    std::vector<QJsonObject> allow;
    std::vector<QJsonObject> deny;
};

// The command permission list compiled into the application: command key -> grants, plus the
// command scopes (by id) and the service scopes (by service name). Immutable once built.
class PermissionList {
  public:
    // The list produced from host/config/capabilities at build time.
    [[nodiscard]] static PermissionList compiled();

    void add(const QString &key, PermittedCall call);
    void add_command_scope_value(quint32 id, const QJsonObject &value, bool allow);
    void add_service_scope_value(const QString &service, const QJsonObject &value, bool allow);

    // Grants of a key (compared as a whole string), or nullptr when the key is not listed.
    [[nodiscard]] const std::vector<PermittedCall> *entries(const QString &key) const;
    [[nodiscard]] const QStringList &keys() const { return keys_; }
    [[nodiscard]] const ScopeRules *command_scope(quint32 id) const;
    [[nodiscard]] const ScopeRules *service_scope(const QString &service) const;
    [[nodiscard]] const std::map<quint32, ScopeRules> &command_scopes() const { return command_scopes_; }
    [[nodiscard]] std::size_t entry_count() const;

  private:
    QStringList keys_; // in the order of the capability files
    QHash<QString, std::vector<PermittedCall>> entries_;
    std::map<quint32, ScopeRules> command_scopes_;
    QHash<QString, ScopeRules> service_scopes_;
    QStringList service_scope_order_;
};

// The application's list, built once by build_app_context.
[[nodiscard]] PermissionList build_permission_list();

// Records written by the build (permission_list_data.cpp); read only by PermissionList::compiled().
namespace permission_data {

struct EntryRecord {
    const char *key;
    const char *windows;  // label patterns separated by '\n'
    const char *webviews; // likewise; empty for none
    bool local_only;
    int scope_id; // -1: no command scope
};

struct ScopeRecord {
    int scope_id;        // a command scope id, or -1 for a service scope
    const char *service; // the service of a service scope
    bool allow;
    const char *value_json;
};

extern const EntryRecord kEntries[];
extern const std::size_t kEntryCount;
extern const ScopeRecord kScopes[];
extern const std::size_t kScopeCount;

} // namespace permission_data

} // namespace zev::context
