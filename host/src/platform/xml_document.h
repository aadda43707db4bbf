#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

namespace zev::platform {

struct XmlElement {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text; // the element's own character data, in document order
    std::vector<XmlElement> children;

    [[nodiscard]] QString attribute(const QString &name) const;
    [[nodiscard]] const XmlElement *child(const QString &name) const;
};

// The toast runtime's document: loads one XML text and keeps its element tree. It refuses what XML
// refuses (characters outside the XML character range, unbalanced tags, a second root) with the
// parser's message, so a toast built from bad text fails before anything is shown.
class XmlDocument {
  public:
    // Empty on success; otherwise the loader's message.
    [[nodiscard]] std::optional<QString> load_xml(const QString &text);

    // Null until a document loaded.
    [[nodiscard]] const XmlElement *root() const { return root_ ? &*root_ : nullptr; }

  private:
    std::optional<XmlElement> root_;
};

} // namespace zev::platform
