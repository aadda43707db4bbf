/*
 * Answers the page's requests on the local scheme from the embedded asset table. A request enters
 * at AssetSchemeHandler::requestStarted(), which passes the URL to resolve_asset_request(). There
 * the URL becomes a table key, a short list of fall-back keys is tried, and the first match is
 * decompressed and given a content type. The handler then replies from memory or fails the job.
 * The scheme has to be registered with register_local_scheme() before the Qt application object
 * exists.
 */
#include "framework/asset_protocol.h"

#include "framework/local_origin.h"

#include <QBuffer>
#include <QHash>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

// Fall-backs are routine (every client-side route takes one), so debug lines are off by default.
Q_LOGGING_CATEGORY(lcAssets, "zev.assets", QtInfoMsg)

namespace zev::framework {

// Maps a URL to a table key that starts with "/" and has no empty or "." components. On the local
// origin, "/a%20b/./c/?x=1" loses its query and final slash, is decoded to "/a b/./c" and ends as
// "/a b/c".
QString asset_key_for_url(const QString &url_text) {
    auto text = url_text;
    static const QRegularExpression query_or_fragment(QStringLiteral("[?#]"));
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const auto cut = text.indexOf(query_or_fragment);
    // Cutting comes before decoding, so an encoded "%3F" stays part of the path instead of
    // starting a query.
    if (cut >= 0) {
        text.truncate(cut);
    }
    QString path;
    const auto origin = local_origin();
    if (text.startsWith(origin)) {
        const auto rest = QStringView(text).mid(origin.size());
        // "zev://desktop.localhost.example/…" is another host, not a path on ours.
        if (rest.isEmpty() || rest.front() == QLatin1Char('/')) {
            path = rest.toString();
        }
    }
    if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // Invalid UTF-8 after decoding becomes U+FFFD (fromUtf8's replacement).
    path = QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
    // The root of the origin and URLs of any other origin both arrive here empty, and so both lead
    // to the index page.
    if (path.isEmpty()) {
        path = QStringLiteral("index.html");
    } else if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    QStringList components;
    // Splitting follows decoding, so "%2F" and "%5C" separate components too. A ".." is kept as an
    // ordinary component, because the key is looked up in a table and not walked through
    // directories.
    for (const auto &part : path.split(separators, Qt::SkipEmptyParts)) {
        if (part != QLatin1String(".")) {
            components.append(part);
        }
    }
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
}

namespace {

const QHash<QString, QByteArray> &types_by_extension() {
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html"},
        {QStringLiteral("htm"), "text/html"},
        {QStringLiteral("css"), "text/css"},
        {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("mjs"), "text/javascript"},
        {QStringLiteral("json"), "application/json"},
        {QStringLiteral("map"), "application/json"},
        {QStringLiteral("webmanifest"), "application/manifest+json"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("avif"), "image/avif"},
        {QStringLiteral("ico"), "image/vnd.microsoft.icon"},
        {QStringLiteral("woff"), "font/woff"},
        {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("otf"), "font/otf"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("webm"), "video/webm"},
        {QStringLiteral("wasm"), "application/wasm"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("md"), "text/markdown"},
        {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("pdf"), "application/pdf"},
    };
    return types;
}

// Guesses the type from the content. HTML is tested first on the trimmed, lower-case start of the
// body, so leading blanks and "<!DOCTYPE HTML" are both recognised; the MIME database decides the
// rest.
QByteArray sniff(const QByteArray &body) {
    const auto head = body.left(512).trimmed().toLower();
    if (head.startsWith("<!doctype html") || head.startsWith("<html")) {
        return "text/html";
    }
    const auto type = QMimeDatabase().mimeTypeForData(body);
    return type.isDefault() ? QByteArray("application/octet-stream") : type.name().toUtf8();
}

} // namespace

QByteArray content_type_for(const QString &requested_key, bool exact_hit, const QByteArray &body) {
    // The extension counts only when the requested key itself was found. If "/logo.png" falls back
    // to the index page, the body is HTML and must not be labelled image/png.
    if (exact_hit) {
        const auto name = requested_key.section(QLatin1Char('/'), -1);
        const auto dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot in first place marks a hidden file, not an extension. Only the last dot counts:
        // "app.min.js" is looked up as "js".
        if (dot > 0) {
            const auto it = types_by_extension().constFind(name.mid(dot + 1).toLower());
            if (it != types_by_extension().constEnd()) {
                return *it;
            }
        }
    }
    return sniff(body);
}

AssetResponse resolve_asset_request(const context::AssetSource &assets, const QString &url_text,
                                    const QString &page_origin) {
    const auto key = asset_key_for_url(url_text);
    // For "/about" the order is "/about", "/about.html", "/about/index.html", "/index.html". The
    // last one lets client-side routes load the application page.
    const QString candidates[] = {key, key + QStringLiteral(".html"), key + QStringLiteral("/index.html"),
                                  QStringLiteral("/index.html")};
    AssetResponse response;
    const QString *found = nullptr;
    const zev::context::EmbeddedAsset *asset = nullptr;
    QByteArray found_utf8;
    for (const auto &candidate : candidates) {
        if (candidate != candidates[0]) {
            qCDebug(lcAssets) << "asset" << candidates[0] << "not found, falling back to" << candidate;
        }
        // The string_view passed to find() borrows these bytes, so they need a named owner during
        // the lookup.
        found_utf8 = candidate.toUtf8();
        asset = assets.descriptor().table.find(
            std::string_view(found_utf8.constData(), static_cast<std::size_t>(found_utf8.size())));
        if (asset != nullptr) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr) {
        qCWarning(lcAssets) << "no asset for" << key << "and no index.html";
        return response;
    }
    auto body = zev::context::brotli_decode(assets.descriptor().table.stream(*asset), asset->unpacked_size);
    if (!body) {
        qCWarning(lcAssets) << "asset" << *found << "failed to decompress";
        return response;
    }
    // Set only once a body has been unpacked; requestStarted() relies on it to tell a reply from a
    // failure.
    response.ok = true;
    response.served_key = *found;
    response.body = std::move(*body);
    // Comparing addresses tells whether the first candidate matched. The type is judged by the
    // requested key, not by the one served.
    response.content_type = content_type_for(key, found == &candidates[0], response.body);
    response.headers.append({QByteArray("Access-Control-Allow-Origin"),
                             page_origin.isEmpty() ? local_origin().toUtf8() : page_origin.toUtf8()});
    return response;
}

AssetSchemeHandler::AssetSchemeHandler(std::shared_ptr<const context::AssetSource> assets, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(std::move(assets)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    // The initiator is empty when no page's content caused the request; the resolver then uses the
    // local origin instead. The URL is passed fully encoded so that decoding happens once, in
    // asset_key_for_url().
    const auto initiator = job->initiator();
    auto response = resolve_asset_request(*assets_, job->requestUrl().toString(QUrl::FullyEncoded),
                                          initiator.isEmpty() ? QString() : initiator.toString());
    if (!response.ok) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // Qt 6.4's job cannot carry extra response headers; the scheme is registered CORS-enabled,
    // which is what the Access-Control-Allow-Origin header would grant.
    auto *buffer = new QBuffer(job);
    // The reply is read after this method has returned. The buffer therefore owns the bytes and is
    // a child of the job, which deletes it; it must be open for reading before reply().
    buffer->setData(std::move(response.body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(response.content_type, buffer);
}

void register_local_scheme() {
    QWebEngineUrlScheme scheme(kLocalScheme);
    // URLs of this syntax carry a host but no port, so scheme and host alone make up the origin.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace zev::framework
