/*
 * Supplies the defaults a service inherits: no startup script and an empty `attach` step.
 */
#include "framework/service.h"

namespace zev::framework {

Service::Service(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

Service::~Service() = default;

QString Service::startup_script() const {
    return {};
}

void Service::attach(App &) {}

} // namespace zev::framework
