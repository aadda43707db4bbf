// Boost.JSON and Boost.URL are used header-only: Debian ships their headers without the
// compiled libraries, so their sources are compiled once here.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
