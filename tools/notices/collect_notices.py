#!/usr/bin/python3
"""Writes the notices of the libraries the given programs link, from the Debian copyright files of the
packages that hold them, into one text file for the program folder.

collect_notices.py OUTPUT PROGRAM...

Every shared library ldd resolves for a program is traced to its package with dpkg; the packages come in
name order, each with its copyright file as Debian ships it, so that the file is the same for the same
installed libraries.
"""
import os
import subprocess
import sys

DOC = "/usr/share/doc"


def linked_libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "=>" not in line:
            continue
        path = line.split("=>", 1)[1].strip().split(" (", 1)[0].strip()
        if path.startswith("/"):
            yield path


def names_of(path):
    # The merged /usr puts one file under two names; dpkg knows the one its package lists.
    names = {path, os.path.realpath(path)}
    for n in list(names):
        if n.startswith("/usr/lib/"):
            names.add(n[len("/usr"):])
        elif n.startswith("/lib/"):
            names.add("/usr" + n)
    return names


def owning_packages(paths):
    """The package of each path that one is known for, asked of dpkg at once."""
    names = {}
    for path in paths:
        for n in names_of(path):
            names.setdefault(n, path)
    found = subprocess.run(["dpkg", "-S"] + sorted(names), capture_output=True, text=True).stdout
    owners = {}
    for line in found.splitlines():
        if ": " not in line:
            continue
        packages, name = line.split(": ", 1)
        if name in names:
            owners[names[name]] = packages.split(",")[0].split(":")[0].strip()
    return owners


def copyright_text(package):
    path = os.path.join(DOC, package, "copyright")
    if os.path.isfile(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    return None


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    output, programs = sys.argv[1], sys.argv[2:]
    libraries = set()
    for program in programs:
        libraries.update(linked_libraries(program))
    # A library of no package is one of the program's own: it has no notice to carry.
    packages = set(owning_packages(libraries).values())
    parts = ["Third-party notices\n\n"
             "The program links the libraries of the Debian packages below; each notice is the package's\n"
             "copyright file as Debian ships it.\n"]
    for package in sorted(packages):
        text = copyright_text(package)
        if text is None:
            sys.stderr.write("collect_notices: no copyright file for %s\n" % package)
            return 1
        parts.append("\n" + "=" * 78 + "\nPackage: %s\n" % package + "=" * 78 + "\n\n" + text.rstrip() + "\n")
    temporary = output + ".part"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(parts))
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
