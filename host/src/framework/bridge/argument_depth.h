#pragma once

#include <QJsonValue>

namespace zev::framework {

// How deeply a call's arguments may nest: the argument object is level 1. The web channel drops a
// message nested about a thousand levels deep without a word, which would leave the page's promise
// pending for ever; the bridge script refuses such arguments before sending, and the host refuses
// anything past this level too. No command of this host takes more than a few levels.
inline constexpr int kMaxArgumentDepth = 64;

// Whether objects and arrays in `value` nest deeper than `levels` (a scalar has depth 0).
[[nodiscard]] bool nested_deeper_than(const QJsonValue &value, int levels);

} // namespace zev::framework
