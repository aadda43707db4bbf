/*
 * Pins down how XmlDocument turns text into an element tree and which texts it refuses. load_xml()
 * reports success as an empty optional and failure as a message, and the tree is then read from
 * root().
 */
#include "platform/xml_document.h"

#include <gtest/gtest.h>

namespace zev::platform {
namespace {

TEST(XmlDocument, KeepsTheElementTreeWithAttributesAndText) {
    XmlDocument document;
    ASSERT_EQ(document.load_xml(QStringLiteral(R"(<a x="1"><b>one &amp; two</b><b y='2'/></a>)")),
              std::nullopt);
    const auto *root = document.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, QStringLiteral("a"));
    EXPECT_EQ(root->attribute(QStringLiteral("x")), QStringLiteral("1"));
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0].text, QStringLiteral("one & two"));
    EXPECT_EQ(root->children[1].attribute(QStringLiteral("y")), QStringLiteral("2"));
    // A child that isn't there is a null pointer, so callers have to check before using it.
    EXPECT_EQ(root->child(QStringLiteral("missing")), nullptr);
}

TEST(XmlDocument, RefusesWhatXmlRefuses) {
    // Each entry breaks a rule of its own, such as a control character, a mismatched tag, a bare
    // ampersand, a second root or a missing element.
    const QString bad[] = {
        QStringLiteral("<a>") + QChar(0x01) + QStringLiteral("</a>"),
        QStringLiteral("<a>") + QChar(0x1b) + QStringLiteral("</a>"),
        // A NUL would end the text early wherever it goes next (the desktop's bus among them).
        QStringLiteral("<a>x") + QChar(0x00) + QStringLiteral("y</a>"),
        QStringLiteral("<a><b></a>"),
        QStringLiteral("<a>&</a>"),
        QStringLiteral("<a/><b/>"),
        QStringLiteral("<a>x < y</a>"),
        QString(),
        QStringLiteral("just text"),
    };
    for (const auto &text : bad) {
        XmlDocument document;
        const auto error = document.load_xml(text);
        EXPECT_TRUE(error.has_value() && !error->isEmpty()) << text.toStdString();
        // A refused text must leave no partial tree behind.
        EXPECT_EQ(document.root(), nullptr) << text.toStdString();
    }
}

TEST(XmlDocument, AcceptsTabsAndLineBreaksInText) {
    XmlDocument document;
    ASSERT_EQ(document.load_xml(QStringLiteral("<a>1\t2\n3\r\n4</a>")), std::nullopt);
    // The comparison ends at the 3, so the test doesn't fix how "\r\n" is stored; XML parsers
    // normalise it to "\n".
    EXPECT_TRUE(document.root()->text.startsWith(QStringLiteral("1\t2\n3")));
}

} // namespace
} // namespace zev::platform
