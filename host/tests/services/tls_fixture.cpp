#include "tls_fixture.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

FixtureServer::Tls pinned_tls() {
    return {QStringLiteral(ZEV_DEV_TLS_DIR "/tls.crt"), QStringLiteral(ZEV_DEV_TLS_DIR "/tls.key")};
}

FixtureServer::Tls unpinned_tls() {
    static QTemporaryDir dir;
    static const bool made = QProcess::execute(QStringLiteral(ZEV_DEVCERT_TOOL), {dir.path()}) == 0;
    EXPECT_TRUE(made) << "zev-devcert failed";
    return {dir.filePath(QStringLiteral("tls.crt")), dir.filePath(QStringLiteral("tls.key"))};
}

QByteArray pinned_sha256() {
    QFile file(QStringLiteral(ZEV_DEV_TLS_DIR "/tls.crt.sha256"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QByteArray::fromHex(file.readAll().trimmed());
}

void use_storage_origin(FakeApp &app, const QByteArray &origin) {
    auto &context = app.mutable_context();
    context.configuration.storage_origin = QUrl(QString::fromLatin1(origin));
    context.configuration.dev_certificate_sha256 = pinned_sha256();
    for (quint32 id = 1; id <= 5; ++id) {
        context.permission_list.add_command_scope_value(
            id, QJsonObject{{QStringLiteral("url"), QString::fromLatin1(origin + "*")}}, true);
    }
}
