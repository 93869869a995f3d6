#!/usr/bin/env python3
"""The kit's module graph: which module calls which, its cycles, and whether the layers hold.

    kit_layers.py [--check] OBJECT...     the symbol graph of the kit's built objects
    kit_layers.py --includes SRC_KIT_DIR  the graph of the kit's #include lines
    kit_layers.py --self-test             the check itself, on a small made-up graph

A module is a source file pair under src/kit (dos/fatal, serial/com_driver). In the symbol
graph, module A calls module B when an undefined symbol of A's object is defined (strongly) in
B's; inline functions and templates, defined weakly wherever they are used, tie nothing.

The layers, from the bottom up; a module may call its own layer and the layers under it:
    state      the DoorState records
    util       strings, numbers, reals, dates, paths, heap strings; the reporting hooks
    dos        the DOS file calls, text streams, memory blocks, record files, the fatal path
    devices    the local console (screen, keyboard, ANSI) and the serial port (the driver,
               the hang-up and off-hook dialogue)
    core       output, input, display, sysop and the BBS files, which call one another where
               each output call polls the sysop's keys and each wait runs the time checks
    lifecycle  start-up, shutdown and the exit report
util, dos and devices are the bottom layer: what they report and the call's policy reach them
through hooks the kit's start-up installs, and no two of their modules call each other in a
circle. With --check, a call against the layers, a cycle in an acyclic layer, a module in no
layer, a layer with no module, or no kit object at all fails the run.
"""

import fnmatch
import os
import subprocess
import sys

LAYERS = [
    ("state", ["door_state"]),
    ("util", ["util/*"]),
    ("dos", ["dos/*"]),
    ("devices", ["console/*", "serial/*"]),
    ("core", ["output/*", "input/*", "display/*", "sysop/*", "bbs/*"]),
    ("lifecycle", ["lifecycle/*"]),
]
ACYCLIC_LAYERS = {"state", "util", "dos", "devices"}

STRONG_DEFINITIONS = set("TDBRGS")


def layer_of(module):
    for rank, (name, patterns) in enumerate(LAYERS):
        if any(fnmatch.fnmatchcase(module, p) for p in patterns):
            return rank, name
    return None, None


def module_of_object(path):
    norm = path.replace(os.sep, "/")
    cut = norm.rfind("src/kit/")
    if cut < 0:
        return None
    name = norm[cut + len("src/kit/"):]
    for suffix in (".cpp.o", ".o"):
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return None


def read_symbols(path):
    """(defined, undefined) symbol sets of one object file."""
    out = subprocess.run(["nm", "-P", path], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind in STRONG_DEFINITIONS:
            defined.add(name)
    return defined, undefined


def symbol_graph(objects):
    """module -> {called module: [symbols]}"""
    defined_in, needs = {}, {}
    for path in objects:
        module = module_of_object(path)
        if module is None:
            continue
        defined, undefined = read_symbols(path)
        needs[module] = undefined
        for sym in defined:
            defined_in[sym] = module
    graph = {m: {} for m in needs}
    for module, undefined in needs.items():
        for sym in undefined:
            target = defined_in.get(sym)
            if target is not None and target != module:
                graph[module].setdefault(target, []).append(sym)
    return graph


def include_graph(kit_dir):
    graph = {}
    for root, _dirs, files in os.walk(kit_dir):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, f)
            module = os.path.relpath(path, kit_dir).replace(os.sep, "/").rsplit(".", 1)[0]
            edges = graph.setdefault(module, {})
            with open(path, encoding="latin-1") as src:
                for line in src:
                    line = line.strip()
                    if line.startswith('#include "kit/'):
                        target = line[len('#include "kit/'):].split('"')[0].rsplit(".", 1)[0]
                        if target != module:
                            edges.setdefault(target, []).append(line)
    for edges in list(graph.values()):
        for target in edges:
            graph.setdefault(target, {})
    return graph


def cycles(graph):
    """The strongly connected components of more than one module (Tarjan), largest first."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(found, key=lambda c: (-len(c), c))


def demangle(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    return out.stdout.split("\n")[: len(symbols)] if out.returncode == 0 else symbols


def layer_faults(graph, found):
    faults = []
    for module in sorted(graph):
        rank, name = layer_of(module)
        if rank is None:
            faults.append(f"{module}: in no layer (add it to LAYERS in {os.path.basename(__file__)})")
            continue
        for target, syms in sorted(graph[module].items()):
            trank, tname = layer_of(target)
            if trank is not None and trank > rank:
                names = ", ".join(sorted(demangle(sorted(syms))))
                faults.append(f"{module} ({name}) calls up into {target} ({tname}): {names}")
    for number, component in enumerate(found, 1):
        caught = [m for m in component if layer_of(m)[1] in ACYCLIC_LAYERS]
        if caught:
            faults.append(f"cycle {number} holds modules of an acyclic layer: {' '.join(caught)}")
    # A layer that matches nothing means a folder was renamed or the objects are not the kit's:
    # the check would otherwise pass on a graph it does not describe.
    present = {layer_of(m)[1] for m in graph}
    for name, _patterns in LAYERS:
        if name not in present:
            faults.append(f"layer {name}: no module found")
    return faults


def self_test():
    """The check on a made-up graph: each kind of fault is found, and a sound graph passes."""
    sound = {
        "door_state": {},
        "util/strings": {"door_state": ["door"]},
        "dos/text_file": {"util/strings": ["trim"]},
        "serial/com_driver": {"dos/text_file": ["text_write"]},
        "output/output_core": {"serial/com_driver": ["com_send"], "input/key_wait": ["wait_key"]},
        "input/key_wait": {"output/output_core": ["out_raw"]},
        "lifecycle/startup": {"output/output_core": ["out_raw"]},
    }
    failures = []

    def expect(what, graph, wanted):
        faults = layer_faults(graph, cycles(graph))
        if wanted is None and faults:
            failures.append(f"{what}: unexpected faults {faults}")
        elif wanted is not None and not any(wanted in f for f in faults):
            failures.append(f"{what}: no fault containing {wanted!r} in {faults}")

    expect("a sound graph", sound, None)
    up = {m: dict(e) for m, e in sound.items()}
    up["dos/text_file"]["output/output_core"] = ["out_line"]
    expect("a call up", up, "dos/text_file (dos) calls up into output/output_core (core)")
    circle = {m: dict(e) for m, e in sound.items()}
    circle["util/strings"]["util/numbers"] = ["int_str"]
    circle["util/numbers"] = {"util/strings": ["trim"]}
    expect("a cycle in util", circle, "holds modules of an acyclic layer: util/numbers util/strings")
    stray = {m: dict(e) for m, e in sound.items()}
    stray["tools/extra"] = {}
    expect("a module in no layer", stray, "tools/extra: in no layer")
    missing = {m: e for m, e in sound.items() if not m.startswith("lifecycle/")}
    expect("an empty layer", missing, "layer lifecycle: no module found")
    for failure in failures:
        print("self-test: " + failure)
    print("self-test: " + ("failed" if failures else "every fault found, the sound graph passes"))
    return 1 if failures else 0


def main(argv):
    check = "--check" in argv
    # A CMake list ($<TARGET_OBJECTS:kit> in a test command) arrives as one ;-separated argument.
    args = [part for a in argv if a != "--check" for part in a.split(";") if part]
    if args == ["--self-test"]:
        return self_test()
    missing = [a for a in args if not a.startswith("--") and not os.path.isfile(a)]
    if missing:
        print("no such object: " + " ".join(missing), file=sys.stderr)
        return 2
    if len(args) == 2 and args[0] == "--includes":
        graph, what = include_graph(args[1]), "#include graph"
    elif args and not args[0].startswith("--"):
        graph, what = symbol_graph(args), "symbol graph"
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    edges = sum(len(e) for e in graph.values())
    found = cycles(graph)
    print(f"{what}: {len(graph)} modules, {edges} calls between them")
    if not found:
        print("no cycles")
    for number, component in enumerate(found, 1):
        subsystems = sorted({m.split("/")[0] for m in component})
        print(f"cycle {number}: {len(component)} modules of {len(subsystems)} subsystems ({' '.join(subsystems)}):")
        print("    " + " ".join(component))
    faults = layer_faults(graph, found) if what == "symbol graph" else []
    if what == "symbol graph" and not graph:
        faults.append("no kit object among the files given")
    for fault in faults:
        print("layer fault: " + fault)
    if what == "symbol graph" and not faults:
        print("layers hold: " + " < ".join(name for name, _ in LAYERS))
    return 1 if check and faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
