#!/usr/bin/env python3
"""Checks a manual page against the program's own --help.

Usage: check_man_page.py [--lang en|ru] PROGRAM MANPAGE [COMMAND...]

Every option the program's help names (and the help of each COMMAND word)
has to appear in the manual page, every option the manual page names has to
be one the program knows, and every COMMAND word has to appear in both.
The wording around the names may differ freely, but not the language: the
help is asked for under LANG=C (en, the default) or LANG=ru_RU.UTF-8 (ru),
and both it and the manual page have to be written in that language.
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


LOCALES = {"en": "C", "ru": "ru_RU.UTF-8"}


def cyrillic_share(text):
    """How much of the text's letters are Cyrillic, 0 to 1."""
    cyrillic = sum(1 for c in text if "\u0400" <= c <= "\u04ff")
    latin = sum(1 for c in text if c.isascii() and c.isalpha())
    return cyrillic / (cyrillic + latin) if cyrillic + latin else 0.0


def in_language(text, lang):
    # Option names, paths and examples stay Latin in a Russian text, and a
    # few Russian messages are quoted in an English one.
    share = cyrillic_share(text)
    return share > 0.5 if lang == "ru" else share < 0.15


LANG = "en"


def help_text(program, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES")}
    env.update(QT_QPA_PLATFORM="offscreen", LANG=LOCALES[LANG])
    run = subprocess.run([program, *args, "--help"], capture_output=True, text=True,
                         timeout=60, env=env, stdin=subprocess.DEVNULL)
    return run.stdout + run.stderr


def man_text(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\&", "", text)
    return text.replace("\\-", "-")


def main():
    global LANG
    args = sys.argv[1:]
    if args[:1] == ["--lang"]:
        LANG = args[1]
        args = args[2:]
    program, page, *commands = args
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
    for word, text in helps.items():
        if not in_language(text, LANG):
            where = f"{name} {word} --help" if word else f"{name} --help"
            problems.append(f"{where} under LANG={LOCALES[LANG]} is not in the language {LANG}:\n{text}")
    # The page's prose, without its examples.
    prose = re.sub(r"^\.EX\n.*?^\.EE\n", "", man, flags=re.M | re.S)
    if not in_language(prose, LANG):
        problems.append(f"the manual page is not in the language {LANG} "
                        f"(Cyrillic share of its letters {cyrillic_share(prose):.2f})")
    if not LONG.search(top):
        problems.append(f"{name} --help shows no options at all:\n{top}")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
