// Who hears that a workspace changed: its members (the one who leaves or is removed included),
// nobody else. Each check ends on a ping, whose answer comes after any frame sent before it.
#include "support/service_fixture.h"
#include "support/workspace_client.h"
#include "support/ws_client.h"

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

class WorkspaceRelays : public service_test {
  protected:
    workspace_client owner{service, service.seed_user("owner")};
    workspace_client member{service, service.seed_user("mem")};
    workspace_client outsider{service, service.seed_user("outsider")};
    std::string workspace_id = owner.create_workspace();

    static std::unique_ptr<ws_client> connect(running_service &service, const workspace_client &who) {
        auto socket = std::make_unique<ws_client>(service.port());
        socket->login(who.id(), who.token());
        return socket;
    }

    // The types of the frames that arrive before the answer to a ping sent now.
    static std::vector<std::string> frames_before_pong(ws_client &socket) {
        socket.send_frame("sys.ping", {{"nonce", "end"}});
        std::vector<std::string> types;
        for (;;) {
            auto frame = socket.next();
            if (!frame || frame->type() == "sys.pong")
                return types;
            types.push_back(frame->type());
        }
    }
};

TEST_F(WorkspaceRelays, ChangesReachTheMembersOnly) {
    owner.add_member(workspace_id, "mem");
    auto owner_socket = connect(service, owner);
    auto member_socket = connect(service, member);
    auto outsider_socket = connect(service, outsider);

    const auto topic = owner.create_topic(workspace_id, "plans", {{"topic_visibility", "private"}});
    const auto relay = member_socket->expect("workspace.topicpin.relay");
    EXPECT_EQ(relay.payload(), (object{{"workspace_id", workspace_id}}));
    EXPECT_EQ(frames_before_pong(*owner_socket), std::vector<std::string>{"workspace.topicpin.relay"});
    EXPECT_TRUE(frames_before_pong(*outsider_socket).empty());

    // One's own notification mode tells nobody.
    ASSERT_EQ(member.call(verb::patch, "/api/workspaces/" + workspace_id + "/topics/" + owner.topic_ids(workspace_id).front(),
                          object{{"notify_mode", "none"}})
                  .status,
              200u);
    ASSERT_EQ(owner.call(verb::put, "/api/workspaces/" + workspace_id + "/pinned-topics", object{{"topic_id", topic}}).status, 200u);
    EXPECT_EQ(frames_before_pong(*member_socket), std::vector<std::string>{"workspace.topicpin.relay"});
    EXPECT_EQ(frames_before_pong(*owner_socket), std::vector<std::string>{"workspace.topicpin.relay"});

    // Refused calls tell nobody.
    EXPECT_EQ(outsider.call(verb::post, "/api/workspaces/" + workspace_id + "/topics", object{{"name", "x"}}).status, 403u);
    EXPECT_EQ(member.call(verb::post, "/api/workspaces/" + workspace_id + "/topics", object{{"name", "x"}}).status, 403u);
    EXPECT_TRUE(frames_before_pong(*owner_socket).empty());

    // The removed member hears it too, then nothing more of this workspace.
    ASSERT_EQ(owner.call(verb::delete_, "/api/workspaces/" + workspace_id + "/members/" + member.id()).status, 204u);
    EXPECT_EQ(frames_before_pong(*member_socket), std::vector<std::string>{"workspace.topicpin.relay"});
    (void)owner.create_topic(workspace_id, "after");
    EXPECT_TRUE(frames_before_pong(*member_socket).empty());
    EXPECT_TRUE(frames_before_pong(*outsider_socket).empty());
}

} // namespace
} // namespace zev::server::testing
