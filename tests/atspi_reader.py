#!/usr/bin/python3
"""Reads the running hub as a screen reader does, through AT-SPI, and uses it from the keyboard.

    atspi_reader.py

Run on the hub's display, with the session bus whose accessibility bus the hub uses. Prints one
JSON object: "controls", every tab, button, check box, list and list row found in the hub's window
(role, name, description and, for a row, the name of its list), and "star", what became of the
first row of the installed list as Tab brought the focus there and Space was pressed three times
(the first selects the row, the other two toggle its star): its names and the name changes the
hub announced. A step that does not happen in time ends the run; "error" then says which.
"""

import json
import sys
import time

import pyatspi
from gi.repository import GLib

ROLES = {
    pyatspi.ROLE_PAGE_TAB: "tab",
    pyatspi.ROLE_PAGE_TAB_LIST: "tab list",
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_LIST_ITEM: "row",
}
INSTALLED_LIST = "Установленные модули"
AVAILABLE_LIST = "Доступные модули"

report = {"controls": [], "star": {"announced": []}}
focused = []


def wait_until(condition, seconds):
    """Lets AT-SPI deliver its events until the condition holds; False when time ran out."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)


def fail(step):
    report["error"] = step
    print(json.dumps(report, ensure_ascii=False))
    sys.exit(1)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_window():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "ParvelBIM":
            for window in application:
                if window is not None and window.getRole() == pyatspi.ROLE_FRAME:
                    return window
    return None


def list_named(window, name):
    for node in descendants(window):
        if node.getRole() == pyatspi.ROLE_LIST and node.name == name:
            return node
    return None


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def on_focus(event):
    # A list takes the focus for its current row.
    parent = event.source.parent
    focused.append((event.source.name, parent.name if parent is not None else ""))


def on_name_change(event):
    source = event.source
    parent = source.parent
    report["star"]["announced"].append({
        "list": parent.name if parent is not None else "",
        "index": source.getIndexInParent(),
        "name": str(event.any_data) if isinstance(event.any_data, str) else source.name,
    })


def main():
    window = None

    def shown():
        nonlocal window
        window = find_window()
        available = list_named(window, AVAILABLE_LIST) if window else None
        return available is not None and available.childCount > 0

    if not wait_until(shown, 30):
        fail("the hub's window with its available modules did not appear")

    for node in descendants(window):
        role = ROLES.get(node.getRole())
        if role is None:
            continue
        control = {"role": role, "name": node.name, "description": node.description}
        if role == "row":
            control["list"] = node.parent.name
        report["controls"].append(control)

    # A second start of the hub has brought its window to the front.
    if not wait_until(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), 10):
        fail("the window is not active")

    pyatspi.Registry.registerEventListener(on_focus, "focus:")
    pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
    installed = list_named(window, INSTALLED_LIST)
    for _ in range(20):
        del focused[:]
        press(0xff09)  # Tab
        wait_until(lambda: focused, 2)
        wait_until(lambda: False, 0.2)  # the list's own focus follows its row's
        if any(INSTALLED_LIST in pair for pair in focused):
            break
    else:
        fail("Tab did not reach the installed list")

    press(0x20)  # Space: selects the current row
    if not wait_until(lambda: installed[0].getState().contains(pyatspi.STATE_SELECTED), 5):
        fail("Space did not select the first installed row")
    report["star"]["before"] = installed[0].name

    for key in ("starred", "unstarred"):
        announced = len(report["star"]["announced"])
        press(0x20)  # Space: toggles the selected row's star
        if not wait_until(lambda: len(report["star"]["announced"]) > announced, 5):
            fail("no name change was announced after Space")
        report["star"][key] = installed[0].name

    print(json.dumps(report, ensure_ascii=False))


main()
