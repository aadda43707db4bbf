#pragma once

// What the documentation routes share: the library a root names and whether the caller may use
// it (a viewer of the documentation topic, or the owner of the documentation vault), the pages
// they may reach, who hears about a saved page, and the JSON records of pages.

#include "http/request_context.h"
#include "store/database.h"
#include "store/doc_pages.h"

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zev::server::api {

// A library the caller may use.
struct doc_library {
    store::doc_library_ref ref;
    std::string topic_name; // topic libraries only
};

// Titles of pages are one line of at most this many characters, as the editor keeps them.
inline constexpr std::size_t max_doc_title_chars = 512;
inline constexpr std::size_t max_doc_snippet_chars = 512;

// The root of the query (`workspaceId` with `topicId`, or `vaultId`), checked for the caller:
// 400 INVALID_INPUT for a malformed root, 403 NOT_MEMBER outside the workspace, 404 for a topic
// or vault that is not a library the caller may see.
[[nodiscard]] std::variant<doc_library, response> library_from_query(store::connection &db,
                                                                     const request_context &ctx);
// The same for a body's `root` object ({kind: "workspace", workspaceId, topicId} or
// {kind: "vault", vaultId}).
[[nodiscard]] std::variant<doc_library, response>
library_from_root(store::connection &db, const boost::json::value *root, std::string_view user_id);
// The library of a stored page, checked for the caller.
[[nodiscard]] std::variant<doc_library, response>
library_of(store::connection &db, const store::doc_library_ref &ref, std::string_view user_id);

struct reachable_page {
    store::doc_page_row page;
    doc_library library;
};
// The page when the caller may use its library; 404 NOT_FOUND otherwise, so ids tell nothing.
[[nodiscard]] std::variant<reachable_page, response> page_for(store::connection &db, std::string_view page_id,
                                                              std::string_view user_id);

// Everyone who may use the library: the topic's viewers, or the vault's owner.
[[nodiscard]] std::vector<std::string> library_viewers(store::connection &db,
                                                       const store::doc_library_ref &ref);

// DocPageNode: the page as the tree shows it.
[[nodiscard]] boost::json::object doc_node_json(const store::doc_page_row &page);
// DocPage: the node with its document and times.
[[nodiscard]] boost::json::object doc_page_json(const store::doc_page_row &page,
                                                const boost::json::value &content);

// Inside a read or write body that answers a response: binds `name` to the variant's value, or
// returns its refusal.
#define ZEV_DOCS_OR_RETURN(name, expression)                                                                 \
    auto name##_found = (expression);                                                                        \
    if (auto *name##_refusal = std::get_if<::zev::server::response>(&name##_found))                          \
        return std::move(*name##_refusal);                                                                   \
    auto &name = std::get<0>(name##_found)

} // namespace zev::server::api
