/*
 * Checks the two readers that take a typed argument out of a JSON object. Each returns the value,
 * or nullopt when the key is absent or holds another type, and nothing is converted, so the string
 * "5" is not a count.
 */
#include "lib/command_args.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace zev::lib {
namespace {

// Malformed text would come out as an empty object, so each row must be valid JSON for its key to
// be seen at all.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(ReadU32, AcceptsOnlyIntegersInTheUnsigned32BitRange) {
    const struct {
        const char *args;
        std::optional<quint32> expected;
    } cases[] = {
        {R"({"count": 0})", 0u},
        {R"({"count": 1})", 1u},
        {R"({"count": 120})", 120u},
        {R"({"count": 4294967295})", 4294967295u},
        {R"({"count": 7, "extra": "ignored"})", 7u},
        {R"({"count": -1})", std::nullopt},
        {R"({"count": 2.5})", std::nullopt},
        {R"({"count": 4294967296})", std::nullopt},
        {R"({"count": 1e300})", std::nullopt},
        {R"({"count": "5"})", std::nullopt},
        {R"({"count": null})", std::nullopt},
        {R"({"count": true})", std::nullopt},
        {R"({"count": [1]})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"Count": 3})", std::nullopt},
    };
    for (const auto &c : cases) {
        // The limit is 4294967295, and one more is refused, not wrapped to 0. Key names are
        // case-sensitive, so "Count" does not supply "count".
        EXPECT_EQ(read_u32(parse(c.args), u"count"), c.expected) << c.args;
    }
}

TEST(ReadString, AcceptsOnlyStrings) {
    // An empty string is a present value and must stay distinct from nullopt.
    EXPECT_EQ(read_string(parse(R"({"t": ""})"), u"t"), QString());
    EXPECT_EQ(read_string(parse(R"({"t": "x"})"), u"t"), QStringLiteral("x"));
    for (const auto *args : {R"({"t": 1})", R"({"t": null})", R"({"t": {}})", R"({})"}) {
        EXPECT_EQ(read_string(parse(args), u"t"), std::nullopt) << args;
    }
}

} // namespace
} // namespace zev::lib
