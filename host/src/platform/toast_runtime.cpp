/*
 * Turns a parsed toast document into a ToastNotification with a title and a body, and runs the
 * handlers registered on it when it is activated. A mutex guards the handler list alone; the two
 * texts are set at construction.
 */
#include "platform/toast_runtime.h"

namespace zev::platform {

std::shared_ptr<ToastNotification> ToastNotification::create(const XmlDocument &document, QString *error) {
    const auto *root = document.root();
    // Each step is checked before the next, so a missing root, visual or binding ends as a null
    // binding and shares one error below.
    const auto *binding = root && root->name == u"toast" && root->child(QStringLiteral("visual"))
                              ? root->child(QStringLiteral("visual"))->child(QStringLiteral("binding"))
                              : nullptr;
    if (!binding || binding->attribute(QStringLiteral("template")) != u"ToastGeneric") {
        *error = QStringLiteral("the document is not a toast with a ToastGeneric binding");
        return nullptr;
    }
    QString title;
    QString body;
    // Other ids are ignored, a repeated id keeps the last text, and a missing one leaves its
    // string empty.
    for (const auto &text : binding->children) {
        if (text.name != u"text") {
            continue;
        }
        const auto id = text.attribute(QStringLiteral("id"));
        if (id == u"1") {
            title = text.text;
        } else if (id == u"2") {
            body = text.text;
        }
    }
    return std::make_shared<ToastNotification>(std::move(title), std::move(body));
}

void ToastNotification::add_activated(ActivatedHandler handler) {
    const std::lock_guard lock(mutex_);
    activated_.push_back(std::move(handler));
}

void ToastNotification::activate() const {
    std::vector<ActivatedHandler> handlers;
    {
        const std::lock_guard lock(mutex_);
        // Handlers run from a copy with the lock released, so one may call add_activated() without
        // deadlock; what it adds runs from the next activation.
        handlers = activated_;
    }
    for (const auto &handler : handlers) {
        handler();
    }
}

} // namespace zev::platform
