#pragma once

#include <QString>
#include <QUrl>

namespace zev::framework {

// Where a bridge call came from: the window's label and the URL of the page that sent it.
struct CallOrigin {
    QString window_label;
    QUrl url;
};

} // namespace zev::framework
