/*
 * Turns each workspace request into one HTTP call carrying the seeded user's bearer token, and
 * takes ids out of the JSON answers. call() hands back whatever status came, so tests can assert
 * on refusals. The create, add and list helpers go through checked() instead, which throws on
 * anything but 200, so a failed set-up step stops the test where it happened.
 */
#include "support/workspace_client.h"

#include <stdexcept>

namespace zev::server::testing {

reply workspace_client::call(http::verb method, const std::string &target, const boost::json::value &body) const {
    std::map<std::string, std::string> headers{{"Authorization", "Bearer " + user_.token}};
    std::string text;
    // A null body means no content and no Content-Type, which is how get() goes out; an empty
    // object would still be sent as "{}".
    if (!body.is_null()) {
        headers.emplace("Content-Type", "application/json");
        text = boost::json::serialize(body);
    }
    return service_->send(method, target, text, headers);
}

namespace {

boost::json::value checked(const reply &res, const std::string &what) {
    if (res.status != 200)
        throw std::runtime_error(what + " answered " + std::to_string(res.status) + ": " + res.body);
    return res.json();
}

} // namespace

std::string workspace_client::create_workspace(const std::string &name) const {
    const auto answer = checked(call(http::verb::post, "/api/workspaces", boost::json::object{{"name", name}}), "create workspace");
    return std::string(answer.at("workspace").at("id").as_string());
}

std::string workspace_client::create_topic(const std::string &workspace_id, const std::string &name,
                                           boost::json::object extra) const {
    // Set after the caller's keys, so the name argument wins over a "name" in extra.
    extra["name"] = name;
    const auto answer = checked(call(http::verb::post, "/api/workspaces/" + workspace_id + "/topics", extra), "create topic");
    return std::string(answer.at("topic").at("id").as_string());
}

void workspace_client::add_member(const std::string &workspace_id, const std::string &username,
                                  const std::string &role) const {
    checked(call(http::verb::post, "/api/workspaces/" + workspace_id + "/members",
                 boost::json::object{{"username", username}, {"role", role}}),
            "add member");
}

std::vector<std::string> workspace_client::topic_ids(const std::string &workspace_id) const {
    const auto answer = checked(get("/api/workspaces/" + workspace_id + "/topics"), "list topics");
    std::vector<std::string> ids;
    // The server's order is kept: fixtures take front() as the topic a new workspace starts with.
    for (const auto &topic : answer.at("topics").as_array())
        ids.emplace_back(topic.at("id").as_string());
    return ids;
}

} // namespace zev::server::testing
