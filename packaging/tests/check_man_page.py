#!/usr/bin/env python3
"""Checks a manual page against the program's own --help.

Usage: check_man_page.py PROGRAM MANPAGE [COMMAND...]

Every option the program's help names (and the help of each COMMAND word)
has to appear in the manual page, every option the manual page names has to
be one the program knows, and every COMMAND word has to appear in both.
The wording around the names may differ freely.
"""
import os
import re
import subprocess
import sys

LONG = re.compile(r"(?<![\w-])--[A-Za-z][\w-]*")
# Short options only where a help text lists them: at the start of a line,
# so that "between -T and T" in a sentence is not taken for one.
SHORT = re.compile(r"^\s*(-[A-Za-z])(?=[,\s]|$)", re.M)


def options(text):
    return set(LONG.findall(text)) | set(SHORT.findall(text))


def help_text(program, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, *args, "--help"], capture_output=True, text=True,
                         timeout=60, env=env, stdin=subprocess.DEVNULL)
    return run.stdout + run.stderr


def man_text(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\&", "", text)
    return text.replace("\\-", "-")


def main():
    program, page, *commands = sys.argv[1:]
    name = os.path.basename(program)
    top = help_text(program)
    helps = {"": top}
    for word in commands:
        helps[word] = help_text(program, word)
    man = man_text(page)
    man_words = set(re.findall(r"[\w-]+", man))

    problems = []
    for word in commands:
        if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", top):
            problems.append(f"{name} --help does not mention the command '{word}'")
        if word not in man_words:
            problems.append(f"the manual page does not describe the command '{word}'")
    known = set()
    for word, text in helps.items():
        for option in sorted(options(text)):
            known.add(option)
            if option not in man_words:
                where = f"{name} {word} --help" if word else f"{name} --help"
                problems.append(f"{where} shows {option}, the manual page does not")
    for option in sorted(options(man) - known):
        problems.append(f"the manual page names {option}, which {name} does not show in its help")
    if not LONG.search(top):
        problems.append(f"{name} --help shows no options at all:\n{top}")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
