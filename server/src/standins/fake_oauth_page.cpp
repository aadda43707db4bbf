/*
 * Builds the HTML pages of the fake sign-in provider, and the page frame and escaping that the
 * fake bank's pages use too. Text from a request goes through html_escape as a body is put
 * together, then stand_in_page sets that body into the document unchanged. The consent page keeps
 * no state on the server: the request travels in hidden fields and comes back with the decision.
 */
#include "standins/fake_oauth_page.h"

namespace zev::server::standins {
namespace {

// A provider other than "yandex" is titled Google. The result is one of two fixed strings, so
// consent_page can place it in markup without escaping.
std::string provider_title(std::string_view provider) {
    return provider == "yandex" ? "Яндекс ID" : "Google";
}

constexpr std::string_view style = R"css(
:root { color-scheme: light dark; font-family: system-ui, sans-serif; }
body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: Canvas; color: CanvasText; }
main { width: min(420px, calc(100vw - 32px)); padding: 28px; border: 1px solid GrayText; border-radius: 16px; }
h1 { margin: 0 0 8px; font-size: 22px; }
p { margin: 0 0 16px; line-height: 1.5; }
label { display: block; margin: 0 0 12px; font-size: 14px; }
input { display: block; width: 100%; box-sizing: border-box; margin-top: 4px; padding: 10px; font: inherit; }
.actions { display: flex; gap: 12px; margin-top: 20px; }
button { flex: 1; padding: 12px; font: inherit; font-weight: 600; border-radius: 10px; border: 1px solid GrayText; cursor: pointer; }
button[value="allow"], button.primary { background: #1a73e8; border-color: #1a73e8; color: #fff; }
.note { font-size: 13px; opacity: 0.75; }
)css";

// Only the value is escaped; the name goes in as it is, so pass a literal.
std::string hidden(std::string_view name, std::string_view value) {
    return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + html_escape(value) +
           "\">\n";
}

} // namespace

// Only the title is escaped here. The body is inserted as markup, so callers must escape any
// outside text in it first.
std::string stand_in_page(std::string_view title, std::string_view body) {
    std::string out = "<!doctype html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<meta name=\"robots\" content=\"noindex,nofollow\">\n<title>";
    out += html_escape(title);
    out += "</title>\n<style>";
    out += style;
    out += "</style>\n</head>\n<body>\n<main>\n";
    out += body;
    out += "</main>\n</body>\n</html>\n";
    return out;
}

// Covers element text and quoted attribute values, since both kinds of quote are replaced. It
// reads the input once and never its own output, so "a<b&c" becomes "a&lt;b&amp;c" with no entity
// escaped twice. Calling it on text already escaped would double the ampersands. UTF-8 letters
// pass through, as their bytes never equal these ASCII characters.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string consent_page(const consent_request &request) {
    const auto name = provider_title(request.provider);
    std::string body = "<h1>Вход через " + name + "</h1>\n";
    body += "<p>Тестовый провайдер локального сервиса. Приложение <strong>" + html_escape(request.client_id) +
            "</strong> просит доступ: <code>" + html_escape(request.scope) + "</code>.</p>\n";
    body += "<form method=\"post\" action=\"/__fake/oauth/" + html_escape(request.provider) + "/decide\">\n";
    // These fields carry the request to the decide address; a field added to consent_request needs
    // its own line here to get there.
    body += hidden("client_id", request.client_id);
    body += hidden("redirect_uri", request.redirect_uri);
    body += hidden("scope", request.scope);
    body += hidden("state", request.state);
    body += hidden("code_challenge", request.code_challenge);
    body += "<label>E-mail<input type=\"email\" name=\"email\" required autocomplete=\"off\" "
            "maxlength=\"254\"></label>\n";
    body += "<label>Имя<input type=\"text\" name=\"name\" autocomplete=\"off\" maxlength=\"128\"></label>\n";
    body += "<p class=\"note\">Вернём в приложение по адресу " + html_escape(request.redirect_uri) + "</p>\n";
    // The browser sends only the pressed button's value, so "decision" arrives as either allow or
    // deny. formnovalidate lets a refusal go through with the required e-mail left empty.
    body +=
        "<div class=\"actions\">\n<button type=\"submit\" name=\"decision\" "
        "value=\"allow\">Разрешить</button>\n"
        "<button type=\"submit\" name=\"decision\" value=\"deny\" formnovalidate>Отказать</button>\n</div>\n";
    body += "</form>\n";
    return stand_in_page("Вход через " + name, body);
}

std::string refusal_page(std::string_view reason) {
    return stand_in_page("Запрос отклонён", "<h1>Запрос отклонён</h1>\n<p>" + html_escape(reason) + "</p>\n");
}

} // namespace zev::server::standins
