/*
 * Walks a JSON value depth-first and stops at the first object or array that lies below the
 * allowed level.
 */
#include "framework/bridge/argument_depth.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zev::framework {

bool nested_deeper_than(const QJsonValue &value, int levels) {
    if (!value.isObject() && !value.isArray()) {
        return false;
    }
    // With levels 1, {"a":[1]} is too deep: the object uses up the one level and the array inside
    // is reached with 0. An empty array there counts just the same.
    if (levels < 1) {
        return true;
    }
    // The recursion stops at `levels`, so its depth is bounded whatever the input.
    if (value.isArray()) {
        const auto array = value.toArray();
        for (const auto &item : array) {
            if (nested_deeper_than(item, levels - 1)) {
                return true;
            }
        }
        return false;
    }
    const auto object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (nested_deeper_than(it.value(), levels - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace zev::framework
