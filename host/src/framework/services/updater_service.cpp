/*
 * Asks an endpoint for a newer version and, on a second command, downloads the package, verifies
 * its signature and passes it to an installer. check stores the offer in the application's
 * resource table and gives the page its id; download_and_install takes that id, so the page never
 * supplies a URL or signature itself. installing_ lets one installation run at a time: failures
 * after it is set clear it, and success ends the process. Both commands work asynchronously and
 * answer from the finished handlers of their network replies.
 */
#include "framework/services/updater_service.h"

#include "framework/app.h"
#include "framework/dev_certificate_trust.h"
#include "framework/services/minisign.h"
#include "framework/services/resource_table.h"
#include "framework/services/service_support.h"
#include "platform/update_installer.h"

#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUpdater, "zev.updater")

namespace zev::framework::services {
namespace {

// A type of its own lets get<UpdateResource> tell offers from other resources: the dynamic cast
// yields null for the id of a different kind.
class UpdateResource final : public Resource {
  public:
    explicit UpdateResource(OfferedUpdate u) : update(std::move(u)) {}
    OfferedUpdate update;
};

// Leaves out the "data" key when there is nothing to carry, as with "Finished".
QJsonObject progress_event(const QString &kind, const QJsonObject &data = {}) {
    QJsonObject event{{QStringLiteral("event"), kind}};
    if (!data.isEmpty()) {
        event.insert(QStringLiteral("data"), data);
    }
    return event;
}

} // namespace

// An empty Installer falls back to the platform's own; passing a function replaces the hand-off
// step.
UpdaterService::UpdaterService(Installer installer)
    : Service(QStringLiteral("updater")),
      installer_(installer ? std::move(installer) : Installer(platform::hand_off_to_installer)) {}

QString UpdaterService::target() {
    return QSysInfo::kernelType();
}

QString UpdaterService::arch() {
    return QSysInfo::currentCpuArchitecture();
}

// Created on first use and owned by this service as its QObject parent, so nothing deletes it by
// hand.
QNetworkAccessManager &UpdaterService::network() {
    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
    }
    return *network_;
}

void UpdaterService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &args,
                            Reply reply) {
    if (command == u"check") {
        check(app, reply);
    } else if (command == u"download_and_install") {
        download_and_install(app, args, reply);
    } else {
        reply(not_supported(name(), command));
    }
}

void UpdaterService::check(App &app, const Reply &reply) {
    const auto &config = app.context().configuration;
    if (config.updater.endpoints.isEmpty()) {
        reply(failure(QStringLiteral("no update endpoint is configured")));
        return;
    }
    const auto current = config.version;
    // Of the configured endpoints just the first is asked.
    const QUrl url(update_check_url(config.updater.endpoints.first(), target(), arch(), current),
                   QUrl::StrictMode);
    if (!url.isValid()) {
        reply(failure(QStringLiteral("the update endpoint is not a valid URL")));
        return;
    }
    QNetworkRequest request(url);
    // In milliseconds: after 30 seconds without data the request is aborted, which also ends in
    // the finished handler below.
    request.setTransferTimeout(30000);
    auto *answer = network().get(request);
    // Attached before control returns to the event loop, and so before the reply's events are
    // handled.
    DevCertificateTrust(config).guard(*answer);
    // With this as the context object, the connection ends when the service is destroyed. The
    // reply callback is captured by copy, because the handler runs long after this call has
    // returned.
    connect(answer, &QNetworkReply::finished, this, [&app, answer, reply, current] {
        // The object is still emitting its signal here, so it must not be deleted directly.
        answer->deleteLater();
        const auto status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 204) {
            reply({.value = QJsonValue::Null, .error = {}});
            return;
        }
        // Qt also reports an error for statuses such as 404. A status of 0 means that no HTTP
        // answer came, and only then is the network error text used; the rest fall through to the
        // status check.
        if (answer->error() != QNetworkReply::NoError && status == 0) {
            reply(failure(QStringLiteral("update check failed: %1").arg(answer->errorString())));
            return;
        }
        if (status != 200) {
            reply(failure(QStringLiteral("update check failed: HTTP %1").arg(status)));
            return;
        }
        const auto platform_key = target() + u'-' + arch();
        const auto parsed = parse_update_manifest(answer->readAll(), current, platform_key);
        if (const auto *error = std::get_if<QString>(&parsed)) {
            reply(failure(*error));
            return;
        }
        if (std::holds_alternative<NoUpdate>(parsed)) {
            // A success with null tells the page that there is no update, just as for status 204.
            reply({.value = QJsonValue::Null, .error = {}});
            return;
        }
        const auto &update = std::get<OfferedUpdate>(parsed);
        const auto id = resource_table(app).add(std::make_shared<UpdateResource>(update));
        // The id travels as a double because JSON has no integer type; id_arg turns it back.
        reply({.value = QJsonObject{{QStringLiteral("rid"), static_cast<double>(id)},
                                    {QStringLiteral("version"), update.version},
                                    {QStringLiteral("currentVersion"), current},
                                    {QStringLiteral("body"), update.notes},
                                    {QStringLiteral("date"), update.date}},
               .error = {}});
    });
}

void UpdaterService::download_and_install(App &app, const QJsonObject &args, const Reply &reply) {
    // Also null for an id that has been closed or that belongs to another kind of resource.
    const auto handle = resource_table(app).get<UpdateResource>(id_arg(args, QStringLiteral("rid")));
    if (!handle) {
        reply(failure(QStringLiteral("no offered update with this id")));
        return;
    }
    if (installing_) {
        reply(failure(QStringLiteral("an update is already being installed")));
        return;
    }
    // Key and signature are parsed before any download, so an unusable one costs no traffic and
    // leaves installing_ untouched.
    const auto key = parse_configured_public_key(app.context().configuration.updater.pubkey);
    if (!key) {
        reply(failure(QStringLiteral("no valid update public key is configured; the update is refused")));
        return;
    }
    const auto signature = parse_minisign_signature(handle->update.signature.toUtf8());
    if (!signature) {
        reply(failure(describe(SignatureCheck::Malformed)));
        return;
    }
    // Shared with the finished handler, which keeps the folder in existence during the download;
    // when the last holder goes, the folder is removed.
    auto directory = std::make_shared<QTemporaryDir>();
    if (!directory->isValid()) {
        reply(failure(QStringLiteral("no room for the update download")));
        return;
    }
    auto file_name = QUrl(handle->update.url).fileName();
    // A URL that ends in "/" has no file name, and a leading dot would give a hidden file or "..",
    // so both get a fixed name.
    if (file_name.isEmpty() || file_name.startsWith(u'.')) {
        file_name = QStringLiteral("update-package");
    }
    auto file = std::make_shared<QFile>(directory->filePath(file_name));
    if (!file->open(QIODevice::WriteOnly)) {
        reply(failure(QStringLiteral("the update download could not be stored")));
        return;
    }
    // From here on a failure has to go through fail below, which resets the flag; a plain return
    // would block later installations.
    installing_ = true;
    const auto channel = optional_text_arg(args, QStringLiteral("channel"));
    // Without a channel argument the progress events are dropped and the installation runs
    // silently.
    const auto report = [this, channel](const QJsonObject &event) {
        if (channel) {
            emit event_emitted(*channel, event);
        }
    };
    auto *download = network().get(QNetworkRequest(QUrl(handle->update.url, QUrl::StrictMode)));
    DevCertificateTrust(app.context().configuration).guard(*download);
    auto started = std::make_shared<bool>(false);
    auto write_failed = std::make_shared<bool>(false);
    // Called from two signals, since either may be the first to see the response. The shared flag
    // keeps "Started" to a single event, and nothing is sent until an HTTP status is known.
    const auto start_once = [download, started, report] {
        if (*started || !download->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            return;
        }
        *started = true;
        const auto length = download->header(QNetworkRequest::ContentLengthHeader);
        report(progress_event(
            QStringLiteral("Started"),
            {{QStringLiteral("contentLength"),
              length.isValid() ? QJsonValue(length.toDouble()) : QJsonValue(QJsonValue::Null)}}));
    };
    connect(download, &QNetworkReply::metaDataChanged, this, start_once);
    connect(download, &QNetworkReply::readyRead, this, [download, file, write_failed, start_once, report] {
        start_once();
        const auto chunk = download->readAll();
        // The chunk has already been read, so after a failed write the remaining data is drained
        // and discarded; the failure is reported once the download has finished.
        if (*write_failed || file->write(chunk) != chunk.size()) {
            *write_failed = true;
            return;
        }
        report(progress_event(QStringLiteral("Progress"), {{QStringLiteral("chunkLength"), chunk.size()}}));
    });
    // Captures key and signature by value, since the optionals they come from are locals of the
    // enclosing call.
    connect(download, &QNetworkReply::finished, this,
            [this, &app, download, file, directory, write_failed, report, reply, key = *key,
             signature = *signature] {
                download->deleteLater();
                // Data may still be unread when finished arrives; without this step the package
                // could lose its end. These bytes get no "Progress" event.
                const auto rest = download->readAll();
                if (!rest.isEmpty() && file->write(rest) != rest.size()) {
                    *write_failed = true;
                }
                // Closing writes out buffered bytes, so the verification below reads the complete
                // file; a failed flush shows in file->error().
                file->close();
                const auto status = download->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const auto fail = [this, reply](const QString &error) {
                    installing_ = false;
                    qCWarning(lcUpdater) << "update refused:" << error;
                    reply(failure(error));
                };
                if (download->error() != QNetworkReply::NoError || status != 200) {
                    fail(status ? QStringLiteral("update download failed: HTTP %1").arg(status)
                                : QStringLiteral("update download failed: %1").arg(download->errorString()));
                    return;
                }
                if (*write_failed || file->error() != QFileDevice::NoError) {
                    fail(QStringLiteral("the update download could not be stored"));
                    return;
                }
                // Refers to the download alone: the signature check and the installer can still
                // fail after it.
                report(progress_event(QStringLiteral("Finished")));
                // Reads the stored file back from the same path that the installer receives, so
                // the check covers what reached the disk.
                const auto verdict = verify_minisign_file(file->fileName(), signature, key);
                if (verdict != SignatureCheck::Valid) {
                    fail(describe(verdict)); // the temporary folder and the package go with `directory`
                    return;
                }
                // Reached only with a valid signature. A filled optional is the installer's error
                // text, an empty one means it has taken over.
                if (auto error = installer_(file->fileName())) {
                    fail(*error);
                    return;
                }
                // The installer still needs the package after this process is gone.
                directory->setAutoRemove(false);
                qCInfo(lcUpdater) << "verified update handed to the installer; exiting";
                reply({});
                // Exits on a later turn of the event loop, after the reply has been made.
                // installing_ stays set, so a second request in between is refused.
                QTimer::singleShot(0, &app, [&app] { app.exit(0); });
            });
}

} // namespace zev::framework::services
