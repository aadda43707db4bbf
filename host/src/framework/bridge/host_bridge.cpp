/*
 * Carries calls from a page's script to the host's commands and brings the answers back as promise
 * results. The script from bridge_script() numbers a call, keeps its promise under that number and
 * calls HostBridge::invoke(), which checks the loaded page's origin and hands the call to
 * route_call(). The answer returns through the settled signal under the same number, with its
 * value as JSON text from wrap_json(). A document counter, raised at each load start, decides
 * whether a late answer is still delivered. local_fetch_script() stands apart from this path and
 * replaces fetch() for local addresses.
 */
#include "framework/bridge/host_bridge.h"

#include "framework/app.h"
#include "framework/bridge/argument_depth.h"
#include "framework/local_origin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebEnginePage>

Q_LOGGING_CATEGORY(lcBridge, "zev.bridge")

namespace zev::framework {

// Shape and depth are checked before anything else, so the dispatcher, the guard and the services
// get an object of bounded depth. Each branch that replies or hands `reply` on returns at once,
// which keeps a second answer from being sent further down.
void route_call(App &app, const CallOrigin &origin, const CommandDispatcher &dispatcher,
                const CallGuard &guard, const QString &command, const QJsonValue &args_value,
                const Service::Reply &reply) {
    // Null and undefined count as "no arguments": toObject() below turns them into an empty
    // object.
    if (!args_value.isObject() && !args_value.isNull() && !args_value.isUndefined()) {
        reply({.value = {},
               .error = QStringLiteral("invalid args for command %1: expected an object").arg(command)});
        return;
    }
    if (nested_deeper_than(args_value, kMaxArgumentDepth)) {
        reply({.value = {},
               .error = QStringLiteral("invalid args for command %1: nested deeper than %2 levels")
                            .arg(command)
                            .arg(kMaxArgumentDepth)});
        return;
    }
    const auto args = args_value.toObject();
    // A dispatcher that returns true has taken the call and the duty to reply with it. An empty
    // dispatcher is skipped.
    if (dispatcher && dispatcher(app, command, args, reply)) {
        return;
    }
    // The guard runs before the service is looked up, so for an unknown name the page may see the
    // guard's text instead of "not found".
    if (auto refusal = guard.check(origin, command, args)) {
        qCInfo(lcBridge) << "refused" << command << "from" << origin.url.toString(QUrl::RemoveQuery);
        reply({.value = {}, .error = std::move(*refusal)});
        return;
    }
    static const QLatin1String prefix("plugin:");
    if (command.startsWith(prefix)) {
        // For "plugin:fs|exists" the prefix is 7 characters long and the bar is at index 9, so the
        // service name is mid(7, 2), "fs", and the command passed on is mid(10), "exists".
        // "plugin:|exists" has its bar at 7, and a name without a bar gives -1; both fall through
        // to the error at the end.
        const auto bar = command.indexOf(QLatin1Char('|'), prefix.size());
        if (bar > prefix.size()) {
            const auto name = command.mid(prefix.size(), bar - prefix.size());
            if (auto *service = app.service(name)) {
                service->handle(app, origin, command.mid(bar + 1), args, reply);
                return;
            }
        }
    }
    reply({.value = {}, .error = QStringLiteral("command %1 not found").arg(command)});
}

// The dispatcher and the guard are kept as references, so both must outlive the bridge. The page
// is held by a guarded pointer and may go first.
HostBridge::HostBridge(App &app, QWebEnginePage &page, QString window_label,
                       const CommandDispatcher &dispatcher, const CallGuard &guard, QObject *parent)
    : QObject(parent), app_(app), page_(&page), window_label_(std::move(window_label)),
      dispatcher_(dispatcher), guard_(guard) {
    connect(&page, &QWebEnginePage::loadStarted, this, [this] { ++document_; });
}

void HostBridge::invoke(int id, const QString &command, const QJsonValue &args) {
    if (!page_) {
        return;
    }
    // The address is read from the page object and not from the call, so a script cannot claim
    // another origin through its arguments.
    const CallOrigin origin{window_label_, page_->url()};
    // The transport is reachable from whatever document is loaded; only our own pages may call.
    if (!is_local_origin(origin.url)) {
        qCWarning(lcBridge) << "call from a foreign page refused:" << command;
        emit settled(id, false, QString(), QStringLiteral("the host bridge is not available on this page"));
        return;
    }
    const auto document = document_;
    QPointer<HostBridge> self(this);
    // The reply function can be copied, so the flag lives on the heap, where the copies share it.
    auto answered = std::make_shared<bool>(false);
    route_call(app_, origin, dispatcher_, guard_, command, args,
               [self, id, document, answered](CommandResult result) {
                   if (*answered) {
                       return; // a service answered twice; the promise already settled
                   }
                   *answered = true;
                   // The script of a new document numbers its calls from 1 again, so a late answer
                   // to the old call 1 would settle the new call 1. A call made in document 3 is
                   // dropped once a load has raised the counter to 4.
                   if (!self || self->document_ != document) {
                       return; // the page that asked is gone
                   }
                   if (result.ok()) {
                       emit self->settled(id, true, wrap_json(result.value), QString());
                   } else {
                       emit self->settled(id, false, QString(), result.error);
                   }
               });
}

QString wrap_json(const QJsonValue &value) {
    // The one-element array lets a scalar travel as a complete JSON document: true becomes
    // "[true]", and the script takes element 0 after parsing.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Calls made before the channel is up wait on one shared promise, which looks for the transport
// every 10 ms and rejects after 200 retries, about two seconds. Nesting counts the argument object
// as level 1, as nested_deeper_than() does, so both sides draw the line at the same depth.
// listen() wraps each handler in a function of its own, so a handler registered twice runs twice
// and each unlisten removes one registration. Events go to a copy of the set, so a handler may
// unlisten during delivery.
QString bridge_script() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channel_library;
    if (file.open(QIODevice::ReadOnly)) {
        // The library goes in for %2 through the arg() overload that takes all three strings
        // together. It fills the placeholders in one pass, so a "%1" or "%3" inside the library's
        // text stays untouched; chained arg() calls would replace it.
        channel_library = QString::fromUtf8(file.readAll());
    } else {
        qCCritical(lcBridge) << "qwebchannel.js is missing from the Qt resources";
    }
    // The library is wrapped in the bridge's own scope, so the page sees only __ZEV_HOST__.
    return QStringLiteral(R"JS((function () {
  'use strict';
  if (window.top !== window || window.location.origin !== '%1') return;
  var QWebChannel = (function () { var module = undefined; %2
    return QWebChannel; })();
  var MAX_DEPTH = %3;
  // The channel drops a message nested about a thousand levels deep without a word; refusing it
  // here keeps every call answered. Iterative, so no depth overflows the stack.
  function nestedTooDeep(value) {
    var stack = [[value, 1]];
    while (stack.length > 0) {
      var top = stack.pop();
      if (top[0] === null || typeof top[0] !== 'object') continue;
      if (top[1] > MAX_DEPTH) return true;
      var keys = Object.keys(top[0]);
      for (var i = 0; i < keys.length; i++) stack.push([top[0][keys[i]], top[1] + 1]);
    }
    return false;
  }
  var pending = new Map();
  var listeners = new Map();
  var nextId = 1;
  var ready = new Promise(function (resolve, reject) {
    var attempts = 0;
    function connect() {
      if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        if (++attempts > 200) { reject(new Error('the host bridge did not come up')); return; }
        setTimeout(connect, 10);
        return;
      }
      new QWebChannel(qt.webChannelTransport, function (channel) {
        var bridge = channel.objects.zevBridge;
        bridge.settled.connect(function (id, ok, valueJson, error) {
          var call = pending.get(id);
          if (!call) return;
          pending.delete(id);
          if (ok) call.resolve(JSON.parse(valueJson)[0]);
          else call.reject(error);
        });
        bridge.event_fired.connect(function (event, payloadJson) {
          var handlers = listeners.get(event);
          if (!handlers) return;
          var payload = JSON.parse(payloadJson)[0];
          Array.from(handlers).forEach(function (handler) {
            try { handler({ event: event, payload: payload }); } catch (error) { console.error(error); }
          });
        });
        resolve(bridge);
      });
    }
    connect();
  });
  function invoke(command, args) {
    var name = String(command);
    var values = args === undefined ? {} : args;
    if (nestedTooDeep(values)) {
      return Promise.reject('invalid args for command ' + name + ': nested deeper than ' + MAX_DEPTH + ' levels');
    }
    return ready.then(function (bridge) {
      return new Promise(function (resolve, reject) {
        var id = nextId++;
        pending.set(id, { resolve: resolve, reject: reject });
        try {
          bridge.invoke(id, name, values);
        } catch (error) {
          pending.delete(id);
          reject('invalid args for command ' + name + ': ' + (error && error.message ? error.message : String(error)));
        }
      });
    });
  }
  function listen(event, handler) {
    var name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    var entry = function (message) { handler(message); };
    listeners.get(name).add(entry);
    return Promise.resolve(function unlisten() {
      var handlers = listeners.get(name);
      if (handlers) handlers.delete(entry);
    });
  }
  Object.defineProperty(window, '__ZEV_HOST__', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    enumerable: true,
  });
})();
)JS")
        .arg(local_origin(), channel_library, QString::number(kMaxArgumentDepth));
}

// Request resolves relative addresses, so the origin comparison sees a full URL; input it rejects
// goes to the native fetch, which reports the error. A status of 0 is taken as 200, and 204 and
// 304 get a null body because Response throws when given one for them. A signal aborted before
// sending rejects at once; a later abort stops the XHR, whose onabort rejects with the same
// AbortError.
QString local_fetch_script() {
    return QStringLiteral(R"JS((function () {
  'use strict';
  var origin = '%1';
  if (window.location.origin !== origin || typeof window.fetch !== 'function') return;
  var nativeFetch = window.fetch.bind(window);
  function headersOf(xhr) {
    var headers = new Headers();
    xhr.getAllResponseHeaders().trim().split(/[\r\n]+/).forEach(function (line) {
      var colon = line.indexOf(':');
      if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    });
    return headers;
  }
  window.fetch = function fetch(input, init) {
    var request;
    try { request = new Request(input, init); } catch (error) { return nativeFetch(input, init); }
    if (new URL(request.url).origin !== origin) return nativeFetch(input, init);
    var body = request.method === 'GET' || request.method === 'HEAD' ? Promise.resolve(null) : request.arrayBuffer();
    return body.then(function (payload) {
      return new Promise(function (resolve, reject) {
        if (request.signal && request.signal.aborted) {
          reject(new DOMException('The operation was aborted.', 'AbortError'));
          return;
        }
        var xhr = new XMLHttpRequest();
        xhr.open(request.method, request.url);
        xhr.responseType = 'arraybuffer';
        request.headers.forEach(function (value, name) { xhr.setRequestHeader(name, value); });
        xhr.onload = function () {
          var status = xhr.status || 200;
          var nullBody = request.method === 'HEAD' || status === 204 || status === 304;
          resolve(new Response(nullBody ? null : xhr.response, {
            status: status, statusText: xhr.statusText, headers: headersOf(xhr),
          }));
        };
        xhr.onerror = function () { reject(new TypeError('Failed to fetch')); };
        xhr.onabort = function () { reject(new DOMException('The operation was aborted.', 'AbortError')); };
        if (request.signal) request.signal.addEventListener('abort', function () { xhr.abort(); });
        xhr.send(payload);
      });
    });
  };
})();
)JS")
        .arg(local_origin());
}

} // namespace zev::framework
