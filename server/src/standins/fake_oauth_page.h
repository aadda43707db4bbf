#pragma once

#include <string>
#include <string_view>

namespace zev::server::standins {

// What the fake provider's consent page carries through its form to the decision.
struct consent_request {
    std::string provider;
    std::string client_id;
    std::string redirect_uri;
    std::string scope;
    std::string state;
    std::string code_challenge;
};

[[nodiscard]] std::string html_escape(std::string_view text);
// The frame of every stand-in page: the title (escaped here) and a body of ready markup.
[[nodiscard]] std::string stand_in_page(std::string_view title, std::string_view body);

// The consent page: an e-mail and a name to sign in as, "Разрешить" and "Отказать". No script.
[[nodiscard]] std::string consent_page(const consent_request &request);
// The page shown for a request the provider refuses; it never redirects.
[[nodiscard]] std::string refusal_page(std::string_view reason);

} // namespace zev::server::standins
