#!/usr/bin/python3
"""Prints "checked" or "unchecked" for the check box of that name in the
application's window, read over AT-SPI; exits 1 when there is none.

Usage: check_state.py APPLICATION CHECK_BOX_NAME
"""
import sys

from read_window import find_application

import pyatspi


def find(node, name, depth=0):
    if node is None or depth > 40:
        return None
    if node.getRoleName() == "check box" and node.name == name:
        return node
    for index in range(node.childCount):
        found = find(node.getChildAtIndex(index), name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    application = find_application(sys.argv[1], 90)
    box = find(application, sys.argv[2]) if application is not None else None
    if box is None:
        print("check_state: no check box %r" % sys.argv[2], file=sys.stderr)
        return 1
    print("checked" if box.getState().contains(pyatspi.STATE_CHECKED) else "unchecked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
