#pragma once

#include "framework/service.h"

#include <memory>
#include <vector>

namespace zev::framework::services {

// The eight service plugins, registered in this order by the host.
[[nodiscard]] std::unique_ptr<Service> create_opener_service();
[[nodiscard]] std::unique_ptr<Service> create_dialog_service();
[[nodiscard]] std::unique_ptr<Service> create_fs_service();
[[nodiscard]] std::unique_ptr<Service> create_http_service();
[[nodiscard]] std::unique_ptr<Service> create_notification_service();
[[nodiscard]] std::unique_ptr<Service> create_os_service();
[[nodiscard]] std::unique_ptr<Service> create_updater_service();
[[nodiscard]] std::unique_ptr<Service> create_process_service();

// The framework's own services that the permission list names: "window", "image" and
// "resources", and "app", "event", "webview", "menu", "tray" and "path", whose commands this
// host does not carry out and answers as not supported.
[[nodiscard]] std::vector<std::unique_ptr<Service>> create_core_services();

} // namespace zev::framework::services
