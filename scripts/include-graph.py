#!/usr/bin/env python3
"""Checks which way the includes of source/ point.

Reads every "..." include (rooted at source/) of every file below source/, then reports
 - the folder graph: for each folder (model, model/factory, engine/voice, ...) the folders it
   includes from;
 - loops between files and loops between folders (a folder loop means two folders depend on
   each other, so neither is below the other).
Exits 1 when there is a loop, 0 otherwise.
"""
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

files = {}
for folder, _, names in os.walk(root):
    for name in names:
        if name.endswith((".h", ".cpp")):
            path = os.path.relpath(os.path.join(folder, name), root)
            with open(os.path.join(root, path), encoding="utf-8") as f:
                files[path] = [i for i in include.findall(f.read()) if os.path.exists(os.path.join(root, i))]


def folder_of(path):
    return os.path.dirname(path)


def find_loops(graph):
    """Every elementary loop found by depth-first search (one per back edge)."""
    loops, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                loops.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return loops


file_graph = {f: set(incs) for f, incs in files.items()}
folder_graph = {}
for f, incs in files.items():
    edges = folder_graph.setdefault(folder_of(f), set())
    for i in incs:
        if folder_of(i) != folder_of(f):
            edges.add(folder_of(i))

print("folder -> folders it includes from")
for folder in sorted(folder_graph):
    print(f"  {folder:22} -> {', '.join(sorted(folder_graph[folder])) or '-'}")

file_loops = find_loops(file_graph)
folder_loops = find_loops(folder_graph)
for loop in file_loops:
    print("file loop:   " + " -> ".join(loop))
for loop in folder_loops:
    print("folder loop: " + " -> ".join(loop))

if not file_loops and not folder_loops:
    print(f"no loops: {len(files)} files, {len(folder_graph)} folders")
sys.exit(1 if file_loops or folder_loops else 0)
