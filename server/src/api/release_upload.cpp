// Mobile and Windows releases: an administrator uploads the Android package and/or the Windows
// installer with a changelog, which goes to the chosen audience from the news channel. The
// files are served only as downloads: whatever was uploaded, a browser never renders it.
#include "api/admin_common.h"
#include "api/release_files.h"
#include "api/routes.h"
#include "api/service_messages.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "blobs/blob_response.h"
#include "http/multipart.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/admin.h"

#include <fstream>
#include <sstream>

namespace zev::server::api {
namespace {

using boost::json::object;
namespace fs = std::filesystem;

// Counts array elements, not bytes. The limit is tested after the text is parsed and before any id
// is looked at; a list of exactly 10,000 passes.
constexpr std::size_t max_recipient_ids = 10'000;

// What read_form hands to upload once each part has passed. The pointers in `files` refer to the
// static release_files table, while the bytes are owned copies. A set to_user_ids takes precedence
// over `audience`, and an empty array counts as set, so "[]" stores the files and notifies nobody.
struct upload_form {
    std::string changelog;
    std::vector<std::pair<const release_file *, std::string>> files;
    std::string audience = "android";
    std::optional<std::vector<std::string>> to_user_ids;
};

// One element that is not a UUID string refuses the whole list instead of being dropped. Repeated
// ids pass here; upload counts them as errors later.
std::optional<std::vector<std::string>> read_user_ids(std::string_view text) {
    boost::system::error_code ec;
    const auto parsed = boost::json::parse(text, ec);
    if (ec || !parsed.is_array() || parsed.as_array().size() > max_recipient_ids)
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto &item : parsed.as_array()) {
        if (!item.is_string() || !realtime::is_uuid_text(item.as_string()))
            return std::nullopt;
        ids.emplace_back(item.as_string());
    }
    return ids;
}

// Every part checked before anything is stored: a refused upload changes nothing.
std::variant<upload_form, response> read_form(const request_context &ctx) {
    const auto boundary = multipart_boundary(ctx.req[http::field::content_type]);
    if (!boundary)
        return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE",
                              "multipart/form-data");
    const auto parts = parse_multipart(ctx.req.body(), *boundary);
    if (!parts)
        return error_response(http::status::bad_request, "INVALID_INPUT", "multipart");
    upload_form form;
    std::optional<std::string> changelog;
    std::vector<std::string_view> seen;
    for (const auto &part : *parts) {
        // Refusing a repeated name gives each field one value and keeps `files` to at most one
        // entry per release file. The rule covers part names that are otherwise ignored too.
        if (std::find(seen.begin(), seen.end(), part.name) != seen.end())
            return error_response(http::status::bad_request, "INVALID_INPUT", part.name);
        seen.push_back(part.name);
        if (part.name == "changelog") {
            changelog = part.body;
        } else if (part.name == "broadcast_audience") {
            if (part.body != "android" && part.body != "all")
                return error_response(http::status::bad_request, "INVALID_INPUT", "broadcast_audience");
            form.audience = part.body;
        } else if (part.name == "to_user_ids") {
            // A blank value counts as a field left unfilled: to_user_ids stays unset and the
            // audience decides who is told.
            if (part.body.find_first_not_of(" \t\r\n") == std::string::npos)
                continue;
            form.to_user_ids = read_user_ids(part.body);
            if (!form.to_user_ids)
                return error_response(http::status::bad_request, "INVALID_INPUT", "to_user_ids");
        } else {
            for (const auto &file : release_files) {
                // A file part without a filename or with no bytes is skipped rather than refused,
                // and so is a part with an unknown name. If no file remains, the check after the
                // loop refuses the upload.
                if (part.name == file.part && part.filename && !part.body.empty())
                    form.files.emplace_back(&file, part.body);
            }
        }
    }
    // A missing changelog is passed on as empty text, so admin_text_value judges both cases by one
    // rule.
    auto text = admin_text_value(changelog.value_or(""), "changelog");
    if (auto *refused = std::get_if<response>(&text))
        return std::move(*refused);
    form.changelog = std::get<std::string>(std::move(text));
    if (form.files.empty())
        return error_response(http::status::bad_request, "INVALID_INPUT", "apk");
    return form;
}

// The files reach the disk before the database write opens, so the changelog is announced only
// once its downloads are in place. An exception while storing a file therefore leaves no message
// behind.
net::awaitable<response> upload(request_context &ctx) {
    auto read = read_form(ctx);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    auto &form = std::get<upload_form>(read);
    auto &app = ctx.app;

    boost::json::array stored;
    for (const auto &[file, bytes] : form.files) {
        store_release_file(release_file_path(app, *file), bytes);
        // For the Android package the url is the public base followed by
        // "/static/android/zev-latest.apk". Size and digest are taken from the received bytes, not
        // read back from the disk.
        stored.push_back(object{{"name", file->name},
                                {"url", app.public_base_url() + release_public_path(*file)},
                                {"bytes", bytes.size()},
                                {"sha256", auth::sha256_hex(bytes)}});
    }
    // `errors` counts entries of to_user_ids that were passed over; it stays 0 when the audience
    // picks the recipients.
    struct outcome {
        std::int64_t notified = 0;
        std::int64_t errors = 0;
    };
    const auto result = app.db.write([&](store::write_transaction &tx) {
        outcome out;
        std::vector<std::string> recipients;
        if (form.to_user_ids) {
            for (const auto &id : *form.to_user_ids) {
                const auto user = store::find_user_by_id(tx.db, id);
                // Unknown, bot, deleted and repeated ids are counted and skipped without failing
                // the upload. Two valid users with one of them listed twice give notified 2 and
                // errors 1.
                if (!user || user->is_bot || user->deleted ||
                    std::find(recipients.begin(), recipients.end(), id) != recipients.end())
                    ++out.errors;
                else
                    recipients.push_back(id);
            }
        } else {
            // read_form admits only "android" and "all", so the other branch here means "android".
            recipients = form.audience == "all" ? store::people_ids(tx.db)
                                                : store::people_on_platform(tx.db, "android");
        }
        // Sending inside the write that chose the recipients ties the list and the messages to one
        // transaction; the live relays wait for its commit.
        for (const auto &recipient : recipients)
            send_service_message(app, tx, store::service_bot_id, recipient, form.changelog);
        out.notified = static_cast<std::int64_t>(recipients.size());
        return out;
    });
    co_return json_response(
        http::status::ok,
        object{{"stored", std::move(stored)}, {"notified", result.notified}, {"errors", result.errors}});
}

// Answers 404 until the file has been uploaded for the first time. The file is read into memory
// whole before the answer is built.
net::awaitable<response> download(request_context &ctx, const release_file &file) {
    std::ifstream in(release_file_path(ctx.app, file), std::ios::binary);
    if (!in)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto res = blobs::blob_response(ctx.req, std::move(bytes).str(), "application/octet-stream", 0);
    // Set after blob_response so that this value replaces any disposition already on the answer.
    res.set(http::field::content_disposition, "attachment; filename=\"" + std::string(file.name) + "\"");
    co_return res;
}

} // namespace

void store_release_file(const fs::path &target, std::string_view bytes) {
    fs::create_directories(target.parent_path());
    // The temporary file sits in the target's own folder, which keeps the rename within one
    // filesystem.
    const auto partial = fs::path(target.string() + ".partial");
    {
        // The enclosing block closes the stream before the rename, and trunc discards what an
        // interrupted earlier write may have left.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Output is buffered, so a full disk may show only at the flush. Throwing here skips the
        // rename and leaves the previous release in place.
        if (!out.flush())
            throw std::runtime_error("cannot write a release file");
    }
    fs::rename(partial, target);
}

void add_release_routes(app_context &app) {
    app.routes.add(http::verb::post, "/api/admin/service-apk-upload", access::administrator, upload);
    for (const auto &file : release_files) {
        // Capturing by reference is sound because release_files has static storage: the element
        // outlives both the loop and the stored handler.
        app.routes.add(http::verb::get, release_public_path(file), access::anyone,
                       [&file](request_context &ctx) { return download(ctx, file); });
    }
}

} // namespace zev::server::api
