#!/usr/bin/env python3
"""Keeps every hostsim output shown in the documentation true, as cram tests do.

A shown output is a fenced block without a language whose first line is a
command, "$ hostsim ...", followed by what it prints (standard output, then
standard error). The command runs in a scratch folder where each plug-in the
documents name (libdorvane.so, libfaulty.so, ...) is a link to the built one,
so the output names them as shown. A shown line may elide:

    ...           (a line of its own, indented or not) any number of lines
    text ...      a line that begins with "text"

The test fails with a diff for each block that no longer matches.

    doc_outputs.py [--update] HOSTSIM NAME=PLUGIN... -- DOCUMENT...

--update writes each block that no longer matches anew from the real run
(the whole output: elide it again by hand where it is long) and leaves the
blocks that match alone.
"""
import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = "```"


def blocks(lines):
    """(first, last) line indexes of each checked block's body, the command included."""
    found = []
    index = 0
    while index < len(lines):
        if lines[index].rstrip("\n") == FENCE and index + 1 < len(lines) and lines[index + 1].startswith("$ hostsim "):
            end = index + 1
            while end < len(lines) and lines[end].rstrip("\n") != FENCE:
                end += 1
            found.append((index + 1, end))
            index = end + 1
        elif lines[index].startswith(FENCE):
            end = index + 1
            while end < len(lines) and not lines[end].startswith(FENCE):
                end += 1
            index = end + 1
        else:
            index += 1
    return found


def matches(shown, actual):
    """Whether the shown lines, with their elisions, match the actual ones."""
    memo = {}

    def match(i, j):
        if (i, j) in memo:
            return memo[(i, j)]
        if i == len(shown):
            result = j == len(actual)
        elif shown[i].strip() == "...":
            result = any(match(i + 1, k) for k in range(j, len(actual) + 1))
        elif j == len(actual):
            result = False
        elif shown[i].endswith("..."):
            result = actual[j].startswith(shown[i][:-3]) and match(i + 1, j + 1)
        else:
            result = shown[i] == actual[j] and match(i + 1, j + 1)
        memo[(i, j)] = result
        return result

    return match(0, 0)


def run(command, hostsim, folder, plugins):
    words = shlex.split(command)
    for word in words:  # a plug-in the run was not given would only print "no such file"
        if re.fullmatch(r"lib\w+\.so", word) and word not in plugins:
            raise SystemExit(f"$ {command}: no plug-in given for {word} (NAME=PLUGIN)")
    environment = dict(os.environ)
    while words and re.fullmatch(r"[A-Z_]+=.*", words[0]):  # VAR=value before the command
        name, value = words.pop(0).split("=", 1)
        environment[name] = value
    words[0] = hostsim
    done = subprocess.run(words, cwd=folder, env=environment, capture_output=True, timeout=600)
    text = done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")
    return [line.rstrip() for line in text.splitlines()]


def main(arguments):
    update = arguments[:1] == ["--update"]
    if update:
        arguments = arguments[1:]
    hostsim = os.path.abspath(arguments[0])
    separator = arguments.index("--")
    plugins = dict(pair.split("=", 1) for pair in arguments[1:separator])
    documents = arguments[separator + 1:]
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory(prefix="hostsim-docs-") as folder:
        for name, path in plugins.items():
            os.symlink(os.path.abspath(path), os.path.join(folder, name))
        for document in documents:
            with open(document, encoding="utf-8") as file:
                lines = file.readlines()
            replaced = False
            for first, last in reversed(blocks(lines)):
                command = lines[first][2:].rstrip("\n")
                shown = [line.rstrip("\n").rstrip() for line in lines[first + 1:last]]
                actual = run(command, hostsim, folder, plugins)
                checked += 1
                if matches(shown, actual):
                    continue
                if update:
                    lines[first + 1:last] = [line + "\n" for line in actual]
                    replaced = True
                    print(f"{document}:{first + 1}: written anew from $ {command}")
                    continue
                failures += 1
                print(f"{document}:{first + 1}: $ {command} prints otherwise than shown")
                sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(shown, actual, "shown", "printed",
                                                                                  lineterm=""))
            if replaced:
                with open(document, "w", encoding="utf-8") as file:
                    file.writelines(lines)
    print(f"{checked} shown outputs checked, {failures} differ" + (" (written anew)" if update else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
