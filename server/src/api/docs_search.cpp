// Finding pages: full-text search in one library or across a workspace's libraries, the recently
// edited pages of a library, and the documentation topics of a workspace.
#include "api/doc_library.h"
#include "api/doc_text.h"
#include "api/routes.h"
#include "api/search_text.h"
#include "api/workspace_records.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/users.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// Search runs in memory: it loads the searchable pages of each chosen library, matches the folded
// query against titles and bodies, sorts the hits and builds JSON for the first few. Hits hold
// pointers into the vectors of topics and rows, so those vectors must stay unchanged until the
// results are written. The recent list uses the same library lookup but leaves the choice of pages
// to the store. Workspace-wide search and the topic list share one visibility filter, so a user
// can search the same topics they are shown.
constexpr std::size_t max_query_chars = 200;
constexpr std::int64_t max_unpaged_topics = 1000;

// `?limit`: a whole number clamped to low..high, `fallback` when absent; nothing when malformed.
std::optional<std::int64_t> limit_of(const request_context &ctx, std::int64_t fallback, std::int64_t low,
                                     std::int64_t high) {
    const auto text = ctx.query("limit");
    if (!text)
        return fallback;
    std::int64_t limit = 0;
    // from_chars takes a minus sign but no leading space or plus, so "+5" counts as malformed.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // A number too large for 64 bits is still a number, so it is clamped by its sign instead of
    // refused: twenty nines give high, the same with a minus give low.
    if (error == std::errc::result_out_of_range)
        return text->starts_with('-') ? low : high;
    // The whole text must be consumed: "12abc" stops at the "a" and is refused, as is an empty
    // value.
    if (text->empty() || error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    // With a range of 1..50, 0 becomes 1 and 500 becomes 50.
    return std::clamp(limit, low, high);
}

// Text of whitespace alone gives an empty string. Otherwise the last position exists as well: "
// ab " has first 2 and last 3, so 2 characters are kept.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The documentation topics of the library's workspace that the caller may see.
std::vector<store::topic_row> workspace_libraries(store::connection &db, std::string_view workspace_id,
                                                  std::string_view user_id) {
    std::vector<store::topic_row> topics;
    // Someone who is not a member gets an empty list rather than an error.
    const auto membership = store::find_membership(db, workspace_id, user_id);
    if (!membership)
        return topics;
    const store::topic_viewer viewer{user_id, membership->role == "owner"};
    // The cap is applied to visible topics of every type, before the documentation ones are picked
    // out.
    for (auto &topic : store::visible_topics(db, workspace_id, viewer, std::nullopt, max_unpaged_topics)) {
        if (topic.topic.topic_type == "documentation")
            topics.push_back(std::move(topic.topic));
    }
    return topics;
}

// Borrows its row and topic from the vectors in search and owns only the path. A null topic means
// that a single library was searched.
struct search_hit {
    const store::doc_search_row *row = nullptr;
    const store::topic_row *topic = nullptr;
    std::size_t rank = 0;
    std::vector<std::string> path;
};

// Titles of the page's ancestors, outermost first.
std::vector<std::string>
ancestor_titles(const std::unordered_map<std::string_view, const store::doc_page_row *> &pages,
                const store::doc_page_row &page) {
    std::vector<std::string> titles;
    // Climbs from the page to the root and turns the list round at the end: for a page under B,
    // which is under A, it collects B, A and returns A, B.
    auto parent = page.parent_id;
    // A tree has no cycles; the bound only guards against a corrupt one.
    for (std::size_t depth = 0; parent && depth < pages.size(); ++depth) {
        const auto found = pages.find(*parent);
        // An ancestor that is not among the loaded rows ends the path there; the titles found so
        // far are kept.
        if (found == pages.end())
            break;
        titles.push_back(found->second->title);
        parent = found->second->parent_id;
    }
    std::reverse(titles.begin(), titles.end());
    return titles;
}

net::awaitable<response> search(request_context &ctx) {
    const auto query = trimmed(ctx.query("q").value_or(""));
    // Counted in code points, not bytes: 200 Cyrillic letters take 400 bytes in UTF-8 and still
    // pass.
    const auto chars = code_point_count(query);
    if (chars < 1 || chars > max_query_chars)
        co_return invalid_input("q");
    const auto limit = limit_of(ctx, 20, 1, 50);
    if (!limit)
        co_return invalid_input("limit");
    const auto scope = ctx.query("scope");
    // "workspace" is the only accepted value; leaving the parameter out searches the one library.
    if (scope && *scope != "workspace")
        co_return invalid_input("scope");
    const auto folded_query = folded_case(query);

    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_DOCS_OR_RETURN(library, library_from_query(db, ctx));
        // Must come before workspace_id is dereferenced below.
        if (scope && library.ref.vault_id)
            return invalid_input("scope");
        // The libraries searched: this one, or every documentation topic of the workspace the
        // caller may see; a vault library stands alone.
        std::vector<store::topic_row> topics;
        if (scope)
            topics = workspace_libraries(db, *library.ref.workspace_id, ctx.user().id);
        // Points into topics, which must not grow or be reordered from here on.
        std::vector<std::pair<const store::topic_row *, std::vector<store::doc_search_row>>> libraries;
        if (scope) {
            for (const auto &topic : topics)
                libraries.emplace_back(&topic, store::searchable_pages(db, topic.id));
        } else {
            libraries.emplace_back(nullptr, store::searchable_pages(db, library.ref.id()));
        }

        std::vector<search_hit> hits;
        for (const auto &[topic, rows] : libraries) {
            // Keys are views of the ids inside rows, so the map is rebuilt for each library and
            // used only while its rows are in place.
            std::unordered_map<std::string_view, const store::doc_page_row *> by_id;
            for (const auto &row : rows)
                by_id.emplace(row.page.id, &row.page);
            for (const auto &row : rows) {
                // The title loses its marks before matching, and again before highlighting below,
                // so both work on the same text.
                const auto title_hits = find_hits(without_marks(row.page.title), folded_query);
                const auto body_hits = find_hits(row.body_text, folded_query);
                if (title_hits.count == 0 && body_hits.count == 0)
                    continue;
                // A title match adds 2 however often the word occurs there, and each body hit adds
                // 1. A title match with three body hits ranks 5; three body hits alone rank 3,
                // ahead of a title match alone with 2.
                hits.push_back({&row, topic, (title_hits.count ? 2 : 0) + body_hits.count,
                                ancestor_titles(by_id, row.page)});
            }
        }
        // Higher rank first, then the latest edit. The id settles what is left, so equal hits keep
        // the same order from one request to the next.
        std::sort(hits.begin(), hits.end(), [](const search_hit &a, const search_hit &b) {
            if (a.rank != b.rank)
                return a.rank > b.rank;
            if (a.row->page.updated_at != b.row->page.updated_at)
                return a.row->page.updated_at > b.row->page.updated_at;
            return a.row->page.id < b.row->page.id;
        });

        const auto *own_topic_name = library.ref.topic_id ? &library.topic_name : nullptr;
        array results;
        // The limit is at least 1 after clamping, so the cast compares two non-negative numbers.
        for (std::size_t i = 0; i < hits.size() && static_cast<std::int64_t>(i) < *limit; ++i) {
            const auto &hit = hits[i];
            const auto &page = hit.row->page;
            array path;
            for (auto &title : hit.path)
                path.emplace_back(std::move(title));
            // In a workspace search the hit names its own topic. In a single library the queried
            // topic stands in, and a library without a topic gives null.
            const auto *topic_id =
                hit.topic ? &hit.topic->id : (library.ref.topic_id ? &*library.ref.topic_id : nullptr);
            const auto *topic_name = hit.topic ? &hit.topic->name : own_topic_name;
            results.push_back(object{
                {"id", page.id},
                {"title", page.title},
                {"title_highlighted", marked(without_marks(page.title), folded_query)},
                {"snippet", marked_snippet(hit.row->body_text, folded_query)},
                {"path", std::move(path)},
                {"theme_id", topic_id ? value(*topic_id) : value(nullptr)},
                {"theme_name", topic_name ? value(*topic_name) : value(nullptr)},
                {"updated_at", iso_time(page.updated_at)},
                {"rank", hit.rank},
            });
        }
        // The total counts the hits before the limit: 73 matches with a limit of 20 give 20
        // results and a total of 73.
        return json_response(http::status::ok, object{{"results", std::move(results)},
                                                      {"total", static_cast<std::int64_t>(hits.size())}});
    });
}

// A user who is not found keeps the id and gets an empty name, so the entry still has an editor
// object.
object editor_json(store::connection &db, const std::string &user_id) {
    const auto user = store::find_user_by_id(db, user_id);
    return object{{"id", user_id},
                  {"username", user ? user->username : std::string()},
                  {"avatar_url", nullptr},
                  {"avatar", nullptr}};
}

net::awaitable<response> recent(request_context &ctx) {
    const auto limit = limit_of(ctx, 8, 1, 20);
    if (!limit)
        co_return invalid_input("limit");
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_DOCS_OR_RETURN(library, library_from_query(db, ctx));
        array entries;
        for (const auto &page : store::recent_pages(db, library.ref.id(), *limit)) {
            // One extra lookup per nested page. If the parent is not found, parent_title is null
            // while parent_id is still sent.
            const auto parent = page.parent_id ? store::find_doc_page(db, *page.parent_id) : std::nullopt;
            // A page with no recorded last editor shows its creator as the editor.
            entries.push_back(object{
                {"id", page.id},
                {"parent_id", page.parent_id ? value(*page.parent_id) : value(nullptr)},
                {"title", page.title},
                {"last_edit_snippet",
                 page.last_edit_snippet ? value(*page.last_edit_snippet) : value(nullptr)},
                {"updated_at", iso_time(page.updated_at)},
                {"parent_title", parent ? value(parent->title) : value(nullptr)},
                {"editor", editor_json(db, page.last_editor_id.value_or(page.created_by))},
            });
        }
        return json_response(http::status::ok, object{{"recent", std::move(entries)}});
    });
}

net::awaitable<response> documentation_topics(request_context &ctx) {
    const auto workspace_id = ctx.query("workspaceId");
    // Refused before the database is opened for reading.
    if (!workspace_id || workspace_id->empty())
        co_return invalid_input("workspaceId");
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, *workspace_id, ctx.user().id);
        array topics;
        for (const auto &topic : workspace_libraries(db, caller.workspace().id, ctx.user().id))
            topics.push_back(object{{"id", topic.id}, {"name", topic.name}});
        return json_response(http::status::ok, object{{"topics", std::move(topics)}});
    });
}

} // namespace

void add_doc_search_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/docs/search", access::signed_in, search);
    r.add(http::verb::get, "/api/docs/recent", access::signed_in, recent);
    r.add(http::verb::get, "/api/docs/documentation-topics", access::signed_in, documentation_topics);
}

} // namespace zev::server::api
