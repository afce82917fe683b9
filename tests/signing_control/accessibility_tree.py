#!/usr/bin/env python3
"""Prints, as JSON, the accessibility tree (AT-SPI) of the running application named on the
command line: each node's role, name, description, the text its text interface gives, and its
children. Exit status 1 when the application is not on the bus within 20 seconds."""

import json
import sys
import time

import pyatspi


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def walk(node, depth=0):
    entry = {"role": node.getRoleName(), "name": node.name, "description": node.description}
    text = text_of(node)
    if text is not None:
        entry["text"] = text
    if depth < 40:
        entry["children"] = [walk(child, depth + 1) for child in node if child is not None]
    return entry


def main():
    name = sys.argv[1]
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.name == name:
                json.dump(walk(application), sys.stdout, ensure_ascii=False)
                return 0
        time.sleep(0.2)
    print(f"no application named {name} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
