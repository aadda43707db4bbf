#pragma once

#include <QJsonValue>
#include <QString>

namespace zev::framework {

struct CommandResult {
    QJsonValue value;
    QString error; // empty on success; the page's promise rejects with this text
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

} // namespace zev::framework
