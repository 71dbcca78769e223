#!/usr/bin/python3
"""Reads a program's window the way a screen reader does, through AT-SPI.

Usage: read_window.py APPLICATION

Waits (up to 90 s) for the application of that name on the accessibility
bus, then walks its windows, the menus under the menu bar included, and
prints every control it finds as "role: name", one a line, in the order a
screen reader reaches them. Exits 1 when a control the user acts on (a
button, check box, radio button, combo box, menu item, column header,
progress bar, spin box, text field, table) has no name, or when nothing was
found.
"""
import sys
import time

import pyatspi

MUST_BE_NAMED = {
    "push button", "toggle button", "check box", "radio button", "combo box",
    "menu item", "check menu item", "radio menu item", "menu",
    "column header", "table column header", "progress bar", "spin button",
    "text", "entry", "password text", "table",
}
# Roles read as text and not acted on: shown for the reading, not checked.
SHOWN = MUST_BE_NAMED | {"label", "panel", "frame", "menu bar", "tool bar", "image",
                         "filler", "separator", "scroll bar", "list", "list item"}


def find_application(name, seconds):
    """The application of that name; the only one on the bus will do after
    a while (the bus is the program's own), whatever name it shows."""
    start = time.monotonic()
    while time.monotonic() < start + seconds:
        desktop = pyatspi.Registry.getDesktop(0)
        present = []
        for index in range(desktop.childCount):
            try:
                application = desktop.getChildAtIndex(index)
                if application is not None and application.childCount > 0:
                    present.append(application)
            except Exception:  # an application leaving the bus meanwhile
                continue
        for application in present:
            if application.name == name:
                return application
        if len(present) == 1 and time.monotonic() > start + 15:
            return present[0]
        time.sleep(0.3)
    return None


def walk(node, depth, found):
    # The tree has no cycles; the depth only bounds a broken one.
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        count = node.childCount
    except Exception:
        return
    found.append((role, name, depth))
    # A table's cells are rows of data, not controls; its headers are read
    # through the table interface as well as among its children.
    if role == "table":
        try:
            table = node.queryTable()
            for column in range(table.nColumns):
                header = table.getColumnHeader(column)
                if header is not None:
                    walk(header, depth + 1, found)
        except NotImplementedError:
            pass
    for index in range(min(count, 2000)):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if role == "table" and child is not None and child.getRoleName() == "table cell":
            continue
        walk(child, depth + 1, found)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    application = find_application(sys.argv[1], 90)
    if application is None:
        print("read_window: no application %r on the accessibility bus" % sys.argv[1], file=sys.stderr)
        return 1
    # The window fills in its controls a moment after it appears.
    time.sleep(1)
    found = []
    walk(application, 0, found)
    unnamed = [(role, depth) for role, name, depth in found if role in MUST_BE_NAMED and not name.strip()]
    checked = [item for item in found if item[0] in MUST_BE_NAMED]
    for role, name, depth in found:
        if role in SHOWN:
            print("%s%s: %s" % ("  " * min(depth, 12), role, name))
    print("read_window: %d controls, %d without a name" % (len(checked), len(unnamed)))
    for role, depth in unnamed:
        print("read_window: unnamed %s at depth %d" % (role, depth), file=sys.stderr)
    return 1 if unnamed or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
