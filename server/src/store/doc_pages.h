#pragma once

// Pages of documentation libraries, their public links and the files they show. A library is a
// documentation topic or a documentation vault; `library_id` is that topic's or vault's id.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// Where a library lives: a topic of a workspace, or a vault.
struct doc_library_ref {
    std::optional<std::string> workspace_id;
    std::optional<std::string> topic_id;
    std::optional<std::string> vault_id;

    [[nodiscard]] const std::string &id() const { return topic_id ? *topic_id : *vault_id; }
};

// A page without its content: what the tree shows.
struct doc_page_row {
    std::string id;
    doc_library_ref library;
    std::optional<std::string> parent_id;
    std::string title;
    std::optional<std::string> icon_key;
    double position = 0;
    std::int64_t revision = 1;
    std::optional<std::string> last_edit_snippet;
    std::string created_by;
    std::optional<std::string> last_editor_id;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    bool is_published = false; // has at least one public link
};

// What a save writes: the document, its plain text (for search) and the summary of the edit.
struct doc_page_edit {
    std::string title;
    std::optional<std::string> icon_key;
    bool set_icon_key = false;
    std::string content_json;
    std::string body_text;
    std::optional<std::string> last_edit_snippet; // nullopt keeps the previous summary
    std::string editor_id;
    std::int64_t now_ms = 0;
};

struct doc_publish_link {
    std::string id;
    std::string page_id;
    std::string public_token;
    bool include_descendants = false;
    std::int64_t created_at = 0;
};

[[nodiscard]] std::optional<doc_page_row> find_doc_page(connection &db, std::string_view page_id);
// The page's document (JSON text).
[[nodiscard]] std::string doc_page_content(connection &db, std::string_view page_id);
// Every page of the library, in tree order (parent, position, id).
[[nodiscard]] std::vector<doc_page_row> library_pages(connection &db, std::string_view library_id);
// The most recently changed pages of the library, newest first.
[[nodiscard]] std::vector<doc_page_row> recent_pages(connection &db, std::string_view library_id,
                                                     std::int64_t limit);
// The children of a parent (null: the library's top level), in tree order.
[[nodiscard]] std::vector<doc_page_row> child_pages(connection &db, std::string_view library_id,
                                                    const std::optional<std::string> &parent_id);
// The page and all its descendants.
[[nodiscard]] std::vector<std::string> subtree_ids(connection &db, std::string_view page_id);
// Whether `ancestor` is the page itself or one of its ancestors.
[[nodiscard]] bool is_self_or_ancestor(connection &db, std::string_view page_id, std::string_view ancestor);

// The plain text of every page of the given libraries (search walks them).
struct doc_search_row {
    doc_page_row page;
    std::string body_text;
};
[[nodiscard]] std::vector<doc_search_row> searchable_pages(connection &db, std::string_view library_id);

// The calls below write: run them inside database::write.
void insert_doc_page(connection &db, const doc_page_row &page);
// Stores an edit when the page is still at `expected_revision`; the new revision, or nothing
// when another save came first.
[[nodiscard]] std::optional<std::int64_t> save_doc_page(connection &db, std::string_view page_id,
                                                        std::int64_t expected_revision,
                                                        const doc_page_edit &edit);
void move_doc_page(connection &db, std::string_view page_id, const std::optional<std::string> &parent_id,
                   double position);
void set_doc_page_position(connection &db, std::string_view page_id, double position);
// Removes the page and all its descendants, with their links and files; returns the ids of the
// files the removed blobs used (to drop those no other blob uses).
[[nodiscard]] std::vector<std::string> delete_doc_subtree(connection &db, std::string_view page_id);

// Public links.
[[nodiscard]] std::vector<doc_publish_link> publish_links_of(connection &db, std::string_view page_id);
[[nodiscard]] std::optional<doc_publish_link> find_publish_link_by_token(connection &db,
                                                                         std::string_view token);
void insert_publish_link(connection &db, const doc_publish_link &link);
// False when the page has no such link.
[[nodiscard]] bool delete_publish_link(connection &db, std::string_view page_id, std::string_view link_id);

// Files shown in pages: blobs of the library's topic or vault, each bound to one page.
[[nodiscard]] std::optional<std::string> doc_asset_page(connection &db, std::string_view blob_id);
void insert_doc_asset(connection &db, std::string_view blob_id, std::string_view page_id,
                      std::int64_t now_ms);

} // namespace zev::server::store
