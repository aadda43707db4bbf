// The input rules of the payment routes, case by case: what an amount, a purpose, a contact, a
// /pay-allow name and a workspace reference may be, and how amounts read in Russian.
#include "api/payment_rules.h"

#include <gtest/gtest.h>

namespace zev::server::api {
namespace {

// Boost.JSON keeps "5.0" and "1e300" as doubles and 18446744073709551615 as an unsigned 64-bit
// integer, so the table covers each kind of number the parser can hand over. A double passes when
// its fraction is zero, as 5.0 gives 5; strings, booleans, null and arrays are refused, not
// converted.
TEST(PaymentRules, AmountsAreWholeNumbersInRange) {
    struct amount_case {
        const char *json;
        std::optional<std::int64_t> whole;
    };
    for (const auto &c : std::vector<amount_case>{{"5", 5},
                                                  {"5.0", 5},
                                                  {"1", 1},
                                                  {"1000000", 1'000'000},
                                                  {"0", std::nullopt},
                                                  {"-5", std::nullopt},
                                                  {"1000001", std::nullopt},
                                                  {"5.5", std::nullopt},
                                                  {"12.345", std::nullopt},
                                                  {"1e300", std::nullopt},
                                                  {"18446744073709551615", std::nullopt},
                                                  {"\"5\"", std::nullopt},
                                                  {"true", std::nullopt},
                                                  {"null", std::nullopt},
                                                  {"[5]", std::nullopt}}) {
        SCOPED_TRACE(c.json);
        // Both bounds are inclusive: 1 and 1000000 pass while 0 and 1000001 do not. The table
        // therefore also fixes max_payment_rub, and changing that constant means changing these
        // rows.
        EXPECT_EQ(whole_number(boost::json::parse(c.json), 1, max_payment_rub), c.whole);
    }
}

TEST(PaymentRules, APurposeIsOneTrimmedLineOfUpTo140Characters) {
    EXPECT_EQ(valid_purpose("  за подписку "), "за подписку");
    // The letter takes two bytes in UTF-8, so 140 of them make 280 bytes. A limit counted in bytes
    // would refuse this text; the rule counts characters.
    std::string longest;
    for (int i = 0; i < 140; ++i)
        longest += "ж";
    EXPECT_EQ(valid_purpose(longest), longest);
    EXPECT_EQ(valid_purpose(longest + "ж"), std::nullopt);
    // Blank text trims to nothing and is refused like the empty string. A line break or a tab
    // between words is not trimmed away, and control characters such as 0x7F are refused too.
    for (const char *bad : {"", "   ", "две\nстроки", "tab\there", "\x7f"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(valid_purpose(bad), std::nullopt);
    }
    // Markup is only text here; the card and the bank page draw it as text.
    EXPECT_EQ(valid_purpose("<b>тест</b>"), "<b>тест</b>");
}

TEST(PaymentRules, ContactsAreOneWordEmailsOrPhoneNumbers) {
    // The domain needs no dot, as "a@b" shows; what counts is a single @ with something on both
    // sides and no whitespace anywhere.
    for (const char *email : {"buyer@example.test", "a@b", "x.y+z@mail.ru"})
        EXPECT_TRUE(is_contact_email(email)) << email;
    for (const char *email : {"@example.test", "buyer@", "a@b@c", "bu yer@example.test", "a\n@b", "ab"})
        EXPECT_FALSE(is_contact_email(email)) << email;
    for (const char *phone : {"+79001234567", "8 (900) 123-45-67", "12345"})
        EXPECT_TRUE(is_contact_phone(phone)) << phone;
    // Four digits are too few where five pass above, and sixteen are too many. A plus may stand
    // only in front, while spaces, brackets and hyphens are accepted as separators.
    for (const char *phone :
         {"1234", "+7900abc4567", "79+001234567", "", "1234567890123456", "javascript:alert(1)"})
        EXPECT_FALSE(is_contact_phone(phone)) << phone;
}

TEST(PaymentRules, PayAllowNamesKeepTheirCaseAndDropOneAt) {
    EXPECT_EQ(slash_username("@Buyer_1"), "Buyer_1");
    EXPECT_EQ(slash_username("buyer"), "buyer");
    EXPECT_EQ(slash_username(std::string(32, 'a')), std::string(32, 'a'));
    // A single @ is removed before the check, so "@" leaves an empty name and "@@x" leaves "@x",
    // both refused.
    for (const std::string &bad :
         {std::string(33, 'a'), std::string("@"), std::string("@@x"), std::string("имя"), std::string("a b"),
          std::string("a-b"), std::string("")})
        EXPECT_EQ(slash_username(bad), std::nullopt) << bad;
}

TEST(PaymentRules, AWorkspaceIsNamedByIdNameOrSlug) {
    // The last two names differ only by case, so any lookup that ignores case finds them both.
    const std::vector<named_workspace> workspaces{
        {"0b4f5c2e-1d2a-4c3b-8e9f-000000000001", "Магазин Ромашка"},
        {"0b4f5c2e-1d2a-4c3b-8e9f-000000000002", "Team"},
        {"0b4f5c2e-1d2a-4c3b-8e9f-000000000003", "team"},
    };
    using result = std::variant<std::string, workspace_ref_error>;
    // The id is matched without regard to case, and the answer is the stored id, not the text that
    // was typed.
    EXPECT_EQ(resolve_workspace_ref(workspaces, "0B4F5C2E-1D2A-4C3B-8E9F-000000000002"),
              result(workspaces[1].id));
    EXPECT_EQ(resolve_workspace_ref(workspaces, "  магазин РОМАШКА "), result(workspaces[0].id));
    // The slug form puts a hyphen where the name has a space.
    EXPECT_EQ(resolve_workspace_ref(workspaces, "магазин-ромашка"), result(workspaces[0].id));
    // With two matches the caller gets an error, not the first workspace found, even though "TEAM"
    // equals neither name exactly.
    EXPECT_EQ(resolve_workspace_ref(workspaces, "TEAM"), result(workspace_ref_error::ambiguous));
    // Only a whole name counts, so the first word of one finds nothing, and "%" is no wildcard.
    for (const char *missing : {"", "Магазин", "0b4f5c2e-1d2a-4c3b-8e9f-000000000009", "%", "' OR 1=1 --"})
        EXPECT_EQ(resolve_workspace_ref(workspaces, missing), result(workspace_ref_error::not_found))
            << missing;
}

TEST(PaymentRules, StoredAddressesAreAbsoluteHttpUrls) {
    for (const char *url : {"https://shop.example/", "http://127.0.0.1:8080/x?y=1", "HTTPS://EXAMPLE.COM"})
        EXPECT_TRUE(is_stored_url(url)) << url;
    for (const char *url : {"javascript:alert(1)", "https:///x", "ftp://x", "//x", "https://a b",
                            "data:text/html,x", "https://"})
        EXPECT_FALSE(is_stored_url(url)) << url;
    // The prefix is 10 characters, so this otherwise acceptable address is 2058 long and is
    // refused for its length alone.
    EXPECT_FALSE(is_stored_url("https://x/" + std::string(2048, 'a')));
}

TEST(PaymentRules, AmountsReadInRussianFormat) {
    // The argument is in kopecks: 50000 / 100 = 500, with no decimals for whole roubles.
    EXPECT_EQ(russian_amount(50000), "500");
    EXPECT_EQ(russian_amount(150000), "1500");
    // Thousands are grouped with a no-break space, so an amount cannot wrap in the middle. Four
    // digits stay together, as 1500 does above.
    EXPECT_EQ(russian_amount(1500000000), "15\u00A0000\u00A0000");
    EXPECT_EQ(russian_amount(12345), "123,45");
    // The trailing zero of 1500,50 is dropped, but the leading one in 0,05 below has to stay or 5
    // kopecks would read as 50.
    EXPECT_EQ(russian_amount(150050), "1500,5");
    EXPECT_EQ(russian_amount(5), "0,05");
}

} // namespace
} // namespace zev::server::api
