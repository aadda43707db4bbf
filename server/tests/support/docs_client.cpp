/*
 * Calls the documentation API as one user on one library, which is named either by a vault id or
 * by a workspace and topic pair. A non-empty vault id decides which form root() and root_query()
 * produce. Methods that return a reply leave its status for the test to check, while those that
 * return an id or parsed JSON throw on anything but 200. The client keeps a pointer to its user,
 * who must outlive it and its copies.
 */
#include "support/docs_client.h"

#include <stdexcept>

namespace zev::server::testing {

using boost::json::array;
using boost::json::object;

// Leaves vault_id_ empty, which is what marks a topic library.
docs_client::docs_client(const workspace_client &user, std::string workspace_id, std::string topic_id)
    : user_(&user), workspace_id_(std::move(workspace_id)), topic_id_(std::move(topic_id)) {}

// The id must not be empty, or root() would describe a topic library with empty ids.
docs_client::docs_client(const workspace_client &user, std::string vault_id)
    : user_(&user), vault_id_(std::move(vault_id)) {}

std::string docs_client::create_vault(const workspace_client &user, const std::string &name) {
    const auto res =
        user.call(http::verb::post, "/api/vaults", object{{"name", name}, {"vault_type", "documentation"}});
    if (res.status != 200)
        throw std::runtime_error("create vault answered " + std::to_string(res.status) + ": " + res.body);
    return std::string(res.json().at("id").as_string());
}

// Only the user pointer changes in the copy, so the library ids stay the same. The other user must
// outlive the returned client.
docs_client docs_client::as(const workspace_client &other) const {
    auto copy = *this;
    copy.user_ = &other;
    return copy;
}

object docs_client::root() const {
    if (!vault_id_.empty())
        return object{{"kind", "vault"}, {"vaultId", vault_id_}};
    return object{{"kind", "workspace"}, {"workspaceId", workspace_id_}, {"topicId", topic_id_}};
}

std::string docs_client::root_query() const {
    if (!vault_id_.empty())
        return "vaultId=" + vault_id_;
    return "workspaceId=" + workspace_id_ + "&topicId=" + topic_id_;
}

// A root already present in the fields is kept, so a test can aim at another library or send a
// malformed root.
reply docs_client::create(const object &fields) const {
    object body = fields;
    if (!body.contains("root"))
        body["root"] = root();
    return user_->call(http::verb::post, "/api/docs/pages", body);
}

// Sends only the fields that were given, so an empty title means no title field at all. To send an
// empty title, use create().
std::string docs_client::create_page(const std::string &title, const std::optional<std::string> &parent,
                                     std::optional<double> position) const {
    object fields;
    if (!title.empty())
        fields["title"] = title;
    if (parent)
        fields["parentId"] = *parent;
    // Tests presence, not value: a position of 0 is still sent.
    if (position)
        fields["position"] = *position;
    const auto res = create(fields);
    if (res.status != 200)
        throw std::runtime_error("create page answered " + std::to_string(res.status) + ": " + res.body);
    return std::string(res.json().at("page").at("id").as_string());
}

// Goes through the service's send() with its own headers, because If-Match has to be added to the
// token and content type. An empty if_match leaves that header out, which lets a test save without
// naming a revision.
reply docs_client::save(const std::string &page_id, const std::string &if_match, const object &body) const {
    std::map<std::string, std::string> headers{{"Authorization", "Bearer " + user_->token()},
                                               {"Content-Type", "application/json"}};
    if (!if_match.empty())
        headers.emplace("If-Match", if_match);
    return user_->service().send(http::verb::patch, "/api/docs/pages/" + page_id,
                                 boost::json::serialize(body), headers);
}

// The revision becomes plain digits: 3 is sent as If-Match: 3, without quotes.
reply docs_client::save_text(const std::string &page_id, std::int64_t revision, const std::string &title,
                             const std::string &text) const {
    return save(page_id, std::to_string(revision),
                object{{"title", title}, {"content_json", paragraphs({text})}});
}

// The parent is a JSON value rather than a string so that null can be passed too.
reply docs_client::move(const std::string &page_id, const boost::json::value &new_parent,
                        double position) const {
    return user_->call(http::verb::post, "/api/docs/pages/" + page_id + "/move",
                       object{{"newParentId", new_parent}, {"newPosition", position}});
}

// Turns the answer's array into an object keyed by page id, so a test can look a node up directly.
// If an id came twice, the later node would replace the earlier one.
object docs_client::tree() const {
    const auto res = user_->get("/api/docs/tree?" + root_query());
    if (res.status != 200)
        throw std::runtime_error("tree answered " + std::to_string(res.status) + ": " + res.body);
    const auto answer = res.json();
    object nodes;
    for (const auto &node : answer.at("tree").as_array())
        nodes[node.at("id").as_string()] = node;
    return nodes;
}

// Returns the whole answer, not just its "page" member.
object docs_client::page(const std::string &page_id) const {
    const auto res = user_->get("/api/docs/pages/" + page_id);
    if (res.status != 200)
        throw std::runtime_error("page answered " + std::to_string(res.status) + ": " + res.body);
    return res.json().as_object();
}

// Each text becomes one paragraph block holding a single unstyled run, and an empty list gives an
// empty document.
array paragraphs(std::initializer_list<std::string> texts) {
    array blocks;
    for (const auto &text : texts) {
        blocks.push_back(
            object{{"type", "paragraph"},
                   {"props", object{{"textColor", "default"}}},
                   {"content", array{object{{"type", "text"}, {"text", text}, {"styles", object{}}}}},
                   {"children", array{}}});
    }
    return blocks;
}

} // namespace zev::server::testing
