/*
 * Works out which documentation library a request means, checks that the caller may use it, and
 * turns page rows into JSON. A query, a body's root object and a stored page's reference all come
 * down to topic_library or vault_library, which give a doc_library or a finished error response.
 * page_for builds on library_of, so access to a page follows from the library it is stored in. All
 * reads go through the connection passed in, so a caller inside a write transaction checks and
 * changes in that same transaction.
 */
#include "api/doc_library.h"

#include "api/topic_message_records.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/vaults.h"

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

response not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// A missing key and a value that is not a string both come back empty, so callers refuse them
// alike.
std::optional<std::string> text_of(const object &body, std::string_view key) {
    const auto *v = body.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string(v->as_string());
}

std::variant<doc_library, response> topic_library(store::connection &db, std::string_view workspace_id,
                                                  std::string_view topic_id, std::string_view user_id) {
    auto place = topic_place_of(db, workspace_id, topic_id, user_id);
    // The refusal is passed on as it is, so a caller outside the workspace can get another status
    // than the 404 used below.
    if (const auto *refusal = std::get_if<topic_refusal>(&place))
        return topic_refusal_response(*refusal);
    const auto &topic = std::get<topic_place>(place).topic.topic;
    // A topic of another type is answered as if it did not exist, even when the caller can reach
    // it.
    if (topic.topic_type != "documentation")
        return not_found();
    // Only the topic's ids are filled in and vault_id stays empty; code that handles a library
    // tells the two kinds apart by which id is set.
    doc_library library;
    library.ref.workspace_id = topic.workspace_id;
    library.ref.topic_id = topic.id;
    library.topic_name = topic.name;
    return library;
}

std::variant<doc_library, response> vault_library(store::connection &db, std::string_view vault_id,
                                                  std::string_view user_id) {
    const auto vault = store::owned_vault(db, vault_id, user_id);
    if (!vault || vault->vault_type != "documentation")
        return not_found();
    doc_library library;
    library.ref.vault_id = vault->id;
    return library;
}

// True also means that the optional holds a value, so callers dereference it right after this
// check.
bool is_id(const std::optional<std::string> &text) {
    return text && realtime::is_uuid_text(*text);
}

} // namespace

std::variant<doc_library, response> library_from_query(store::connection &db, const request_context &ctx) {
    const auto workspace_id = ctx.query("workspaceId");
    const auto topic_id = ctx.query("topicId");
    const auto vault_id = ctx.query("vaultId");
    const auto &user_id = ctx.user().id;
    // Only vaultId on its own selects a vault. Mixed with either of the other ids it falls through
    // to the next check and is refused there under the name workspaceId.
    if (vault_id && !workspace_id && !topic_id) {
        if (!is_id(vault_id))
            return invalid_input("vaultId");
        return vault_library(db, *vault_id, user_id);
    }
    if (vault_id || !is_id(workspace_id))
        return invalid_input("workspaceId");
    if (!is_id(topic_id))
        return invalid_input("topicId");
    return topic_library(db, *workspace_id, *topic_id, user_id);
}

std::variant<doc_library, response> library_from_root(store::connection &db, const value *root,
                                                      std::string_view user_id) {
    if (!root || !root->is_object())
        return invalid_input("root");
    const auto &body = root->as_object();
    const auto kind = text_of(body, "kind");
    // An empty optional equals no text, so a missing kind passes both comparisons and ends as
    // invalid root.kind.
    if (kind == "vault") {
        const auto vault_id = text_of(body, "vaultId");
        if (!is_id(vault_id))
            return invalid_input("root.vaultId");
        return vault_library(db, *vault_id, user_id);
    }
    if (kind != "workspace")
        return invalid_input("root.kind");
    const auto workspace_id = text_of(body, "workspaceId");
    const auto topic_id = text_of(body, "topicId");
    if (!is_id(workspace_id))
        return invalid_input("root.workspaceId");
    if (!is_id(topic_id))
        return invalid_input("root.topicId");
    return topic_library(db, *workspace_id, *topic_id, user_id);
}

std::variant<doc_library, response> library_of(store::connection &db, const store::doc_library_ref &ref,
                                               std::string_view user_id) {
    if (ref.vault_id)
        return vault_library(db, *ref.vault_id, user_id);
    // An id missing from the reference goes on as empty text instead of being dereferenced.
    return topic_library(db, ref.workspace_id.value_or(""), ref.topic_id.value_or(""), user_id);
}

std::variant<reachable_page, response> page_for(store::connection &db, std::string_view page_id,
                                                std::string_view user_id) {
    if (!realtime::is_uuid_text(page_id))
        return not_found();
    auto page = store::find_doc_page(db, page_id);
    if (!page)
        return not_found();
    auto library = library_of(db, page->library, user_id);
    // library_of can refuse with another status, such as 403 for a non-member. That would confirm
    // that the page exists, so each refusal becomes the 404 of an unknown id.
    if (std::holds_alternative<response>(library))
        return not_found();
    // The page is moved only now because library_of above still reads its library reference.
    return reachable_page{std::move(*page), std::move(std::get<doc_library>(library))};
}

std::vector<std::string> library_viewers(store::connection &db, const store::doc_library_ref &ref) {
    if (ref.topic_id)
        return store::topic_viewer_ids(db, *ref.topic_id);
    std::vector<std::string> owner;
    if (ref.vault_id) {
        auto stmt = db.prepare("SELECT owner_id FROM vaults WHERE id = ?1");
        stmt.bind(1, *ref.vault_id);
        // A vault without a row leaves the list empty, and then nobody is notified.
        if (stmt.step())
            owner.push_back(stmt.column_text(0));
    }
    return owner;
}

// Unset optional fields are written as null rather than left out, so the record has the same keys
// for each page.
object doc_node_json(const store::doc_page_row &page) {
    return object{
        {"id", page.id},
        {"parent_id", page.parent_id ? value(*page.parent_id) : value(nullptr)},
        {"title", page.title},
        {"icon_key", page.icon_key ? value(*page.icon_key) : value(nullptr)},
        {"position", page.position},
        {"revision", page.revision},
        {"last_edit_snippet", page.last_edit_snippet ? value(*page.last_edit_snippet) : value(nullptr)},
        {"is_published", page.is_published},
    };
}

object doc_page_json(const store::doc_page_row &page, const value &content) {
    // Built on the tree's record, so a field added there shows up in the loaded page too.
    auto record = doc_node_json(page);
    record["content_json"] = content;
    record["created_by"] = page.created_by;
    record["created_at"] = page.created_at;
    record["updated_at"] = page.updated_at;
    return record;
}

} // namespace zev::server::api
