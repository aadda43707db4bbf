#pragma once

#include <filesystem>

namespace zev::server::store {

// Makes the data directory ready for keys and the database. A missing directory is created
// private (0700). An existing one is used as it is only when it belongs to this user and no
// one else may write to it; otherwise (a shared folder such as /tmp, or another user's)
// startup_error explains why. An existing directory's permissions are never changed: they
// belong to whoever made it.
void prepare_data_dir(const std::filesystem::path &dir);

} // namespace zev::server::store
