"""Reads the program's widgets as a screen reader does, through the accessibility bus (AT-SPI).

    accessible_tree.py unnamed TITLE   the controls of the window TITLE that have no accessible
                                       name, one "role: description" a line; exit 1 if any
    accessible_tree.py cells TABLE     every cell of the table named TABLE: "text|editable" a line
    accessible_tree.py dump TITLE      the window's whole tree, for a person reading a failure
    accessible_tree.py shown TITLE     what the window gives a reader: "role 'name': text" a line for
                                       each node, with its text where it holds one (a field)
    accessible_tree.py centre NAME     the screen point "X Y" at the middle of the showing node
                                       named NAME, for a click where it is

Exit 2 when the program or the window is not on the bus.
"""

import sys

import pyatspi

# What a user operates or reads as a unit: each needs a name a screen reader can say.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_MENU,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_TOOL_BAR,
}


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == "pindle":
            return application
    return None


def walk(node, depth=0):
    yield node, depth
    # A table's cells are walked by `cells`; a long table would make the walk slow.
    if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, matches):
    for node, _ in walk(root):
        if matches(node):
            return node
    return None


def window(title):
    application = program()
    if application is None:
        sys.exit("pindle is not on the accessibility bus")
    for index in range(application.childCount):
        child = application.getChildAtIndex(index)
        if child is not None and child.name == title:
            return child
    sys.exit("no window named %r" % title)


def describe(node):
    parent = node.parent
    where = "%s %r" % (parent.getRoleName(), parent.name) if parent is not None else "-"
    return "%s: %r in %s" % (node.getRoleName(), node.name, where)


def unnamed(title):
    missing = [describe(node) for node, _ in walk(window(title))
               if node.getRole() in CONTROLS and not node.name.strip()
               and node.getState().contains(pyatspi.STATE_SHOWING)]
    for line in missing:
        print(line)
    return 1 if missing else 0


def cells(table_name):
    application = program()
    if application is None:
        sys.exit("pindle is not on the accessibility bus")
    table = find(application, lambda node: node.getRole() == pyatspi.ROLE_TABLE and node.name == table_name)
    if table is None:
        sys.exit("no table named %r" % table_name)
    grid = table.queryTable()
    for row in range(grid.nRows):
        for column in range(grid.nColumns):
            cell = grid.getAccessibleAt(row, column)
            editable = cell.getState().contains(pyatspi.STATE_EDITABLE)
            print("%s|%s" % (cell.name, "editable" if editable else "read-only"))
    return 0


def dump(title):
    for node, depth in walk(window(title)):
        print("%s%s %r" % ("  " * depth, node.getRoleName(), node.name))
    return 0


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def shown(title):
    for node, _ in walk(window(title)):
        text = text_of(node) if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) else None
        print("%s %r%s" % (node.getRoleName(), node.name, "" if text is None else ": " + text))
    return 0


def centre(name):
    application = program()
    if application is None:
        sys.exit("pindle is not on the accessibility bus")
    node = find(application, lambda node: node.name == name and node.getState().contains(pyatspi.STATE_SHOWING))
    if node is None:
        sys.exit("nothing named %r is shown" % name)
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(x + width // 2, y + height // 2)
    return 0


def main():
    commands = {"unnamed": unnamed, "cells": cells, "dump": dump, "shown": shown, "centre": centre}
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    command = commands[sys.argv[1]]
    return command(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
