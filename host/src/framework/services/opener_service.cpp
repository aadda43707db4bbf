/*
 * Opens URLs from the page in the system's handlers after checking them against the service's
 * scope. A request passes through opener_target, which parses it, moves local URLs to the public
 * web origin and applies the scope; only its result reaches the launcher. The launcher can be
 * replaced at construction, so the same path runs without starting a real program.
 */
#include "framework/services/opener_service.h"

#include "framework/app.h"
#include "framework/local_origin.h"
#include "framework/services/scope.h"
#include "framework/services/service_support.h"
#include "framework/startup_scripts.h"

#include <QDesktopServices>

namespace zev::framework::services {

std::optional<QUrl> opener_target(const QString &url_text, const QString &public_web_origin,
                                  const context::ScopeRules *scope) {
    // No scope means nothing may open, not that everything may.
    if (scope == nullptr) {
        return std::nullopt;
    }
    QUrl url(url_text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    if (is_local_origin(url)) {
        QUrl mapped(public_web_origin, QUrl::StrictMode);
        if (!mapped.isValid() || mapped.isRelative()) {
            return std::nullopt;
        }
        // Scheme and host come from the public origin, the rest from the page's URL. The parts
        // travel in encoded form so that escapes survive: %2F in a path stays %2F and does not
        // become a separator.
        mapped.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
        mapped.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        mapped.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
        url = mapped;
    }
    // Checked after the mapping, so the scope judges the URL that will open, not the local one the
    // page named.
    const auto text = url.toString(QUrl::FullyEncoded);
    if (!url_in_scope(text, {scope})) {
        return std::nullopt;
    }
    return url;
}

// An empty launcher selects the desktop's default handler.
OpenerService::OpenerService(QString public_web_origin, Launcher launcher)
    : Service(QStringLiteral("opener")), public_web_origin_(std::move(public_web_origin)),
      launcher_(launcher ? std::move(launcher)
                         : Launcher([](const QUrl &url) { return QDesktopServices::openUrl(url); })) {}

QString OpenerService::startup_script() const {
    return opener_startup_script();
}

void OpenerService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &args,
                           Reply reply) {
    if (command != u"open_url") {
        reply(not_supported(name(), command));
        return;
    }
    // Refused outright, because ignoring the argument would open the URL in a program the page did
    // not choose.
    if (optional_text_arg(args, QStringLiteral("with"))) {
        reply(failure(QStringLiteral("opening with a chosen program is not supported by this host")));
        return;
    }
    const auto url_text = args.value(QStringLiteral("url")).toString();
    const auto target =
        opener_target(url_text, public_web_origin_, app.context().permission_list.service_scope(name()));
    if (!target) {
        reply(failure(
            QStringLiteral("not allowed to open url: only mailto:, tel:, http: and https: URLs open")));
        return;
    }
    if (!launcher_(*target)) {
        reply(failure(QStringLiteral("the system could not open the url")));
        return;
    }
    reply({});
}

} // namespace zev::framework::services
