#include "http/config.h"

// The build passes the version of the source it compiled (see server/CMakeLists.txt).
#ifndef ZEV_SERVICE_VERSION
#define ZEV_SERVICE_VERSION "1"
#endif

namespace zev::server {

const char *const service_version = ZEV_SERVICE_VERSION;

} // namespace zev::server
