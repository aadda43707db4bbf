/*
 * Turns a URL path into a file under the web root and answers with its contents.
 * static_file_response checks the method, lets resolve_static_file decode the path and try
 * candidate files, then reads the chosen file whole into memory. Each candidate must pass
 * is_served_file, which resolves symlinks before comparing it with the root. Paths that match no
 * file get the root index with status 200, so 404 is left for undecodable paths, a missing index
 * or a file that cannot be opened. Reserved paths are not checked on this route; is_reserved_path
 * is a separate question for the caller.
 */
#include "http/static_files.h"

#include "http/response.h"

#include <array>
#include <fstream>
#include <sstream>

namespace zev::server {
namespace {

namespace fs = std::filesystem;

constexpr std::array reserved_prefixes{"/api",      "/ws",    "/health", "/static", "/media",  "/_blob",
                                       "/_storage", "/hooks", "/__fake", "/__test", "/updates"};

// Returns -1 for a character that is not a hex digit, which percent_decode takes as a malformed
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes exactly once: "%41" gives 4 * 16 + 1 = 65, "A", while "%2541" gives the text "%41". A
// "+" stays a plus, as this is a path and not a form.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must exist: in "%4" the index i + 2 is 2, equal to the size, so the path is
        // refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hex_value(text[i + 1]);
        const int lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        // The lead byte sets how many continuation bytes follow. 0x80 to 0xc1 and anything above
        // 0xf4 cannot start a character.
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return false;
        // Rejects a sequence cut off by the end of the text, and keeps the loop below inside the
        // view.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            // A continuation byte has the bits 10xxxxxx: for "é" (c3 a9), a9 & c0 is 80.
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// Components that could step outside the root, or that a file name never holds.
bool safe_components(std::string_view path) {
    std::size_t start = 0;
    // "<=" lets a trailing slash produce an empty last part, so "a/" is refused just like "a//b".
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// A regular file that, with symlinks resolved, still lies inside the root.
bool is_served_file(const fs::path &root, const fs::path &candidate) {
    std::error_code ec;
    // canonical fails on a path that does not exist, so a missing candidate simply counts as not
    // served.
    const auto real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec))
        return false;
    const auto real_root = fs::canonical(root, ec);
    if (ec)
        return false;
    // Compared by components, not as a string prefix: with root /srv/web, /srv/web2/a becomes
    // ../web2/a and is refused.
    const auto rel = real.lexically_relative(real_root);
    return !rel.empty() && *rel.begin() != "..";
}

// The answer also carries nosniff, so browsers rely on this type: a new kind of asset needs its
// own line here. Extensions are compared case-sensitively.
std::string_view content_type_for(const fs::path &file) {
    const auto ext = file.extension().string();
    if (ext == ".html")
        return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs")
        return "text/javascript; charset=utf-8";
    if (ext == ".css")
        return "text/css; charset=utf-8";
    if (ext == ".json")
        return "application/json; charset=utf-8";
    if (ext == ".webmanifest")
        return "application/manifest+json; charset=utf-8";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".ico")
        return "image/x-icon";
    if (ext == ".woff2")
        return "font/woff2";
    if (ext == ".woff")
        return "font/woff";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    if (ext == ".xml")
        return "application/xml";
    if (ext == ".wasm")
        return "application/wasm";
    if (ext == ".mp3")
        return "audio/mpeg";
    if (ext == ".ogg")
        return "audio/ogg";
    if (ext == ".wav")
        return "audio/wav";
    return "application/octet-stream";
}

// Expects file in canonical form, as resolve_static_file returns it; otherwise the path relative
// to the canonical root would not match the names below.
std::string_view cache_control_for(const fs::path &root, const fs::path &file) {
    const auto rel = file.lexically_relative(fs::canonical(root)).generic_string();
    const auto ext = file.extension().string();
    // These keep their names between builds, so a browser must revalidate its copy. Tested before
    // assets/, so an HTML file there is not cached for a year.
    if (ext == ".html" || rel == "sw.js" || ext == ".webmanifest" || rel == "manifest.json")
        return "no-cache";
    // Vite names the files under assets/ by their content hash.
    if (rel.starts_with("assets/"))
        return "public, max-age=31536000, immutable";
    return "no-cache";
}

} // namespace

bool is_reserved_path(std::string_view path) {
    for (std::string_view prefix : reserved_prefixes) {
        const auto bare = prefix.back() == '/' ? prefix.substr(0, prefix.size() - 1) : prefix;
        // Matches whole segments only: "/api" and "/api/x" are reserved, "/apix" is not.
        if (path == bare || (path.starts_with(bare) && path.size() > bare.size() && path[bare.size()] == '/'))
            return true;
    }
    return false;
}

std::optional<fs::path> resolve_static_file(const fs::path &web_root, std::string_view raw_path) {
    const auto cut = raw_path.find_first_of("?#");
    auto path = raw_path.substr(0, cut);
    const auto root_index = web_root / "index.html";
    // Even the root index must pass the root check, so an index.html linked to somewhere outside
    // is not served.
    auto fallback = [&]() -> std::optional<fs::path> {
        if (is_served_file(web_root, root_index))
            return fs::canonical(root_index);
        return std::nullopt;
    };

    // "/docs/" is looked up as "/docs"; a lone "/" is kept and becomes the empty path below.
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    // Decoding comes before every check on components, so "%2e%2e" is seen as ".." and "%2f" as a
    // separator.
    auto decoded = percent_decode(path);
    if (!decoded || !valid_utf8(*decoded))
        return std::nullopt;
    std::string_view rel = *decoded;
    while (!rel.empty() && rel.front() == '/')
        rel.remove_prefix(1);
    if (rel.empty())
        return fallback();
    // The public viewer's pages all load one document.
    if (rel == "p" || rel.starts_with("p/")) {
        if (is_served_file(web_root, web_root / "public.html"))
            return fs::canonical(web_root / "public.html");
        return fallback();
    }
    if (!safe_components(rel))
        return fallback();
    const fs::path base = web_root / fs::path(std::string(rel));
    // Order matters: for "about", a file "about" wins over "about.html", and that over
    // "about/index.html". A directory fails the regular-file test, so the later candidates get
    // their turn.
    for (const auto &candidate : {base, fs::path(base.string() + ".html"), base / "index.html"}) {
        if (is_served_file(web_root, candidate))
            return fs::canonical(candidate);
    }
    return fallback();
}

response static_file_response(const request &req, const fs::path &web_root, std::string_view path) {
    if (req.method() != http::verb::get && req.method() != http::verb::head)
        return error_response(http::status::method_not_allowed, "METHOD_NOT_ALLOWED");
    const auto file = resolve_static_file(web_root, path);
    if (!file)
        return error_response(http::status::not_found, "NOT_FOUND");
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return error_response(http::status::not_found, "NOT_FOUND");
    std::ostringstream body;
    body << in.rdbuf();

    response res{http::status::ok, req.version()};
    res.set(http::field::content_type, content_type_for(*file));
    res.set(http::field::cache_control, cache_control_for(web_root, *file));
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    res.body() = std::move(body).str();
    res.prepare_payload();
    // HEAD reports the size GET would send but no body. The size is taken before clearing and set
    // after prepare_payload, which would otherwise have counted an empty body.
    if (req.method() == http::verb::head) {
        const auto size = res.body().size();
        res.body().clear();
        res.content_length(size);
    }
    return res;
}

} // namespace zev::server
