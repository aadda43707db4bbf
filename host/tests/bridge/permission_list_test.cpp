/*
 * Pins what the permission list contains: the granted command keys and their order, the window and
 * origin each grant is for, and the scopes that go with them. Scopes come in two kinds. A grant
 * for an http command names a numbered scope through scope_id, while fs and opener each have one
 * scope for the whole service, found by name. Every test builds its own list and only reads it.
 */
#include "context/permission_list.h"

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

using zev::context::build_permission_list;

namespace {

// Adds a service only when it differs from the one before. A service whose keys are split by
// another's would appear twice, so comparing the result also proves that each service's keys stand
// together.
QStringList service_order(const QStringList &keys) {
    QStringList services;
    for (const auto &key : keys) {
        // 7 is the length of `plugin:`. In `plugin:app|bundle_type` the bar is at index 10, so 3
        // characters are taken from index 7, giving `app`.
        const auto service = key.mid(7, key.indexOf(u'|') - 7);
        if (services.isEmpty() || services.last() != service) {
            services.append(service);
        }
    }
    return services;
}

} // namespace

TEST(PermissionList, HoldsTheGrantedKeysInTheirOrder) {
    const auto list = build_permission_list();
    EXPECT_EQ(list.keys().size(), 145);
    // The set drops duplicates, so the same size as above means no key is listed twice.
    EXPECT_EQ(QSet<QString>(list.keys().begin(), list.keys().end()).size(), 145);
    // is_maximized is granted twice, everything else once.
    EXPECT_EQ(list.entry_count(), 146u);
    ASSERT_NE(list.entries(QStringLiteral("plugin:window|is_maximized")), nullptr);
    EXPECT_EQ(list.entries(QStringLiteral("plugin:window|is_maximized"))->size(), 2u);
    EXPECT_EQ(service_order(list.keys()),
              (QStringList{"app", "event", "window", "webview", "image", "menu", "tray", "path", "resources",
                           "dialog", "fs", "http", "notification", "opener", "os", "process", "updater"}));
    EXPECT_EQ(list.keys().first(), QStringLiteral("plugin:app|bundle_type"));
    EXPECT_EQ(list.keys().last(), QStringLiteral("plugin:updater|install"));
}

TEST(PermissionList, EveryGrantIsForTheMainWindowOnTheLocalOrigin) {
    const auto list = build_permission_list();
    for (const auto &key : list.keys()) {
        // Dereferenced without a null test because the key comes from the list itself.
        for (const auto &grant : *list.entries(key)) {
            EXPECT_EQ(grant.windows, QStringList{QStringLiteral("main")}) << key.toStdString();
            EXPECT_TRUE(grant.webviews.isEmpty()) << key.toStdString();
            EXPECT_TRUE(grant.local_only) << key.toStdString();
            // Compares two booleans, so it fails both for an http grant without a scope and for
            // any other grant that has one.
            EXPECT_EQ(grant.scope_id.has_value(), key.startsWith(u"plugin:http|")) << key.toStdString();
        }
    }
}

TEST(PermissionList, HttpCommandsCarryScopesOneToFive) {
    const auto list = build_permission_list();
    const std::pair<const char *, quint32> expected[] = {{"plugin:http|fetch", 1},
                                                         {"plugin:http|fetch_cancel", 2},
                                                         {"plugin:http|fetch_send", 3},
                                                         {"plugin:http|fetch_read_body", 4},
                                                         {"plugin:http|fetch_cancel_body", 5}};
    for (const auto &[key, id] : expected) {
        const auto *entries = list.entries(QString::fromLatin1(key));
        ASSERT_NE(entries, nullptr) << key;
        ASSERT_EQ(entries->size(), 1u);
        // scope_id is optional; an empty one compares unequal to the number, so a missing scope
        // fails here too.
        EXPECT_EQ(entries->front().scope_id, id) << key;
    }
    ASSERT_EQ(list.command_scopes().size(), 5u);
    // Ids start at 1, so the loop runs from 1 through 5 and not from 0.
    for (quint32 id = 1; id <= 5; ++id) {
        const auto *scope = list.command_scope(id);
        ASSERT_NE(scope, nullptr);
        // Must stop the test when the count is wrong, since both elements are indexed below.
        ASSERT_EQ(scope->allow.size(), 2u);
        EXPECT_TRUE(scope->deny.empty());
        const auto first = scope->allow[0].value(u"url").toString();
        const auto second = scope->allow[1].value(u"url").toString();
        // Https on the storage origin's host (and port, when it names one), then every subdomain.
        EXPECT_TRUE(first.startsWith(u"https://")) << first.toStdString();
        EXPECT_TRUE(first.endsWith(u'*'));
        // Rebuilds the second pattern from the first. The part before `://` is `https`, and the
        // rest follows after `*.`, so host `s.example` becomes `*.s.example` with the same port
        // and ending.
        EXPECT_EQ(second, first.section(QStringLiteral("://"), 0, 0) + QStringLiteral("://*.") +
                              first.section(QStringLiteral("://"), 1));
    }
}

TEST(PermissionList, ServiceScopesForFilesAndTheOpener) {
    const auto list = build_permission_list();
    const auto values = [](const std::vector<QJsonObject> &objects, const char *field) {
        QStringList out;
        for (const auto &object : objects) {
            // An object without the field adds an empty string, so it still shows up as a
            // difference in the comparison.
            out.append(object.value(QLatin1String(field)).toString());
        }
        return out;
    };
    const auto *fs = list.service_scope(QStringLiteral("fs"));
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(values(fs->allow, "path"),
              (QStringList{"$DOWNLOAD", "$DOWNLOAD/**", "$DOCUMENT", "$DOCUMENT/**", "$DESKTOP",
                           "$DESKTOP/**", "$HOME", "$HOME/**"}));
    EXPECT_TRUE(fs->deny.empty());
    const auto *opener = list.service_scope(QStringLiteral("opener"));
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(values(opener->allow, "url"), (QStringList{"mailto:*", "tel:*", "http://*", "https://*"}));
    EXPECT_TRUE(opener->deny.empty());
    // The http patterns hang on the single grants by id, so there is no scope under the service's
    // name.
    EXPECT_EQ(list.service_scope(QStringLiteral("http")), nullptr);
}
