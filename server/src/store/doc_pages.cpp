/*
 * Stores the document pages of a library as a tree of parent links, together with their publish
 * links and the blobs attached to them. Page lookups share one column list and one row reader, and
 * the heavy content is fetched apart from them. Saving goes through a revision check, while moving
 * and reordering touch only a page's place in the tree. Functions that follow the tree do so with
 * recursive SQL and count on it having no cycles, which callers have to ensure before a move.
 */
#include "store/doc_pages.h"

namespace zev::server::store {
namespace {

// Every page lookup selects these columns first, in this order.
#define ZEV_DOC_PAGE_COLUMNS                                                                                 \
    "p.id, p.workspace_id, p.topic_id, p.vault_id, p.parent_id, p.title, p.icon_key, p.position, "           \
    "p.revision, p.last_edit_snippet, p.created_by, p.last_editor_id, p.created_at, p.updated_at, "          \
    "EXISTS (SELECT 1 FROM doc_publish_links l WHERE l.page_id = p.id)"

// The page and its descendants, for a statement whose ?1 is the top page's id.
#define ZEV_DOC_SUBTREE                                                                                      \
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "                                                    \
    "SELECT c.id FROM doc_pages c JOIN subtree s ON c.parent_id = s.id) "

// Positions follow ZEV_DOC_PAGE_COLUMNS, 0 to 14. The last is computed from the publish links
// table, so is_published follows the links and no flag on the page needs updating.
doc_page_row read_page(const statement &stmt) {
    doc_page_row page;
    page.id = stmt.column_text(0);
    page.library.workspace_id = stmt.column_optional_text(1);
    page.library.topic_id = stmt.column_optional_text(2);
    page.library.vault_id = stmt.column_optional_text(3);
    page.parent_id = stmt.column_optional_text(4);
    page.title = stmt.column_text(5);
    page.icon_key = stmt.column_optional_text(6);
    page.position = stmt.column_double(7);
    page.revision = stmt.column_int64(8);
    page.last_edit_snippet = stmt.column_optional_text(9);
    page.created_by = stmt.column_text(10);
    page.last_editor_id = stmt.column_optional_text(11);
    page.created_at = stmt.column_int64(12);
    page.updated_at = stmt.column_int64(13);
    page.is_published = stmt.column_int64(14) != 0;
    return page;
}

std::vector<doc_page_row> read_pages(statement &stmt) {
    std::vector<doc_page_row> pages;
    while (stmt.step())
        pages.push_back(read_page(stmt));
    return pages;
}

std::vector<std::string> read_texts(statement &stmt) {
    std::vector<std::string> texts;
    while (stmt.step())
        texts.push_back(stmt.column_text(0));
    return texts;
}

// Both link queries must select these five columns in this order.
doc_publish_link read_link(const statement &stmt) {
    return doc_publish_link{stmt.column_text(0), stmt.column_text(1), stmt.column_text(2),
                            stmt.column_int64(3) != 0, stmt.column_int64(4)};
}

} // namespace

std::optional<doc_page_row> find_doc_page(connection &db, std::string_view page_id) {
    auto stmt = db.prepare("SELECT " ZEV_DOC_PAGE_COLUMNS " FROM doc_pages p WHERE p.id = ?1");
    stmt.bind(1, page_id);
    if (!stmt.step())
        return std::nullopt;
    return read_page(stmt);
}

// A page that does not exist also gives "[]", so a caller that needs to tell it from an empty page
// checks with find_doc_page.
std::string doc_page_content(connection &db, std::string_view page_id) {
    auto stmt = db.prepare("SELECT content_json FROM doc_pages WHERE id = ?1");
    stmt.bind(1, page_id);
    return stmt.step() ? stmt.column_text(0) : std::string("[]");
}

// Groups siblings together in their display order. SQLite sorts NULL first, so top-level pages
// lead, but a parent further down may come after its own children: build the tree by id, not by
// order of arrival.
std::vector<doc_page_row> library_pages(connection &db, std::string_view library_id) {
    auto stmt = db.prepare("SELECT " ZEV_DOC_PAGE_COLUMNS " FROM doc_pages p WHERE p.library_id = ?1 "
                           "ORDER BY p.parent_id, p.position, p.id");
    stmt.bind(1, library_id);
    return read_pages(stmt);
}

// The id settles equal times, so the order stays the same from call to call. SQLite takes a
// negative limit as no limit.
std::vector<doc_page_row> recent_pages(connection &db, std::string_view library_id, std::int64_t limit) {
    auto stmt = db.prepare("SELECT " ZEV_DOC_PAGE_COLUMNS " FROM doc_pages p WHERE p.library_id = ?1 "
                           "ORDER BY p.updated_at DESC, p.id DESC LIMIT ?2");
    stmt.bind(1, library_id).bind(2, limit);
    return read_pages(stmt);
}

std::vector<doc_page_row> child_pages(connection &db, std::string_view library_id,
                                      const std::optional<std::string> &parent_id) {
    // `IS` compares NULL with NULL as equal: one statement for the top level and any parent.
    auto stmt = db.prepare("SELECT " ZEV_DOC_PAGE_COLUMNS " FROM doc_pages p WHERE p.library_id = ?1 "
                           "AND p.parent_id IS ?2 ORDER BY p.position, p.id");
    stmt.bind(1, library_id).bind(2, parent_id);
    return read_pages(stmt);
}

// The start id is put in without looking it up, so the result contains it even if no such page
// exists. The order of the ids is not fixed.
std::vector<std::string> subtree_ids(connection &db, std::string_view page_id) {
    auto stmt = db.prepare(ZEV_DOC_SUBTREE "SELECT id FROM subtree");
    stmt.bind(1, page_id);
    return read_texts(stmt);
}

// With A above B above C, asking for page C and ancestor A collects C, B, A and gives true, while
// page A and ancestor C collects only A and gives false. Before page X goes under parent P,
// calling this with P as the page and X as the ancestor shows whether the move would close a loop.
bool is_self_or_ancestor(connection &db, std::string_view page_id, std::string_view ancestor) {
    // Walks up from the page; a tree has no cycles, and the depth is bounded by the page count.
    auto stmt = db.prepare(
        "WITH RECURSIVE up(id) AS (SELECT ?1 UNION ALL "
        "SELECT p.parent_id FROM doc_pages p JOIN up ON p.id = up.id WHERE p.parent_id IS NOT NULL) "
        "SELECT 1 FROM up WHERE id = ?2 LIMIT 1");
    stmt.bind(1, page_id).bind(2, ancestor);
    return stmt.step();
}

std::vector<doc_search_row> searchable_pages(connection &db, std::string_view library_id) {
    auto stmt =
        db.prepare("SELECT " ZEV_DOC_PAGE_COLUMNS ", p.body_text FROM doc_pages p WHERE p.library_id = ?1");
    stmt.bind(1, library_id);
    std::vector<doc_search_row> rows;
    // Column 15 is body_text, right after the 15 shared columns, so a longer ZEV_DOC_PAGE_COLUMNS
    // moves this index.
    while (stmt.step())
        rows.push_back(doc_search_row{read_page(stmt), stmt.column_text(15)});
    return rows;
}

// Placeholders 11 and 12 are each used twice: the creator is also the first last editor, and the
// creation time the first update time. The last_editor_id and updated_at of the given page are
// therefore ignored, and its content is not set here but by save_doc_page.
void insert_doc_page(connection &db, const doc_page_row &page) {
    db.prepare("INSERT INTO doc_pages (id, workspace_id, topic_id, vault_id, library_id, parent_id, title, "
               "icon_key, "
               "position, revision, created_by, last_editor_id, created_at, updated_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11, ?12, ?12)")
        .bind(1, page.id)
        .bind(2, page.library.workspace_id)
        .bind(3, page.library.topic_id)
        .bind(4, page.library.vault_id)
        .bind(5, page.library.id())
        .bind(6, page.parent_id)
        .bind(7, page.title)
        .bind(8, page.icon_key)
        .bind(9, page.position)
        .bind(10, page.revision)
        .bind(11, page.created_by)
        .bind(12, page.created_at)
        .run();
}

// If two saves both expect revision 4, the first makes it 5 and returns 5, and the second matches
// no row and returns nothing. A missing page gives the same empty result, so the caller has to
// look the page up to tell the two apart.
std::optional<std::int64_t> save_doc_page(connection &db, std::string_view page_id,
                                          std::int64_t expected_revision, const doc_page_edit &edit) {
    // The revision check and the write are one statement: two saves of one revision cannot both pass.
    auto stmt = db.prepare("UPDATE doc_pages SET title = ?3, content_json = ?4, body_text = ?5, "
                           "last_edit_snippet = CASE WHEN ?6 = 1 THEN ?7 ELSE last_edit_snippet END, "
                           "icon_key = CASE WHEN ?8 = 1 THEN ?9 ELSE icon_key END, "
                           "last_editor_id = ?10, updated_at = ?11, revision = revision + 1 "
                           "WHERE id = ?1 AND revision = ?2 RETURNING revision");
    // Placeholders 6 and 8 are switches. A missing snippet keeps the old one, so it cannot be
    // cleared this way. The icon has its own flag because an empty icon_key is a real value: with
    // the flag set it removes the icon, without it the icon stays.
    stmt.bind(1, page_id)
        .bind(2, expected_revision)
        .bind(3, edit.title)
        .bind(4, edit.content_json)
        .bind(5, edit.body_text)
        .bind(6, edit.last_edit_snippet.has_value())
        .bind(7, edit.last_edit_snippet)
        .bind(8, edit.set_icon_key)
        .bind(9, edit.icon_key)
        .bind(10, edit.editor_id)
        .bind(11, edit.now_ms);
    if (!stmt.step())
        return std::nullopt;
    const auto revision = stmt.column_int64(0);
    // Steps on to the end so that the UPDATE is finished rather than left waiting on its returned
    // row. The revision is copied first because a column can be read only while its row is
    // current.
    while (stmt.step()) {
    }
    return revision;
}

// Descendants come along because they point to the page by id. Neither revision nor updated_at
// changes, so an edit in progress can still be saved and the order of recent_pages stays. There is
// no check for loops or for a parent in another library.
void move_doc_page(connection &db, std::string_view page_id, const std::optional<std::string> &parent_id,
                   double position) {
    db.prepare("UPDATE doc_pages SET parent_id = ?2, position = ?3 WHERE id = ?1")
        .bind(1, page_id)
        .bind(2, parent_id)
        .bind(3, position)
        .run();
}

// The position is a floating-point number, so a page can be put between siblings at 1 and 2 with
// 1.5, without renumbering them.
void set_doc_page_position(connection &db, std::string_view page_id, double position) {
    db.prepare("UPDATE doc_pages SET position = ?2 WHERE id = ?1").bind(1, page_id).bind(2, position).run();
}

// The order matters: the file ids are read while the blobs still exist, the blobs are deleted
// while the pages and their asset rows still lead to them, and the pages go last. The caller gets
// the file ids because only database rows are removed here.
std::vector<std::string> delete_doc_subtree(connection &db, std::string_view page_id) {
    // A blob without a file_id stands for its own file, and blobs sharing one are listed once: two
    // blobs with file_id f and a third, b3, with NULL give f and b3.
    auto files = db.prepare(
        ZEV_DOC_SUBTREE "SELECT DISTINCT COALESCE(b.file_id, b.id) FROM blobs b "
                        "JOIN doc_assets a ON a.blob_id = b.id WHERE a.page_id IN (SELECT id FROM subtree)");
    files.bind(1, page_id);
    auto file_ids = read_texts(files);
    db.prepare(ZEV_DOC_SUBTREE "DELETE FROM blobs WHERE id IN "
                               "(SELECT blob_id FROM doc_assets WHERE page_id IN (SELECT id FROM subtree))")
        .bind(1, page_id)
        .run();
    // One statement for the whole subtree: the parent links are checked once it has run.
    db.prepare(ZEV_DOC_SUBTREE "DELETE FROM doc_pages WHERE id IN (SELECT id FROM subtree)")
        .bind(1, page_id)
        .run();
    return file_ids;
}

std::vector<doc_publish_link> publish_links_of(connection &db, std::string_view page_id) {
    auto stmt =
        db.prepare("SELECT id, page_id, public_token, include_descendants, created_at FROM doc_publish_links "
                   "WHERE page_id = ?1 ORDER BY created_at, id");
    stmt.bind(1, page_id);
    std::vector<doc_publish_link> links;
    while (stmt.step())
        links.push_back(read_link(stmt));
    return links;
}

std::optional<doc_publish_link> find_publish_link_by_token(connection &db, std::string_view token) {
    auto stmt =
        db.prepare("SELECT id, page_id, public_token, include_descendants, created_at FROM doc_publish_links "
                   "WHERE public_token = ?1");
    stmt.bind(1, token);
    if (!stmt.step())
        return std::nullopt;
    return read_link(stmt);
}

void insert_publish_link(connection &db, const doc_publish_link &link) {
    db.prepare("INSERT INTO doc_publish_links (id, page_id, public_token, include_descendants, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, link.id)
        .bind(2, link.page_id)
        .bind(3, link.public_token)
        .bind(4, link.include_descendants)
        .bind(5, link.created_at)
        .run();
}

// The page has to match as well, so a link id that belongs to another page deletes nothing and
// returns false.
bool delete_publish_link(connection &db, std::string_view page_id, std::string_view link_id) {
    db.prepare("DELETE FROM doc_publish_links WHERE id = ?1 AND page_id = ?2")
        .bind(1, link_id)
        .bind(2, page_id)
        .run();
    return db.changes() > 0;
}

// An empty result means the blob is not attached to a document page.
std::optional<std::string> doc_asset_page(connection &db, std::string_view blob_id) {
    auto stmt = db.prepare("SELECT page_id FROM doc_assets WHERE blob_id = ?1");
    stmt.bind(1, blob_id);
    if (!stmt.step())
        return std::nullopt;
    return stmt.column_text(0);
}

// This row is what ties a blob to its page: delete_doc_subtree finds the blobs to remove only
// through it.
void insert_doc_asset(connection &db, std::string_view blob_id, std::string_view page_id,
                      std::int64_t now_ms) {
    db.prepare("INSERT INTO doc_assets (blob_id, page_id, created_at) VALUES (?1, ?2, ?3)")
        .bind(1, blob_id)
        .bind(2, page_id)
        .bind(3, now_ms)
        .run();
}

} // namespace zev::server::store
