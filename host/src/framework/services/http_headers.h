#pragma once

#include <QString>
#include <optional>

namespace zev::framework::services {

// Whether `text` is an HTTP token (RFC 9110 section 5.6.2), the grammar of methods and header names.
[[nodiscard]] bool is_http_token(const QString &text);

// Why a header the page set on a request of the HTTP service is refused, or nullopt when it
// may go out. The host frames the request itself: the target's host, the connection and the
// body's length and encoding come from the URL and the body, never from the page, so a page
// cannot aim a request at another host or smuggle a second one behind it.
[[nodiscard]] std::optional<QString> header_refusal(const QString &name, const QString &value);

} // namespace zev::framework::services
