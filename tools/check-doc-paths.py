#!/usr/bin/env python3
"""Checks that every file, folder and code name the documents give exists in the tree.

A name counts when it stands in backquotes and looks like a path of this project: it starts
with one of the tree's top folders, or it is a file name with a source, build or document
ending (then some file of that name must exist somewhere in the tree). A name that looks like
one of the code's own (a class, a function, `Class::Member`) must stand as a
word in some source file. Globs, options and names of generated output (build folders, out/)
are passed over.
Usage: check-doc-paths.py ROOT FILE... ; prints each missing name with its file and line and
exits 1 when there is one.
"""
import os
import re
import sys

TOP = ("src/", "apps/", "tests/", "bench/", "fuzz/", "share/", "tools/", "docs/", "cmake/", ".ci/")
ENDINGS = (".h", ".cpp", ".cmake", ".py", ".sh")
GENERATED = ("build", "out/", "/tmp", "$")
# Names of Windows itself that the documents quote and the code has no need to name.
NOT_CODE = {"WOW6432Node"}


def names_in(line):
    for m in re.finditer(r"`([^`\s]+)`", line):
        yield m.group(1)


def main():
    root = sys.argv[1]
    files = set()
    basenames = set()
    for d, dirs, fs in os.walk(root):
        dirs[:] = [x for x in dirs if not x.startswith("build") and x not in (".git", "out")]
        rel = os.path.relpath(d, root)
        for f in fs:
            files.add(os.path.normpath(os.path.join(rel, f)))
            basenames.add(f)
    sources = []
    for f in sorted(files):
        if f.endswith((".h", ".cpp", ".txt", ".cmake", ".py", ".sh")) or f == "Makefile":
            with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
                sources.append(fh.read())
    words = set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", "\n".join(sources)))
    missing = 0
    for doc in sys.argv[2:]:
        with open(doc, encoding="utf-8") as fh:
            for number, line in enumerate(fh, 1):
                for name in names_in(line):
                    name = name.rstrip(".,:;")
                    if any(ch in name for ch in "*?<>{}|") or name.startswith(GENERATED):
                        continue
                    if name.startswith(TOP):
                        path = os.path.join(root, name.split(":")[0])
                        if not os.path.exists(path):
                            print(f"{doc}:{number}: {name} does not exist")
                            missing += 1
                    elif "/" not in name and name.endswith(ENDINGS):
                        if name not in basenames:
                            print(f"{doc}:{number}: no file is called {name}")
                            missing += 1
                    elif re.fullmatch(r"[A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(\(\))?", name):
                        for word in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", name):
                            if word not in words and word not in NOT_CODE:
                                print(f"{doc}:{number}: {word} stands in no source file")
                                missing += 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
