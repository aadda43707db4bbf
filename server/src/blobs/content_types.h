#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zev::server::blobs {

// What a stored blob is, and how it may be served. Uploads come from users, and in the browser
// build this service is the app's own origin: anything a browser could run as a page or script
// must never be served inline.

// The type recognised from the first bytes (PNG, JPEG, GIF, WebP, MP4/M4A, WebM, Ogg, MP3, WAV, PDF).
[[nodiscard]] std::optional<std::string> sniff_content_type(std::string_view bytes);

// The type a blob is stored under: the sniffed one, else the client's when it is a well-formed
// type (trimmed, at most 128 characters), else "application/octet-stream".
[[nodiscard]] std::string stored_content_type(std::string_view bytes, std::string_view client_type);

// image/png|jpeg|gif|webp|avif, audio/*, video/mp4|webm|ogg.
[[nodiscard]] bool is_inline_type(std::string_view type);

// The type to serve: the stored one, or the viewer's hint when nothing better is known and the
// hint is an inline type.
[[nodiscard]] std::string served_content_type(std::string_view stored, std::string_view hint);

// A lower-cased "type/subtype" of token characters only (no parameters, no spaces, no line
// breaks), or nullopt.
[[nodiscard]] std::optional<std::string> well_formed_type(std::string_view text);

} // namespace zev::server::blobs
