#!/usr/bin/env python3
"""Fails when an #include goes against the one include direction of the
module's folders or of minihost's.

    include_layers.py [ROOT]

The module's folders stand in one order; a file may include its own folder
and the folders after its own, never one before it:

    entry -> run -> legends -> plots -> step -> color -> text -> host

minihost's folders stand in levels; a file may include its own folder and
the levels below its own, never a folder beside it or above it:

    main.cpp -> program -> {display, graph, loader, parser, titles}
             -> picture -> {data, kernel, objects, text} -> core

minihost sees the module only through its boundary records, so a file of
minihost/ may include nothing of module/ outside module/host/; any level may
include those.

Every fault is printed as FILE:LINE: what went wrong, naming both folders;
the exit status is 1 when there is one. ROOT is the repository (default: the
folder above this script's).
"""
import os
import re
import sys

ORDER = ["entry", "run", "legends", "plots", "step", "color", "text", "host"]
RANK = {name: i for i, name in enumerate(ORDER)}
# "" is minihost/ itself, where main.cpp stands.
HOST_LEVELS = [[""], ["program"], ["display", "graph", "loader", "parser", "titles"], ["picture"],
               ["data", "kernel", "objects", "text"], ["core"]]
HOST_RANK = {name: i for i, level in enumerate(HOST_LEVELS) for name in level}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".cpp", ".def", ".in")


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def source_files(top):
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.join(folder, name)


def module_folder(module, path):
    """The first folder below `module` of `path` ("" for a file directly in
    it), or None when outside it."""
    rel = os.path.relpath(os.path.normpath(path), module)
    if rel == ".." or rel.startswith(".." + os.sep):
        return None
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else ""


def placed_files(root, tree, rank, faults):
    """The source files of `tree` with their folder and the path shown in a
    fault; a file whose folder has no place in `rank` is a fault itself."""
    label = os.path.basename(tree)
    for path in source_files(tree):
        own = module_folder(tree, path)
        shown = os.path.relpath(path, root)
        if own not in rank:
            faults.append(f"{shown}:1: the folder {label}/{own}/ has no place in the include order")
            continue
        yield path, own, shown


def check_module(root, faults):
    module = os.path.join(root, "module")
    for path, own, shown in placed_files(root, module, RANK, faults):
        for number, name in includes(path):
            if name.startswith("."):
                # A relative path names its folder by where it leads.
                target = module_folder(module, os.path.join(os.path.dirname(path), name))
            elif "/" in name:
                target = name.split("/")[0]
            else:
                continue   # a file of its own folder or a generated one
            if target is None:
                faults.append(f"{shown}:{number}: module/{own}/ includes \"{name}\", outside module/")
            elif why := against_order(RANK, own, target):
                faults.append(f"{shown}:{number}: module/{own}/ includes \"{name}\" of module/{target}/, {why}")


def check_minihost(root, faults):
    minihost = os.path.join(root, "minihost")
    module = os.path.join(root, "module")
    # The compiler's search order for minihost: the file's folder, then its
    # include roots minihost/ and module/host/. A name found nowhere there is
    # looked up under module/ too, so that a reach past the boundary is named
    # even before it breaks the build.
    for path, own, shown in placed_files(root, minihost, HOST_RANK, faults):
        for number, name in includes(path):
            bases = [os.path.dirname(path), minihost, os.path.join(module, "host"), module]
            found = next((os.path.normpath(os.path.join(b, name)) for b in bases
                          if os.path.isfile(os.path.join(b, name))), None)
            if found is None:
                continue   # generated or missing: the build says which
            folder = module_folder(module, found)
            if folder is not None:
                if folder != "host":
                    faults.append(f"{shown}:{number}: minihost/ includes \"{name}\" of module/{folder}/; "
                                  "minihost may include only module/host/")
                continue
            target = module_folder(minihost, found)
            if target is None:
                continue   # outside both trees: the build's own
            if why := against_order(HOST_RANK, own, target):
                faults.append(f"{shown}:{number}: {host_folder(own)} includes \"{name}\" of {host_folder(target)}, "
                              f"{why}")


def against_order(rank, own, target):
    """Why a file of folder `own` may not include one of `target`, or None."""
    if target not in rank:
        return "which has no place in the include order"
    if rank[target] < rank[own]:
        return "which stands above it"
    if rank[target] == rank[own] and target != own:
        return "which stands beside it"
    return None


def host_folder(folder):
    return f"minihost/{folder}/" if folder else "minihost/"


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    faults = []
    check_module(root, faults)
    check_minihost(root, faults)
    for fault in faults:
        print(fault)
    if faults:
        levels = " -> ".join("{" + ", ".join(level) + "}" if len(level) > 1 else level[0] or "main.cpp"
                             for level in HOST_LEVELS)
        print(f"{len(faults)} include(s) against the order {' -> '.join(ORDER)} of module/ "
              f"or {levels} of minihost/", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
