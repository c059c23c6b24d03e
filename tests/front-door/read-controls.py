#!/usr/bin/python3
"""Prints the controls of the program's visible windows as the accessibility interface shows
them to a screen reader: one line per control, "role<TAB>x,y,w,h<TAB>text", where x and y are
relative to the window's client area. Exits 1 when the program is not on the accessibility bus.

    read-controls.py <process id of the program>
"""
import sys

import pyatspi


def controls(node, window_origin):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        try:
            box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            place = (box.x - window_origin[0], box.y - window_origin[1], box.width, box.height)
        except NotImplementedError:
            place = (0, 0, 0, 0)
        text = child.name or ""
        if role in ("text", "entry"):
            try:
                editable = child.queryText()
                text = editable.getText(0, editable.characterCount)
            except NotImplementedError:
                pass
        yield role, place, text
        yield from controls(child, window_origin)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is None:
                continue
            box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            for role, place, text in controls(window, (box.x, box.y)):
                flat = text.replace("\r", "\\r").replace("\n", "\\n")
                print(f"{role}\t{place[0]},{place[1]},{place[2]},{place[3]}\t{flat}")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
