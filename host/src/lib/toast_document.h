#pragma once

#include <QString>

namespace zev::lib {

// Replaces the five XML special characters, ampersand first so that the entities written by the
// later replacements are not escaped a second time. Nothing else changes: control characters pass
// through, and the XML loader is the one that refuses them.
[[nodiscard]] QString xml_escape(const QString &text);

// The toast document for a title and a body: one line, no declaration, double-quoted attributes.
[[nodiscard]] QString build_toast_document(const QString &title, const QString &body);

} // namespace zev::lib
