#include "framework/app.h"

namespace zev::framework {

App::~App() = default;

} // namespace zev::framework
