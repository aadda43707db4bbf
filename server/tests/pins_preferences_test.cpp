// Personal pins, pinned-message contexts and the server-kept preferences over the real routes.
#include "support/service_fixture.h"
#include "support/workspace_client.h"

namespace zev::server::testing {
namespace {

using boost::json::object;
using http::verb;

// Two users with a workspace each, so that a test can offer one of them an id that is real but
// belongs to the other. Members are initialised in the order they are declared, so the clients
// must stay above the workspaces they create.
class PinsAndPreferences : public service_test {
  protected:
    workspace_client ann{service, service.seed_user("ann")};
    workspace_client bob{service, service.seed_user("bob")};
    std::string anns = ann.create_workspace("Ann's");
    std::string bobs = bob.create_workspace("Bob's");
};

TEST_F(PinsAndPreferences, PersonalPinsNameOnlyTheCallersOwnThings) {
    const auto first = ann.call(verb::put, "/api/pins", object{{"entity_type", "workspace"}, {"entity_id", anns}});
    ASSERT_EQ(first.status, 200u) << first.body;
    const auto pin = first.json().at("pin");
    EXPECT_EQ(pin.at("entity_type").as_string(), "workspace");
    EXPECT_EQ(pin.at("entity_id").as_string(), anns);
    // A repeat keeps the first time.
    EXPECT_EQ(ann.call(verb::put, "/api/pins", object{{"entity_type", "workspace"}, {"entity_id", anns}}).json().at("pin"), pin);

    // A well-formed id that the caller cannot reach gives 404, and Bob's real workspace is
    // answered just like a vault that does not exist. An unknown or missing type, or an id that is
    // empty, too long or not a string, gives 400.
    const struct {
        object body;
        unsigned status;
    } refusals[] = {
        {{{"entity_type", "workspace"}, {"entity_id", bobs}}, 404},
        {{{"entity_type", "vault"}, {"entity_id", "nope"}}, 404},
        {{{"entity_type", "user"}, {"entity_id", anns}}, 400},
        {{{"entity_type", "workspace"}, {"entity_id", ""}}, 400},
        {{{"entity_type", "workspace"}, {"entity_id", 5}}, 400},
        {{{"entity_type", "workspace"}, {"entity_id", std::string(5000, 'a')}}, 400},
        {{{"entity_id", anns}}, 400},
    };
    for (const auto &refusal : refusals)
        EXPECT_EQ(ann.call(verb::put, "/api/pins", refusal.body).status, refusal.status) << boost::json::serialize(refusal.body);
    // The list still holds just the first pin, so neither the repeat nor the refusals added one.
    // Bob's empty list shows that pins belong to a user.
    const auto pins = ann.get("/api/pins").json().at("pins").as_array();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0], pin);
    EXPECT_TRUE(bob.get("/api/pins").json().at("pins").as_array().empty());

    // A pin is removed by the same type and id that made it; no separate pin id is needed.
    ASSERT_EQ(ann.call(verb::delete_, "/api/pins", object{{"entity_type", "workspace"}, {"entity_id", anns}}).status, 200u);
    EXPECT_TRUE(ann.get("/api/pins").json().at("pins").as_array().empty());
}

TEST_F(PinsAndPreferences, PinnedMessageContextsMustNameAConversationOfTheCaller) {
    const auto &[low, high] = std::minmax(ann.id(), bob.id());
    // The smaller id comes first, so both people arrive at the same name for their conversation.
    // For ids "a" and "b" it is "dm:a:b" whoever asks.
    const auto own_dm = "dm:" + low + ":" + high;
    const auto general = ann.topic_ids(anns).front();
    const auto list = [&](const std::string &type, const std::string &id) {
        return ann.get("/api/pinned-messages?context_type=" + type + "&context_id=" + id);
    };
    EXPECT_EQ(list("dm", own_dm).status, 200u);
    EXPECT_EQ(list("workspace_topic", "wt:" + anns + ":" + general).status, 200u);
    // A conversation without pins is an empty list with status 200; 404 is kept for contexts that
    // the caller may not see.
    EXPECT_TRUE(list("dm", own_dm).json().at("pins").as_array().empty());

    const auto carol = service.seed_user("carol");
    const auto &[c_low, c_high] = std::minmax(bob.id(), carol.id);
    // Here 400 means that the text is not a valid context: ids in the wrong order, a part too many
    // or too few, or a prefix that does not fit the type. 404 means that it reads well but names
    // nothing of the caller's, such as a topic paired with the wrong workspace.
    const struct {
        std::string type, id;
        unsigned status;
    } refusals[] = {
        {"dm", "dm:" + c_low + ":" + c_high, 404},                           // a pair without the caller
        {"dm", "dm:" + high + ":" + low, 400},                               // the larger id first
        {"dm", "dm:" + low + ":" + high + ":x", 400},
        {"workspace_topic", "wt:" + bobs + ":" + bob.topic_ids(bobs).front(), 404}, // a workspace of others
        {"workspace_topic", "wt:" + anns + ":" + bob.topic_ids(bobs).front(), 404}, // another workspace's topic
        {"workspace_topic", "wt:" + anns, 400},
        {"vault", "vault:whatever", 404},
        {"dm", "wt:" + anns + ":" + general, 400},
        {"group", own_dm, 400},
        {"", "", 400},
    };
    for (const auto &refusal : refusals)
        EXPECT_EQ(list(refusal.type, refusal.id).status, refusal.status) << refusal.type << " " << refusal.id;

    // A message the context does not hold cannot be pinned.
    EXPECT_EQ(ann.call(verb::put, "/api/pinned-messages",
                       object{{"context_type", "dm"}, {"context_id", own_dm}, {"message_id", "0f8fad5b-d9cb-469f-a165-70867728950e"}})
                  .status,
              404u);
    // A message id of the wrong type is a malformed request, unlike the well-formed but absent id
    // above.
    EXPECT_EQ(ann.call(verb::put, "/api/pinned-messages", object{{"context_type", "dm"}, {"context_id", own_dm}, {"message_id", 7}}).status, 400u);
}

TEST_F(PinsAndPreferences, PreferencesStartAtTheDefaultsAndKeepOnlyOwnWorkspaces) {
    const auto defaults = ann.get("/api/preferences").json().at("preferences");
    // Comparing the whole object also catches a preference that was added or lost. The extra
    // parentheses are needed because braces do not shield commas from the macro.
    EXPECT_EQ(defaults, (object{{"hot_workspace_id", nullptr}, {"dm_preview_blur", false}, {"pelmar_ui_v2", true}}));

    const auto saved = ann.call(verb::patch, "/api/preferences", object{{"hot_workspace_id", anns}});
    ASSERT_EQ(saved.status, 200u) << saved.body;
    EXPECT_EQ(saved.json().at("preferences").at("hot_workspace_id").as_string(), anns);
    // A patch changes only the keys it names, and the answer still carries the others.
    EXPECT_EQ(saved.json().at("preferences").at("dm_preview_blur").as_bool(), false);

    // Types are strict, so neither "true" nor 1 passes for a boolean. A workspace of someone else
    // is a bad value here and gives 400, where pinning it gives 404.
    const object refusals[] = {
        {{"hot_workspace_id", bobs}},
        {{"hot_workspace_id", "../" + anns}},
        {{"hot_workspace_id", 12}},
        {{"hot_workspace_id", object{{"id", anns}}}},
        {{"dm_preview_blur", "true"}},
        {{"pelmar_ui_v2", 1}},
    };
    for (const auto &body : refusals)
        EXPECT_EQ(ann.call(verb::patch, "/api/preferences", body).status, 400u) << boost::json::serialize(body);
    // After all the refusals the earlier choice still stands, and Bob's own preference was never
    // touched.
    EXPECT_EQ(ann.get("/api/preferences").json().at("preferences").at("hot_workspace_id").as_string(), anns);
    EXPECT_TRUE(bob.get("/api/preferences").json().at("preferences").at("hot_workspace_id").is_null());

    // An explicit null clears the workspace, while a key left out is kept: pelmar_ui_v2 is not
    // sent and stays true.
    const auto cleared = ann.call(verb::patch, "/api/preferences", object{{"hot_workspace_id", nullptr}, {"dm_preview_blur", true}});
    ASSERT_EQ(cleared.status, 200u);
    EXPECT_EQ(cleared.json().at("preferences"), (object{{"hot_workspace_id", nullptr}, {"dm_preview_blur", true}, {"pelmar_ui_v2", true}}));
    // A fresh read has to match the answer to the patch, which shows that the change was stored
    // and not merely echoed.
    EXPECT_EQ(ann.get("/api/preferences").json().at("preferences"), cleared.json().at("preferences"));
}

} // namespace
} // namespace zev::server::testing
