// Public links of pages: publishing, listing and revoking them, and the public reading of a
// published page (and, when the link includes them, its descendants) without an account. The
// token is the only key: anything outside the link's pages, or a revoked link, answers 404.
#include "api/body_fields.h"
#include "api/doc_library.h"
#include "api/docs_public.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/users.h"

#include <algorithm>
#include <unordered_set>

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Signed-in handlers look the page up through page_for inside the same database call that reads or
// changes its links, so the access check and its effect see one state. Public reads take another
// path: public_scope_of turns the token into a list of pages, and read_public_page serves nothing
// outside that list. The list is worked out anew for each read rather than stored with the link.
// An unknown token, a page outside the list and a failed revocation share this one answer.
response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// Used both after publishing and in the list, so the token can be fetched again later, not just at
// creation.
object link_json(const store::doc_publish_link &link) {
    return object{{"id", link.id},
                  {"page_id", link.page_id},
                  {"public_token", link.public_token},
                  {"include_descendants", link.include_descendants},
                  {"created_at", link.created_at}};
}

net::awaitable<response> publish(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(include_descendants, bool_field(body, "includeDescendants"));
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(tx.db, ctx.params.at("page_id"), ctx.user().id));
        // No existing link is looked for, so publishing a page twice makes two links, each with
        // its own id and token and its own setting for descendants.
        store::doc_publish_link link;
        link.id = auth::random_uuid_v4();
        link.page_id = found.page.id;
        link.public_token = auth::random_link_secret();
        // Leaving the field out publishes the page alone.
        link.include_descendants = include_descendants.value_or(false);
        link.created_at = app.now_ms();
        store::insert_publish_link(tx.db, link);
        return json_response(http::status::ok, object{{"link", link_json(link)}});
    });
}

net::awaitable<response> list_links(request_context &ctx) {
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(db, ctx.params.at("page_id"), ctx.user().id));
        array links;
        for (const auto &link : store::publish_links_of(db, found.page.id))
            links.push_back(link_json(link));
        return json_response(http::status::ok, object{{"links", std::move(links)}});
    });
}

net::awaitable<response> revoke_link(request_context &ctx) {
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_DOCS_OR_RETURN(found, page_for(tx.db, ctx.params.at("page_id"), ctx.user().id));
        // The id of the page checked above goes along with the link id; a false result is answered
        // as a missing link.
        if (!store::delete_publish_link(tx.db, found.page.id, ctx.params.at("link_id")))
            return not_found();
        return ok_response();
    });
}

object public_page_json(store::connection &db, const store::doc_page_row &page) {
    boost::json::parse_options options;
    // Boost.JSON stops at a depth of 32 by default. Deeply nested blocks would then fail to parse
    // and the page would show up empty through the fallback below.
    options.max_depth = 512;
    boost::system::error_code ec;
    auto content = boost::json::parse(store::doc_page_content(db, page.id), ec, {}, options);
    // Content that does not parse, or is not an array, becomes an empty array, so the title and
    // the tree can still be shown.
    if (ec || !content.is_array())
        content = array{};
    const auto author = store::find_user_by_id(db, page.created_by);
    return object{{"id", page.id},
                  {"title", page.title},
                  {"icon_key", page.icon_key ? value(*page.icon_key) : value(nullptr)},
                  {"content_json", std::move(content)},
                  {"created_at", iso_time(page.created_at)},
                  {"updated_at", iso_time(page.updated_at)},
                  {"created_by_username", author ? value(author->username) : value(nullptr)}};
}

// Serves both public routes. Without a page_id in the path the link's own page is shown; with one,
// that page, provided the link covers it.
net::awaitable<response> read_public_page(request_context &ctx) {
    const auto page_param = ctx.params.find("page_id");
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        const auto scope = public_scope_of(db, ctx.params.at("token"));
        if (!scope)
            return not_found();
        const auto &shown_id = page_param == ctx.params.end() ? scope->root_id : page_param->second;
        if (!scope->contains(shown_id))
            return not_found();
        array tree;
        // Copied out of the scope; the changes to the tree nodes below do not touch it.
        std::optional<store::doc_page_row> shown;
        for (auto &page : scope->pages) {
            if (page.id == shown_id)
                shown = page;
            auto node = doc_node_json(page);
            // The link's page is the top of what the link shows; its own parent stays private,
            // and so do edit summaries, which quote text that was deleted.
            if (page.id == scope->root_id)
                node["parent_id"] = nullptr;
            node["last_edit_snippet"] = nullptr;
            tree.push_back(std::move(node));
        }
        // The id was already found in this same list by contains, so the dereference below has a
        // value.
        if (!shown)
            return not_found();
        return json_response(http::status::ok,
                             object{{"page", public_page_json(db, *shown)}, {"tree", std::move(tree)}});
    });
}

} // namespace

bool public_scope::contains(std::string_view page_id) const {
    return std::any_of(pages.begin(), pages.end(),
                       [&](const store::doc_page_row &page) { return page.id == page_id; });
}

std::optional<public_scope> public_scope_of(store::connection &db, std::string_view token) {
    // A token is base64url of 32 bytes; anything else names no link.
    if (token.empty() || token.size() > 64)
        return std::nullopt;
    // Only tokens of 1 to 64 characters get here; 32 bytes in base64url take 43 without padding.
    const auto link = store::find_publish_link_by_token(db, token);
    if (!link)
        return std::nullopt;
    const auto root = store::find_doc_page(db, link->page_id);
    if (!root)
        return std::nullopt;
    public_scope scope;
    scope.root_id = root->id;
    // A single-page scope skips the walk through the library.
    if (!link->include_descendants) {
        scope.pages.push_back(*root);
        return scope;
    }
    // Computed at read time, so a page moved into or out of the subtree appears or disappears with
    // the next read.
    const auto ids = store::subtree_ids(db, root->id);
    const std::unordered_set<std::string> inside(ids.begin(), ids.end());
    // The ids only decide membership; the order of the result is the order in which library_pages
    // returns the rows.
    for (auto &page : store::library_pages(db, root->library.id())) {
        if (inside.contains(page.id))
            scope.pages.push_back(std::move(page));
    }
    return scope;
}

void add_doc_publish_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::post, "/api/docs/pages/:page_id/publish", access::signed_in, publish);
    r.add(http::verb::get, "/api/docs/pages/:page_id/publish", access::signed_in, list_links);
    r.add(http::verb::delete_, "/api/docs/pages/:page_id/publish/:link_id", access::signed_in, revoke_link);
    r.add(http::verb::get, "/api/public/docs/:token", access::anyone, read_public_page);
    r.add(http::verb::get, "/api/public/docs/:token/:page_id", access::anyone, read_public_page);
}

} // namespace zev::server::api
