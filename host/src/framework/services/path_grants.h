#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>

namespace zev::framework::services {

// The paths the user chose in a dialog this session. The file service writes only to such a
// path (once, within ten minutes of the choice) and reads only such paths, so a script in the
// page cannot reach the rest of the home folder on its own.
class PathGrants {
  public:
    static constexpr std::chrono::minutes kWriteWindow{10};

    void grant(const QString &resolved_path, const QDateTime &now = QDateTime::currentDateTimeUtc());

    // True once per grant, within the write window.
    bool take_write(const QString &resolved_path, const QDateTime &now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] bool may_read(const QString &resolved_path) const;

  private:
    QHash<QString, QDateTime> writable_until_;
    QSet<QString> readable_;
};

} // namespace zev::framework::services
