/*
 * Builds an element tree from XML text with a streaming reader and offers simple lookups by name
 * on it. The tree is assembled in a local variable and stored only after the whole text has
 * parsed.
 */
#include "platform/xml_document.h"

#include <QXmlStreamReader>

namespace zev::platform {

// Returns the first match; a missing attribute gives a null string, which compares equal to an
// empty one.
QString XmlElement::attribute(const QString &wanted) const {
    for (const auto &[key, value] : attributes) {
        if (key == wanted) {
            return value;
        }
    }
    return {};
}

// Searches direct children only and returns the first match. The pointer is valid as long as the
// children vector isn't changed.
const XmlElement *XmlElement::child(const QString &wanted) const {
    for (const auto &element : children) {
        if (element.name == wanted) {
            return &element;
        }
    }
    return nullptr;
}

std::optional<QString> XmlDocument::load_xml(const QString &text) {
    QXmlStreamReader reader(text);
    std::optional<XmlElement> root;
    // Path from the root to the element being read; the last entry receives text and children.
    std::vector<XmlElement *> open;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlElement element{
                .name = reader.name().toString(), .attributes = {}, .text = {}, .children = {}};
            for (const auto &attribute : reader.attributes()) {
                element.attributes.append(
                    {attribute.qualifiedName().toString(), attribute.value().toString()});
            }
            if (open.empty()) {
                root = std::move(element);
                open.push_back(&*root);
            } else {
                auto &siblings = open.back()->children;
                siblings.push_back(std::move(element));
                // Growing this vector may move earlier siblings, but those are already closed and
                // no longer in the path, so the stored pointers stay valid.
                open.push_back(&siblings.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                // Appends because text can come in pieces: <a>x<b/>y</a> gives a the text "xy".
                open.back()->text += reader.text();
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        return QStringLiteral("%1 (line %2, column %3)")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    }
    if (!root) {
        return QStringLiteral("the document has no root element");
    }
    // Reached only on success, so a failed load leaves an earlier document in place.
    root_ = std::move(root);
    return std::nullopt;
}

} // namespace zev::platform
