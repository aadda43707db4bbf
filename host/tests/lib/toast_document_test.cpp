/*
 * Tests how a title and a body become a toast's XML. Both texts are escaped and placed in a fixed
 * one-line template, and the platform's XML loader then reads the result back. The round trip
 * shows that escaping and loading undo each other, while characters XML cannot hold are left in by
 * the escaping and refused by the loader.
 */
#include "lib/toast_document.h"
#include "platform/xml_document.h"

#include <gtest/gtest.h>

namespace zev::lib {
namespace {

TEST(XmlEscape, ReplacesTheFiveCharactersAmpersandFirst) {
    const struct {
        const char *input;
        const char *escaped;
    } cases[] = {
        {"a&b <c>", "a&amp;b &lt;c&gt;"},
        // An entity already in the text is text: its ampersand is escaped once more.
        {"&amp;", "&amp;amp;"},
        {R"(say "hi" it's)", "say &quot;hi&quot; it&apos;s"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
        {"plain текст", "plain текст"},
    };
    for (const auto &c : cases) {
        // Order matters: if "<" were replaced before "&", the new "&lt;" would have its own
        // ampersand escaped and end up as "&amp;lt;".
        EXPECT_EQ(xml_escape(QString::fromUtf8(c.input)), QString::fromUtf8(c.escaped)) << c.input;
    }
}

TEST(XmlEscape, LeavesLineBreaksTabsAndControlCharactersAlone) {
    const auto text = QStringLiteral("a\nb\tc\rd") + QChar(0x01);
    // The escaper does not judge characters. The 0x01 passes through here, and the loader test at
    // the end shows where it is stopped.
    EXPECT_EQ(xml_escape(text), text);
}

TEST(ToastDocument, IsTheExactOneLineTemplate) {
    // Adjacent literals are joined by the compiler, so the expected text contains no line breaks.
    EXPECT_EQ(build_toast_document(QStringLiteral("A&B <c>"), QStringLiteral(R"(он сказал "да", it's)")),
              QStringLiteral(R"(<toast launch="quen-focus"><visual><binding template="ToastGeneric">)"
                             R"(<text id="1">A&amp;B &lt;c&gt;</text>)"
                             R"(<text id="2">он сказал &quot;да&quot;, it&apos;s</text>)"
                             R"(</binding></visual></toast>)"));
}

// The document must read back to exactly what the user typed; that is what the toast shows.
TEST(ToastDocument, LoadsBackToTheTypedTexts) {
    const struct {
        QString title;
        QString body;
    } cases[] = {
        {QStringLiteral("a&b <word>"), QStringLiteral("x")},
        {QStringLiteral("&amp; stays"), QStringLiteral(R"("quoted" and 'apostrophes')")},
        {QStringLiteral("empty body"), QString()},
        {QStringLiteral("line\nbreak\tand tab"), QStringLiteral("ok")},
    };
    for (const auto &c : cases) {
        platform::XmlDocument document;
        // nullopt means the load succeeded. The root is dereferenced next, so a failed load must
        // end the test here.
        ASSERT_EQ(document.load_xml(build_toast_document(c.title, c.body)), std::nullopt)
            << c.title.toStdString();
        const auto *binding =
            document.root()->child(QStringLiteral("visual"))->child(QStringLiteral("binding"));
        ASSERT_NE(binding, nullptr);
        // An empty body must still produce its own text element, so the "empty body" row also
        // expects two children.
        ASSERT_EQ(binding->children.size(), 2u);
        // Title and body are told apart by position alone: title first, body second.
        EXPECT_EQ(binding->children[0].text, c.title);
        EXPECT_EQ(binding->children[1].text, c.body);
    }
}

TEST(ToastDocument, ControlCharacterIsRefusedByTheLoader) {
    // Below 0x20, XML 1.0 allows only tab, line feed and carriage return, and these four are none
    // of them.
    for (const auto bad : {0x01, 0x08, 0x0b, 0x1f}) {
        platform::XmlDocument document;
        const auto error =
            document.load_xml(build_toast_document(QStringLiteral("a") + QChar(bad), QString()));
        ASSERT_TRUE(error.has_value()) << bad;
        EXPECT_FALSE(error->isEmpty());
        // A failed load must leave no partial tree behind.
        EXPECT_EQ(document.root(), nullptr);
    }
}

} // namespace
} // namespace zev::lib
