#!/usr/bin/python3
"""A stand-in desktop on a private D-Bus session bus, for tests of the real host.

It owns two names that a desktop session normally provides:
- org.kde.StatusNotifierWatcher, so Qt's tray registers a StatusNotifierItem whose tooltip and
  com.canonical.dbusmenu menu the test can read and click;
- org.freedesktop.Notifications, a notification daemon that records every Notify call and can
  "click" a notification (ActionInvoked) or close it (NotificationClosed).
Like a dock, it also records the launcher-entry updates (com.canonical.Unity.LauncherEntry Update),
which carry the count a dock draws on the application's button.
With --no-tray or --no-notifications it leaves that name unowned: a desktop without a tray, or
without a notification service. It also plays the window manager's few parts the tests need
(x11.py): closing a window, watching what windows ask of the window manager, real pointer input.

The test drives it over stdin/stdout with one JSON object per line. Lines it writes:
  {"event": "ready"}                                  the names are owned
  {"event": "item_registered", "service": s, "path": p}
  {"event": "notify", "id": n, "app_name": s, "summary": s, "body": s, "actions": [...], "hints": {...}}
  {"event": "launcher", "app_uri": s, "count": n, "count_visible": b, "count_type": s}
  {"event": "client_message", "type": s, "window": s, "data": [...]}   sent to the root window
  {"reply": seq, "value": v} or {"reply": seq, "error": text}   answer to a command
Commands it reads: {"seq": n, "cmd": name, ...}, see Desktop.run_command.
"""

import json
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

import x11

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
NOTIFY_NAME = "org.freedesktop.Notifications"
NOTIFY_PATH = "/org/freedesktop/Notifications"
LAUNCHER_INTERFACE = "com.canonical.Unity.LauncherEntry"

WATCHER_INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="data" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/>
    </method>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  </interface>
</node>
"""


def emit(record):
    sys.stdout.write(json.dumps(record, ensure_ascii=False) + "\n")
    sys.stdout.flush()


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self.items = []  # (service, path), in registration order

    @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service_or_path, sender=None):
        if service_or_path.startswith("/"):
            item = (sender, service_or_path)
        else:
            item = (service_or_path, "/StatusNotifierItem")
        self.items.append(item)
        emit({"event": "item_registered", "service": item[0], "path": item[1]})
        self.StatusNotifierItemRegistered(item[0])

    @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER_NAME, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    def properties(self):
        return {
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
            "RegisteredStatusNotifierItems": dbus.Array([s for s, _ in self.items], signature="s"),
        }

    # Qt reads IsStatusNotifierHostRegistered through an introspected interface, so the property
    # must be declared here; dbus-python's own introspection lists methods and signals only.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, NOTIFY_PATH)
        self.next_id = 1
        self.open = set()

    @dbus.service.method(NOTIFY_NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NOTIFY_NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("zev-fake-desktop", "zev", "1", "1.2")

    @dbus.service.method(NOTIFY_NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notification_id = self.next_id
        self.next_id += 1
        self.open.add(notification_id)
        emit({
            "event": "notify",
            "id": notification_id,
            "app_name": str(app_name),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "hints": {str(k): str(v) for k, v in hints.items()},
        })
        return dbus.UInt32(notification_id)

    @dbus.service.method(NOTIFY_NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.close(notification_id, 3)

    @dbus.service.signal(NOTIFY_NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NOTIFY_NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    def click(self, notification_id, action="default"):
        if notification_id not in self.open:
            raise ValueError("no open notification %d" % notification_id)
        self.ActionInvoked(dbus.UInt32(notification_id), action)
        # A click dismisses the notification, as desktops do.
        self.close(notification_id, 2)

    def close(self, notification_id, reason):
        if notification_id in self.open:
            self.open.discard(notification_id)
            self.NotificationClosed(dbus.UInt32(notification_id), dbus.UInt32(reason))


def on_launcher_update(app_uri, properties):
    count = properties.get("count")
    emit({
        "event": "launcher",
        "app_uri": str(app_uri),
        "count": None if count is None else int(count),
        "count_visible": bool(properties.get("count-visible", False)),
        # A dock ignores a count that is not a signed 64-bit integer ("x").
        "count_type": type(count).__name__,
    })


class Desktop:
    def __init__(self, bus, tray=True, notifications=True):
        self.bus = bus
        bus.add_signal_receiver(on_launcher_update, signal_name="Update", dbus_interface=LAUNCHER_INTERFACE)
        self.watcher = Watcher(bus)
        self.notifications = Notifications(bus)
        self.root_watcher = None
        self.names = []
        if tray:
            self.names.append(dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True))
        if notifications:
            self.names.append(dbus.service.BusName(NOTIFY_NAME, bus, do_not_queue=True))

    def watch_root(self, display, advertise):
        self.root_watcher = x11.RootWatcher(display, advertise)

        def on_events(_channel, _condition):
            for message in self.root_watcher.messages():
                emit(dict(event="client_message", **message))
            return True

        GLib.io_add_watch(self.root_watcher.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN, on_events)
        # Whatever arrived before the watch was set up.
        on_events(None, None)

    # Commands address an item by its registration index ("item", default: the latest one).
    def item_address(self, index=-1):
        if not self.watcher.items:
            raise ValueError("no status notifier item registered")
        return self.watcher.items[index]

    def item(self, index=-1):
        service, path = self.item_address(index)
        return self.bus.get_object(service, path, introspect=False)

    def item_property(self, name, index=-1):
        return self.item(index).Get(ITEM_INTERFACE, name, dbus_interface=PROPERTIES, timeout=5)

    def menu(self, index=-1):
        service, _ = self.item_address(index)
        menu_path = self.item_property("Menu", index)
        return self.bus.get_object(service, menu_path, introspect=False)

    def menu_entries(self, index=-1):
        menu = self.menu(index)
        menu.AboutToShow(dbus.Int32(0), dbus_interface=MENU_INTERFACE, timeout=5)
        _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                   dbus_interface=MENU_INTERFACE, timeout=5)
        entries = []
        for child in layout[2]:
            entry_id, props, _ = child
            entries.append({
                "id": int(entry_id),
                "label": str(props.get("label", "")),
                "enabled": bool(props.get("enabled", True)),
                "type": str(props.get("type", "standard")),
            })
        return entries

    def run_command(self, command):
        name = command["cmd"]
        index = int(command.get("item", -1))
        if name == "items":
            return [{"service": s, "path": p} for s, p in self.watcher.items]
        if name == "tooltip":
            icon_name, pixmaps, title, text = self.item_property("ToolTip", index)
            return {"title": str(title), "text": str(text)}
        if name == "item_property":
            value = self.item_property(command["name"], index)
            return value if isinstance(value, (str, int, bool)) else str(value)
        if name == "menu":
            return self.menu_entries(index)
        if name == "menu_click":
            matches = [e for e in self.menu_entries(index) if e["label"] == command["label"]]
            if not matches:
                raise ValueError("no menu entry %r" % command["label"])
            self.menu(index).Event(dbus.Int32(matches[0]["id"]), "clicked", dbus.Int32(0, variant_level=1),
                              dbus.UInt32(int(time.time())), dbus_interface=MENU_INTERFACE, timeout=5)
            return None
        if name == "activate":
            # A left click (Activate) or a middle click (SecondaryActivate) on the icon.
            method = command.get("method", "Activate")
            getattr(self.item(index), method)(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM_INTERFACE, timeout=5)
            return None
        if name == "close_window":
            x11.close_window(command["display"], int(command["window"], 0))
            return None
        if name == "input_focus":
            return x11.input_focus(command["display"])
        if name == "watch_root":
            self.watch_root(command["display"], command.get("advertise", []))
            return None
        if name == "pointer":
            x11.pointer(command["display"], command["x"], command["y"], command.get("action", "click"),
                        command.get("button", 1), bool(command.get("ctrl", False)))
            return None
        if name == "click_toast":
            self.notifications.click(int(command["id"]), command.get("action", "default"))
            return None
        if name == "close_toast":
            self.notifications.close(int(command["id"]), 2)
            return None
        raise ValueError("unknown command %r" % name)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    desktop = Desktop(bus, tray="--no-tray" not in sys.argv, notifications="--no-notifications" not in sys.argv)
    loop = GLib.MainLoop()

    def on_stdin(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        line = line.strip()
        if not line:
            return True
        command = json.loads(line)
        try:
            emit({"reply": command.get("seq"), "value": desktop.run_command(command)})
        except Exception as error:  # every failure goes back to the test as text
            emit({"reply": command.get("seq"), "error": "%s: %s" % (type(error).__name__, error)})
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    emit({"event": "ready"})
    loop.run()
    # Skip dbus-python's name release at exit: the bus may be gone already.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
