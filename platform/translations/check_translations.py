#!/usr/bin/env python3
"""Checks that every entry of the given Qt Linguist .ts files is translated.

Usage: check_translations.py FILE.ts...

An entry fails when its translation is unfinished, empty, left over from
texts the code no longer has (obsolete, vanished), or when it drops or adds
a %1-style placeholder or the final line break of its source.
"""
import re
import sys
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%L?\d")


def problems_of(path):
    problems = []
    root = ET.parse(path).getroot()
    entries = 0
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            entries += 1
            source = message.findtext("source") or ""
            where = f"{path}: {name}: {source[:60]!r}"
            translation = message.find("translation")
            if translation is None:
                problems.append(f"{where}: no translation")
                continue
            kind = translation.get("type")
            if kind:
                problems.append(f"{where}: translation is {kind}")
            texts = [t.text or "" for t in translation.iter("numerusform")] or [translation.text or ""]
            for text in texts:
                if not text.strip():
                    problems.append(f"{where}: empty translation")
                elif sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(source)):
                    problems.append(f"{where}: placeholders differ")
                elif text.endswith("\n") != source.endswith("\n"):
                    problems.append(f"{where}: the final line break differs")
    if entries == 0:
        problems.append(f"{path}: no entries at all")
    return problems


def main():
    problems = [p for path in sys.argv[1:] for p in problems_of(path)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
