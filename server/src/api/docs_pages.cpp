// Pages of documentation libraries: the tree, creation, loading, saving with the revision check,
// moves with the cycle refusal, and deletion with the descendants. Any viewer of a library may
// edit it; a page of a library the caller may not use answers 404, like one that does not exist.
#include "api/blob_storage.h"
#include "api/body_fields.h"
#include "api/doc_library.h"
#include "api/doc_text.h"
#include "api/routes.h"
#include "api/search_text.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "realtime/hub.h"

#include <charconv>
#include <cmath>

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

// A save carries the whole document: a long page is far larger than other bodies.
constexpr std::size_t max_page_body_bytes = 4 * 1024 * 1024;
// Blocks nest as deep as their author indents; the default parser stops at 32 levels.
constexpr std::size_t max_document_depth = 512;
// Siblings whose positions come closer than this are spread out again.
constexpr double min_position_gap = 1e-6;
// A gap this wide can be halved 29 times before it falls below min_position_gap: 1024 / 2^30 is
// about 9.5e-7.
constexpr double renumber_step = 1024;

// Only for handlers whose route has a :page_id part; at() throws when the parameter is missing.
const std::string &page_id(const request_context &ctx) {
    return ctx.params.at("page_id");
}

// A title: a text of at most 512 characters.
body_field<std::string> read_title(const object &body) {
    // A refusal from string_field and an absent title both pass through unchanged. What absence
    // means is up to the caller: create_page uses an empty title, save_page refuses. Length is
    // counted in code points, so 512 Cyrillic letters fit although they take 1,024 bytes.
    auto title = string_field(body, "title");
    if (const auto *text = std::get_if<std::optional<std::string>>(&title);
        text && *text && code_point_count(**text) > max_doc_title_chars)
        return invalid_input("title");
    return title;
}

// A finite number, whole or not.
std::variant<std::optional<double>, response> number_field(const object &body, std::string_view key) {
    // Absent and null both mean that no number was given; create_page then appends the page, while
    // move_page refuses.
    const auto *v = body.if_contains(key);
    if (!v || v->is_null())
        return std::optional<double>{};
    if (!v->is_number())
        return invalid_input(key);
    const double number = v->to_number<double>();
    // An infinite position would break the ordering arithmetic: nothing could be placed after it,
    // since infinity plus 1000 is still infinity.
    if (!std::isfinite(number))
        return invalid_input(key);
    return std::optional<double>{number};
}

// The body of a save, parsed with room for deep documents.
std::variant<object, response> read_page_body(const request_context &ctx) {
    // The content type and the size are checked before the parser runs, so an oversized body is
    // refused without building its tree.
    if (!is_json_content_type(ctx.req[http::field::content_type]))
        return error_response(http::status::unsupported_media_type, "UNSUPPORTED_MEDIA_TYPE",
                              "Тело запроса должно быть application/json");
    if (ctx.req.body().size() > max_page_body_bytes)
        return error_response(http::status::payload_too_large, "TOO_LARGE");
    boost::json::parse_options options;
    options.max_depth = max_document_depth;
    boost::system::error_code ec;
    auto parsed = boost::json::parse(ctx.req.body(), ec, {}, options);
    if (ec || !parsed.is_object())
        return error_response(http::status::bad_request, "INVALID_INPUT",
                              "Тело запроса должно быть JSON-объектом");
    return std::move(parsed.as_object());
}

// "If-Match": the revision the client holds, as a decimal number.
std::optional<std::int64_t> expected_revision(const request_context &ctx) {
    // " 7 " gives 7; an empty header, "7x", "-1" and a number in quotes give nothing, which
    // save_page answers with 400.
    auto text = std::string_view(ctx.req[http::field::if_match]);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::int64_t revision = 0;
    // from_chars stops quietly at the first character that is no digit, so the end is compared
    // too. It reports overflow as an error but accepts a minus sign, hence the check for
    // negatives.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), revision);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || revision < 0)
        return std::nullopt;
    return revision;
}

// Spreads the siblings 1,024 apart, in the order they stand, once two of them come too close for
// a midpoint to fall between them.
void keep_positions_apart(store::connection &db, std::string_view library_id,
                          const std::optional<std::string> &parent_id) {
    // Comparing neighbours only works because the siblings are taken in the order of their
    // positions.
    const auto siblings = store::child_pages(db, library_id, parent_id);
    bool crowded = false;
    // Written as a negated ">=" so that a NaN difference counts as crowded as well. Equal
    // positions differ by 0 and are crowded too.
    for (std::size_t i = 1; i < siblings.size() && !crowded; ++i)
        crowded = !(siblings[i].position - siblings[i - 1].position >= min_position_gap);
    if (!crowded)
        return;
    // Positions 5, 5.0000001 and 9 become 0, 1024 and 2048. Siblings that were not crowded are
    // renumbered as well, so positions a client remembers for this parent may be out of date.
    for (std::size_t i = 0; i < siblings.size(); ++i)
        store::set_doc_page_position(db, siblings[i].id, static_cast<double>(i) * renumber_step);
}

// The answer is a flat list of nodes; the client builds the hierarchy from each node's parent_id.
net::awaitable<response> tree(request_context &ctx) {
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        // The macro returns its refusal from the lambda, not from the coroutine, which is why
        // these lambdas declare response as their return type.
        ZEV_DOCS_OR_RETURN(library, library_from_query(db, ctx));
        boost::json::array nodes;
        for (const auto &page : store::library_pages(db, library.ref.id()))
            nodes.push_back(doc_node_json(page));
        return json_response(http::status::ok, object{{"tree", std::move(nodes)}});
    });
}

net::awaitable<response> create_page(request_context &ctx) {
    // The fields are read before the transaction opens, so a malformed body never starts a write.
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(parent_id, string_field(body, "parentId"));
    ZEV_BODY_FIELD(title, read_title(body));
    ZEV_BODY_FIELD(position, number_field(body, "position"));
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // The library is checked in the same transaction that inserts the page, so the caller's
        // access cannot change in between.
        ZEV_DOCS_OR_RETURN(library, library_from_root(tx.db, body.if_contains("root"), ctx.user().id));
        if (parent_id) {
            const auto parent = store::find_doc_page(tx.db, *parent_id);
            // A parent from another library would make one tree span two libraries with different
            // viewers. It gets the same answer as an unknown parent.
            if (!parent || parent->library.id() != library.ref.id())
                return invalid_input("parentId");
        }
        store::doc_page_row page;
        page.id = auth::random_uuid_v4();
        page.library = library.ref;
        page.parent_id = parent_id;
        page.title = title.value_or("");
        if (position) {
            page.position = *position;
        } else {
            const auto siblings = store::child_pages(tx.db, library.ref.id(), parent_id);
            // Appends after the last sibling: with the last one at 2048 the new page lands at
            // 3048, and the first child of a parent gets 0.
            page.position = siblings.empty() ? 0 : siblings.back().position + 1000;
        }
        page.created_by = ctx.user().id;
        page.created_at = app.now_ms();
        page.updated_at = page.created_at;
        store::insert_doc_page(tx.db, page);
        // Has to follow the insert, so that the new page is among the siblings compared and
        // renumbered.
        keep_positions_apart(tx.db, library.ref.id(), parent_id);
        // Read again because the renumbering may have given the page another position than the one
        // in the local row.
        const auto stored = store::find_doc_page(tx.db, page.id);
        return json_response(http::status::ok, object{{"page", doc_node_json(*stored)}});
    });
}

net::awaitable<response> get_page(request_context &ctx) {
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(db, page_id(ctx), ctx.user().id));
        boost::json::parse_options options;
        // The same limit as for a save. There the content sits one level deeper, inside the body
        // object, so a document that could be saved can also be parsed here.
        options.max_depth = max_document_depth;
        boost::system::error_code ec;
        auto content = boost::json::parse(store::doc_page_content(db, found.page.id), ec, {}, options);
        // Stored content that does not parse or is no array is shown as an empty document instead
        // of failing the request. The revision sent along is still the stored one.
        if (ec || !content.is_array())
            content = boost::json::array{};
        return json_response(http::status::ok, object{{"page", doc_page_json(found.page, content)},
                                                      {"revision", found.page.revision}});
    });
}

// Everyone who may read the library hears the page's new title and revision, its author's other
// devices included.
void announce_page_meta(app_context &app, const std::vector<std::string> &viewers,
                        const store::doc_page_row &page, std::int64_t revision) {
    const auto &library = page.library;
    object payload;
    std::string_view type;
    if (library.vault_id) {
        type = "vault.docs.page.meta";
        payload = object{{"vault_id", *library.vault_id}};
    } else {
        type = "workspace.docs.page.meta";
        payload = object{{"workspace_id", library.workspace_id.value_or("")},
                         {"topic_id", library.topic_id.value_or("")}};
    }
    payload["page_id"] = page.id;
    payload["title"] = page.title;
    // The row was read before the save and still carries the old revision, so the new one comes as
    // a separate argument.
    payload["revision"] = revision;
    for (const auto &user_id : viewers)
        realtime::publish(app, user_id, type, payload);
}

// Checks the whole request and prepares the text before the write transaction opens. Inside it
// remain the access check, the save against the expected revision and the collection of viewers;
// the announcement follows after it.
net::awaitable<response> save_page(request_context &ctx) {
    const auto expected = expected_revision(ctx);
    if (!expected)
        co_return error_response(http::status::bad_request, "INVALID_INPUT",
                                 "Нужен заголовок If-Match с ревизией");
    auto parsed = read_page_body(ctx);
    if (auto *refusal = std::get_if<response>(&parsed))
        co_return std::move(*refusal);
    const auto &body = std::get<object>(parsed);
    const auto *content = body.if_contains("content_json");
    if (!content || !content->is_array())
        co_return invalid_input("content_json");
    ZEV_BODY_FIELD(title, read_title(body));
    if (!title)
        co_return invalid_input("title");
    ZEV_BODY_FIELD(snippet, string_field(body, "last_edit_snippet"));
    if (snippet && code_point_count(*snippet) > max_doc_snippet_chars)
        co_return invalid_input("last_edit_snippet");
    store::doc_page_edit edit;
    // Three cases: without the key, set_icon_key is not raised here; null raises it with no icon;
    // a valid key raises it with that icon. The flag is what tells null from absent.
    if (const auto *icon = body.if_contains("icon_key")) {
        if (!icon->is_null() && !(icon->is_string() && is_icon_key(icon->as_string())))
            co_return invalid_input("icon_key");
        edit.set_icon_key = true;
        if (icon->is_string())
            edit.icon_key = std::string(icon->as_string());
    }
    edit.title = *title;
    edit.content_json = boost::json::serialize(*content);
    // Derived from the same content that is saved, so the search text and the document change in
    // one edit.
    edit.body_text = document_text(*content);
    edit.last_edit_snippet = snippet;
    edit.editor_id = ctx.user().id;

    auto &app = ctx.app;
    // Filled inside the transaction and used after it, when the lambda's own locals are gone.
    std::vector<std::string> viewers;
    std::optional<store::doc_page_row> saved;
    std::int64_t revision = 0;
    auto answer = app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(tx.db, page_id(ctx), ctx.user().id));
        edit.now_ms = app.now_ms();
        // The expected revision goes into the save itself. A client that still holds revision 4
        // after someone else saved 5 gets 409 STALE_REVISION and has to load the page again.
        const auto stored = store::save_doc_page(tx.db, found.page.id, *expected, edit);
        if (!stored)
            return error_response(http::status::conflict, "STALE_REVISION");
        revision = *stored;
        viewers = library_viewers(tx.db, found.page.library);
        // Moving the row out comes after the viewers are looked up, because that lookup still
        // reads found.page.library.
        saved = std::move(found.page);
        // The row dates from before the save, so the title to announce is brought up to date by
        // hand.
        saved->title = edit.title;
        return json_response(http::status::ok, object{{"revision", revision}});
    });
    // saved stays empty when the page was refused or the revision was stale, so nothing is
    // announced then. Publishing waits for the write to return, so nobody hears of a save still in
    // progress.
    if (saved)
        announce_page_meta(app, viewers, *saved, revision);
    co_return answer;
}

net::awaitable<response> move_page(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(new_parent, string_field(body, "newParentId"));
    ZEV_BODY_FIELD(new_position, number_field(body, "newPosition"));
    if (!new_position)
        co_return invalid_input("newPosition");
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(tx.db, page_id(ctx), ctx.user().id));
        const auto &library_id = found.page.library.id();
        if (new_parent) {
            const auto parent = store::find_doc_page(tx.db, *new_parent);
            if (!parent || parent->library.id() != library_id)
                return invalid_input("newParentId");
            // Asks whether the moved page is the new parent or stands above it. With A above B,
            // moving A under B finds A on the way up from B; allowing it would cut both off from
            // the root.
            if (store::is_self_or_ancestor(tx.db, parent->id, found.page.id))
                return error_response(http::status::bad_request, "CYCLE");
        }
        store::move_doc_page(tx.db, found.page.id, new_parent, *new_position);
        // Only the new siblings need the check: taking a page away from its old parent can only
        // widen the gaps there.
        keep_positions_apart(tx.db, library_id, new_parent);
        return ok_response();
    });
}

net::awaitable<response> delete_page(request_context &ctx) {
    auto &app = ctx.app;
    std::vector<std::string> files;
    auto answer = app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(tx.db, page_id(ctx), ctx.user().id));
        // Hands back the files of the deleted pages, collected while the rows that name them can
        // still be read.
        files = store::delete_doc_subtree(tx.db, found.page.id);
        return ok_response();
    });
    // Files cannot be rolled back with the transaction, so they are dropped only after it has
    // finished. When the page was refused the list is empty.
    drop_unused_files(app, files);
    co_return answer;
}

} // namespace

// All these routes ask for a signed-in caller, because the handlers use ctx.user() without
// checking for one.
void add_doc_page_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/docs/tree", access::signed_in, tree);
    r.add(http::verb::post, "/api/docs/pages", access::signed_in, create_page);
    r.add(http::verb::get, "/api/docs/pages/:page_id", access::signed_in, get_page);
    r.add(http::verb::patch, "/api/docs/pages/:page_id", access::signed_in, save_page);
    r.add(http::verb::post, "/api/docs/pages/:page_id/move", access::signed_in, move_page);
    r.add(http::verb::delete_, "/api/docs/pages/:page_id", access::signed_in, delete_page);
}

} // namespace zev::server::api
