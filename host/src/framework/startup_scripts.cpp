#include "framework/startup_scripts.h"

#include "framework/local_origin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>

namespace zev::framework {

QString opener_startup_script() {
    // Bubble phase on window, so a page listener in the capture phase sees the click first and a
    // click it cancelled is left alone: one click opens one URL.
    return QStringLiteral(R"JS((function () {
  'use strict';
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === 'A') { link = path[i]; break; }
    }
    if (!link || !link.hasAttribute('href')) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href, document.baseURI); } catch (e) { return; }
    // Our own pages cannot load in the system browser; the opener maps them to the public web origin.
    if (schemes.indexOf(url.protocol) === -1 && url.origin !== '%1') return;
    var host = window.__ZEV_HOST__;
    if (!host || typeof host.invoke !== 'function') return;
    event.preventDefault();
    host.invoke('plugin:opener|open_url', { url: url.href }).catch(function (error) {
      console.error('opening the link failed', error);
    });
  });
})();
)JS")
        .arg(local_origin());
}

QString zoom_lock_script() {
    // Chromium zooms on Ctrl + wheel unless the event's default is prevented. Capture phase on
    // window, so no page handler can stop it first; not passive, or the prevention is ignored.
    return QStringLiteral(R"JS((function () {
  'use strict';
  window.addEventListener('wheel', function (event) {
    if (event.ctrlKey) event.preventDefault();
  }, { capture: true, passive: false });
})();
)JS");
}

QString os_startup_script() {
    const QJsonObject info{
        {QStringLiteral("platform"), QSysInfo::kernelType()}, // "linux" here
        {QStringLiteral("family"), QStringLiteral("unix")},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("version"), QSysInfo::productVersion()},
        {QStringLiteral("locale"), QLocale::system().bcp47Name()},
    };
    const auto json = QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
    return QStringLiteral("Object.defineProperty(window, '__ZEV_OS__', { value: Object.freeze(%1), "
                          "enumerable: true });\n")
        .arg(json);
}

} // namespace zev::framework
