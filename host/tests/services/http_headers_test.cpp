/*
 * Puts header names and values, as a page might ask for them, to header_refusal and compares the
 * verdict with a table. An empty optional means the header may go out; a value means it is
 * refused. Each row runs as a test of its own, and a value with a NUL inside is tested apart from
 * the table.
 */
#include "framework/services/http_headers.h"

#include <gtest/gtest.h>

using namespace zev::framework::services;

namespace {

// The strings are UTF-8 and end at their first NUL, which is why a NUL inside a value cannot be a
// row.
struct HeaderCase {
    const char *name;
    const char *value;
    bool allowed;
};

class PageHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PageHeaders, OnlyEndToEndHeadersWithCleanValuesGoOut) {
    const auto &[name, value, allowed] = GetParam();
    const auto refusal = header_refusal(QString::fromUtf8(name), QString::fromUtf8(value));
    EXPECT_EQ(!refusal.has_value(), allowed) << name << ": " << value;
}

// Some rows mark where a rule stops. A tab is allowed though other control characters are not, and
// a non-ASCII value passes while a non-ASCII name does not. Host appears in three spellings
// because names are matched without regard to case. In "a\x01z" the z also ends the hex escape, as
// it is no hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, PageHeaders,
    ::testing::Values(HeaderCase{"Content-Type", "application/octet-stream", true},
                      HeaderCase{"x-amz-meta-name", "отчёт.pdf", true},
                      HeaderCase{"Cache-Control", "no-store", true},
                      HeaderCase{"Authorization", "Bearer abc", true}, HeaderCase{"X-Tab", "a\tb", true},
                      // the target and the framing belong to the host
                      HeaderCase{"Host", "127.0.0.1:9222", false}, HeaderCase{"host", "evil.example", false},
                      HeaderCase{"HOST", "x", false}, HeaderCase{"Connection", "keep-alive", false},
                      HeaderCase{"Keep-Alive", "timeout=5", false},
                      HeaderCase{"Proxy-Connection", "close", false},
                      HeaderCase{"Transfer-Encoding", "chunked", false}, HeaderCase{"TE", "trailers", false},
                      HeaderCase{"Trailer", "X-Sum", false}, HeaderCase{"Upgrade", "websocket", false},
                      HeaderCase{"Proxy-Authorization", "Basic eA==", false},
                      HeaderCase{"Content-Length", "0", false}, HeaderCase{"Expect", "100-continue", false},
                      // a header that could end early and start another
                      HeaderCase{"X-Ok", "a\r\nHost: evil.example", false}, HeaderCase{"X-Ok", "a\nb", false},
                      HeaderCase{"X-Ok", "a\x01z", false}, HeaderCase{"X-Ok", "a\x7f", false},
                      // names must be tokens
                      HeaderCase{"Bad Name", "x", false}, HeaderCase{"Bad:Name", "x", false},
                      HeaderCase{"", "x", false}, HeaderCase{"X-Ünicode", "x", false}));

TEST(PageHeaders, ANulInsideAValueIsRefused) {
    // The explicit length of 3 keeps the NUL and the b after it; without it the string would end
    // at "a".
    EXPECT_TRUE(header_refusal(QStringLiteral("X-Ok"), QString::fromLatin1("a\0b", 3)).has_value());
}

} // namespace
