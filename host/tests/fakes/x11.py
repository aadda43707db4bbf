"""The window manager's few parts that tests of the real host need, on a display that runs none.

- ask a top-level window to close (WM_DELETE_WINDOW), read which window has the input focus;
- watch what windows ask of the window manager: client messages sent to the root window, such as
  an iconify request (WM_CHANGE_STATE) or a move or resize (_NET_WM_MOVERESIZE); optionally
  advertise _NET_WM_MOVERESIZE in _NET_SUPPORTED so that Qt sends the latter at all;
- real pointer and keyboard input through XTest, which reaches Qt as a person's would (the page's
  DevTools input goes to the renderer and never passes Qt's window).
"""

import ctypes

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XA_ATOM = 4
PROP_MODE_REPLACE = 0
XK_CONTROL_L = 0xFFE3


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetAtomName.restype = ctypes.c_char_p
    xlib.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return xlib


def _xtest():
    xtest = ctypes.CDLL("libXtst.so.6")
    xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return xtest


class _Display:
    """A short-lived connection to a display."""

    def __init__(self, name):
        self.xlib = _xlib()
        self.handle = self.xlib.XOpenDisplay(name.encode())
        if not self.handle:
            raise ValueError("cannot open display %s" % name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.xlib.XCloseDisplay(self.handle)


def close_window(display_name, window_id):
    """A WM_DELETE_WINDOW client message, as a window manager sends for Alt+F4 or a taskbar's close."""
    with _Display(display_name) as display:
        xlib, handle = display.xlib, display.handle
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window_id
        event.xclient.message_type = xlib.XInternAtom(handle, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(handle, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(handle, window_id, 0, 0, ctypes.byref(event)):
            raise ValueError("XSendEvent failed")
        xlib.XFlush(handle)


def input_focus(display_name):
    """The window that holds the keyboard focus, as the X server sees it."""
    with _Display(display_name) as display:
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        display.xlib.XGetInputFocus(display.handle, ctypes.byref(window), ctypes.byref(revert))
        return hex(window.value)


def pointer(display_name, x, y, action="click", button=1, ctrl=False):
    """Moves the pointer to (x, y) on the screen and presses, releases or clicks `button` there
    (4 and 5 are the wheel's up and down), with Control held when `ctrl`."""
    with _Display(display_name) as display:
        xlib, handle, xtest = display.xlib, display.handle, _xtest()
        control = xlib.XKeysymToKeycode(handle, XK_CONTROL_L)
        xtest.XTestFakeMotionEvent(handle, -1, int(x), int(y), 0)
        if ctrl:
            xtest.XTestFakeKeyEvent(handle, control, 1, 0)
        if action in ("press", "click"):
            xtest.XTestFakeButtonEvent(handle, int(button), 1, 0)
        if action in ("release", "click"):
            xtest.XTestFakeButtonEvent(handle, int(button), 0, 0)
        if ctrl:
            xtest.XTestFakeKeyEvent(handle, control, 0, 0)
        xlib.XFlush(handle)


class RootWatcher:
    """Records the client messages that windows send to the root window, where a window manager
    would act on them. Holds its connection open; `fileno` is for the caller's main loop."""

    def __init__(self, display_name, advertise=()):
        self.xlib = _xlib()
        self.handle = self.xlib.XOpenDisplay(display_name.encode())
        if not self.handle:
            raise ValueError("cannot open display %s" % display_name)
        root = self.xlib.XDefaultRootWindow(self.handle)
        self.xlib.XSelectInput(self.handle, root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
        if advertise:
            atoms = (ctypes.c_ulong * len(advertise))(
                *[self.xlib.XInternAtom(self.handle, name.encode(), 0) for name in advertise])
            supported = self.xlib.XInternAtom(self.handle, b"_NET_SUPPORTED", 0)
            self.xlib.XChangeProperty(self.handle, root, supported, XA_ATOM, 32, PROP_MODE_REPLACE,
                                      ctypes.cast(atoms, ctypes.c_void_p), len(advertise))
        self.xlib.XFlush(self.handle)

    def fileno(self):
        return self.xlib.XConnectionNumber(self.handle)

    def messages(self):
        """The client messages that arrived since the last call."""
        found = []
        event = XEvent()
        while self.xlib.XPending(self.handle):
            self.xlib.XNextEvent(self.handle, ctypes.byref(event))
            if event.type != CLIENT_MESSAGE:
                continue
            name = self.xlib.XGetAtomName(self.handle, event.xclient.message_type)
            found.append({
                "type": name.decode() if name else "",
                "window": hex(event.xclient.window),
                "data": [int(v) for v in event.xclient.data],
            })
        return found
