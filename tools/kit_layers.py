#!/usr/bin/env python3
"""The kit's module graph: which module calls or includes which, its cycles, and whether the
layers hold.

    kit_layers.py [--check] OBJECT...                  the symbol graph of the kit's built objects
    kit_layers.py [--check] --includes SRC_KIT_DIR [--baseline FILE]
                                                       the graph of the kit's #include lines
    kit_layers.py --includes SRC_KIT_DIR --write-baseline FILE
                                                       records the include cycles' edges in FILE
    kit_layers.py --self-test                          the check itself, on small made-up graphs

A module is a source file pair under src/kit (dos/fatal, serial/com_driver), or one of the two
libraries the kit builds on, src/formats (formats/field) and src/pc (pc/files). In the symbol
graph, module A calls module B when an undefined symbol of A's object is defined (strongly) in
B's; inline functions and templates, defined weakly wherever they are used, tie nothing. In the
include graph, A includes B when A's header or source has an #include "kit/B.h" line (or
"formats/B.h", "pc/B.h"); a record header (*_state.h, the serial rings) is a module of its own.
The include graph reads src/formats beside the kit's directory too; pc's own includes are pc's.

The layers, from the bottom up; a module may call its own layer and the layers under it:
    formats    the BBS files' layouts, field readers and writers, MBF reals: they depend on
               nothing, neither on the machine nor on the kit
    pc         the virtual PC: nothing of the kit
    state      the DoorState records: door_state and each subsystem's *_state.h
    util       strings, numbers, reals, dates, paths, heap strings; the reporting hooks
    dos        the DOS file calls, text streams, memory blocks, record files, the fatal path
    devices    the local console (screen, keyboard, ANSI) and the serial port (the driver,
               the hang-up and off-hook dialogue)
    core       output, input, display, sysop and the BBS files, which call one another where
               each output call polls the sysop's keys and each wait runs the time checks
    lifecycle  start-up, shutdown and the exit report
util, dos and devices are the bottom layer: what they report and the call's policy reach them
through hooks the kit's start-up installs, and no two of their modules call each other in a
circle. The include graph holds the same layers, except that the records are built of util's
value types (BoundedString, HeapString, the byte-image fields), so state may include util.

The core's modules call and include one another in a cycle; each cycle is printed with its
edges. With --baseline, the include cycles' edges must all be among those the file records
(one "A -> B" a line): the cycle may shrink, never grow. With --check, a call or an include
against the layers, a cycle in an acyclic layer, an include cycle's edge the baseline lacks, a
module in no layer, a layer with no module, or no kit object at all fails the run.
"""

import fnmatch
import os
import subprocess
import sys

LAYERS = [
    ("formats", ["formats/*"]),
    ("pc", ["pc/*"]),
    ("state", ["door_state", "*/*_state", "serial/ring_buffer"]),
    ("util", ["util/*"]),
    ("dos", ["dos/*"]),
    ("devices", ["console/*", "serial/*"]),
    ("core", ["output/*", "input/*", "display/*", "sysop/*", "bbs/*"]),
    ("lifecycle", ["lifecycle/*"]),
]
ACYCLIC_LAYERS = {"formats", "state", "util", "dos", "devices"}
# The source roots an #include line names modules of, and the directories beside the kit's that
# the include graph reads as well.
INCLUDE_ROOTS = ("kit/", "formats/", "pc/")
SIBLING_DIRS = ("formats",)
# (layer, layer it may include besides its own and those below), for the include graph only.
INCLUDES_UP_ALLOWED = {("state", "util")}

STRONG_DEFINITIONS = set("TDBRGS")


def layer_of(module):
    for rank, (name, patterns) in enumerate(LAYERS):
        if any(fnmatch.fnmatchcase(module, p) for p in patterns):
            return rank, name
    return None, None


def module_of_object(path):
    """The module of an object file: "dos/fatal" for src/kit/dos/fatal.cpp.o, "pc/files" and
    "formats/field" for the libraries under the kit; None for anything else."""
    norm = path.replace(os.sep, "/")
    for root, prefix in (("src/kit/", ""), ("src/formats/", "formats/"), ("src/pc/", "pc/")):
        cut = norm.rfind(root)
        if cut < 0:
            continue
        name = norm[cut + len(root):]
        for suffix in (".cpp.o", ".o"):
            if name.endswith(suffix):
                return prefix + name[: -len(suffix)]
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


def included_module(line):
    """The module an #include line names ("dos/fatal", "formats/field", "pc/files"), or None."""
    if not line.startswith('#include "'):
        return None
    name = line[len('#include "'):].split('"')[0].rsplit(".", 1)[0]
    for root in INCLUDE_ROOTS:
        if name.startswith(root):
            return name[len("kit/"):] if root == "kit/" else name
    return None


def read_includes(graph, src_dir, prefix):
    """Adds the modules of src_dir (named prefix + their path) and their #include lines."""
    for root, _dirs, files in os.walk(src_dir):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, f)
            relative = prefix + os.path.relpath(path, src_dir).replace(os.sep, "/")
            module = relative.rsplit(".", 1)[0]
            edges = graph.setdefault(module, {})
            with open(path, encoding="latin-1") as src:
                for line in src:
                    target = included_module(line.strip())
                    if target is not None and target != module:
                        edges.setdefault(target, []).append(relative)


def include_graph(kit_dir):
    """module -> {included module: [the files whose #include lines name it]}"""
    graph = {}
    read_includes(graph, kit_dir, "")
    for sibling in SIBLING_DIRS:
        sibling_dir = os.path.join(os.path.dirname(os.path.normpath(kit_dir)), sibling)
        if os.path.isdir(sibling_dir):
            read_includes(graph, sibling_dir, sibling + "/")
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


def cycle_edges(graph, component):
    """The edges between the modules of one cycle, as sorted (from, to) pairs."""
    members = set(component)
    return sorted((m, t) for m in component for t in graph[m] if t in members)


def read_baseline(path):
    """The (from, to) edges a baseline file records: "A -> B" lines; '#' starts a comment."""
    edges = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = [p.strip() for p in line.split("->")]
            if len(parts) != 2 or not all(parts):
                raise ValueError(f"{path}:{number}: not an edge of the form 'A -> B': {line}")
            edges.add((parts[0], parts[1]))
    return edges


def write_baseline(path, graph, found):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The edges of the kit's include cycles (tools/kit_layers.py --includes --baseline):\n")
        f.write("# an include that adds an edge to a cycle fails the check. Rewrite it with\n")
        f.write("#   tools/kit_layers.py --includes src/kit --write-baseline tools/kit_include_cycles.txt\n")
        f.write("# once a cycle has shrunk.\n")
        for component in found:
            for a, b in cycle_edges(graph, component):
                f.write(f"{a} -> {b}\n")


def baseline_faults(graph, found, baseline):
    """The include cycles' edges the baseline does not record."""
    faults = []
    for component in found:
        for a, b in cycle_edges(graph, component):
            if (a, b) not in baseline:
                files = ", ".join(sorted(set(graph[a][b])))
                faults.append(f"{a} -> {b} ({files}) joins an include cycle the baseline does not hold")
    return faults


def demangle(symbols):
    out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True)
    return out.stdout.split("\n")[: len(symbols)] if out.returncode == 0 else symbols


def layer_faults(graph, found, includes=False):
    """What breaks the layers: a module in no layer, an edge up, a cycle of the bottom layer, a
    layer without modules. In the include graph (includes) the records may include util."""
    faults = []
    for module in sorted(graph):
        rank, name = layer_of(module)
        if rank is None:
            faults.append(f"{module}: in no layer (add it to LAYERS in {os.path.basename(__file__)})")
            continue
        for target, syms in sorted(graph[module].items()):
            trank, tname = layer_of(target)
            if trank is None or trank <= rank:
                continue
            if includes:
                if (name, tname) not in INCLUDES_UP_ALLOWED:
                    files = ", ".join(sorted(set(syms)))
                    faults.append(f"{module} ({name}) includes up into {target} ({tname}): {files}")
            else:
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
    """The checks on made-up graphs: each kind of fault is found, and a sound graph passes."""
    sound = {
        "formats/field": {},
        "pc/files": {"formats/field": ["text_at"]},
        "door_state": {},
        "util/strings": {"door_state": ["door"], "formats/field": ["put_text"]},
        "dos/text_file": {"util/strings": ["trim"], "pc/files": ["open_file"]},
        "serial/com_driver": {"dos/text_file": ["text_write"]},
        "output/output_core": {"serial/com_driver": ["com_send"], "input/key_wait": ["wait_key"]},
        "input/key_wait": {"output/output_core": ["out_raw"]},
        "lifecycle/startup": {"output/output_core": ["out_raw"]},
    }
    # The same shape as #include lines: the records include util's value types.
    sound_includes = {m: dict(e) for m, e in sound.items()}
    sound_includes["door_state"] = {"output/output_state": ["door_state.h"], "formats/field": ["door_state.h"]}
    sound_includes["output/output_state"] = {"util/bounded_string": ["output/output_state.h"]}
    sound_includes["util/bounded_string"] = {}
    failures = []

    def expect(what, graph, wanted, includes=False, baseline=None):
        found = cycles(graph)
        faults = layer_faults(graph, found, includes)
        if baseline is not None:
            faults += baseline_faults(graph, found, baseline)
        if wanted is None and faults:
            failures.append(f"{what}: unexpected faults {faults}")
        elif wanted is not None and not any(wanted in f for f in faults):
            failures.append(f"{what}: no fault containing {wanted!r} in {faults}")

    def changed(graph, module, target, evidence):
        copy = {m: dict(e) for m, e in graph.items()}
        copy.setdefault(module, {})[target] = [evidence]
        copy.setdefault(target, {})
        return copy

    expect("a sound graph", sound, None)
    up = changed(sound, "dos/text_file", "output/output_core", "out_line")
    expect("a call up", up, "dos/text_file (dos) calls up into output/output_core (core)")
    circle = changed(changed(sound, "util/strings", "util/numbers", "int_str"), "util/numbers", "util/strings", "trim")
    expect("a cycle in util", circle, "holds modules of an acyclic layer: util/numbers util/strings")
    stray = changed(sound, "tools/extra", "door_state", "door")
    expect("a module in no layer", stray, "tools/extra: in no layer")
    expect("formats that call the machine", changed(sound, "formats/field", "pc/files", "open_file"),
           "formats/field (formats) calls up into pc/files (pc)")
    expect("the machine that calls the kit", changed(sound, "pc/files", "dos/text_file", "text_write"),
           "pc/files (pc) calls up into dos/text_file (dos)")
    missing = {m: e for m, e in sound.items() if not m.startswith("lifecycle/")}
    expect("an empty layer", missing, "layer lifecycle: no module found")

    core_cycle = {("input/key_wait", "output/output_core"), ("output/output_core", "input/key_wait")}
    expect("sound includes", sound_includes, None, includes=True, baseline=core_cycle)
    record_up = changed(sound_includes, "output/output_state", "dos/text_file", "output/output_state.h")
    expect("formats that include the kit", changed(sound_includes, "formats/field", "util/strings", "formats/field.h"),
           "formats/field (formats) includes up into util/strings (util): formats/field.h", includes=True)
    expect("a record that includes dos", record_up,
           "output/output_state (state) includes up into dos/text_file (dos): output/output_state.h", includes=True)
    expect("a record's value types as a call", changed(sound, "door_state", "util/strings", "trim"),
           "door_state (state) calls up into util/strings (util)")
    grown = changed(sound_includes, "input/key_wait", "lifecycle/startup", "input/key_wait.cpp")
    grown = changed(grown, "lifecycle/startup", "input/key_wait", "lifecycle/startup.cpp")
    expect("an include cycle that grew", grown,
           "input/key_wait -> lifecycle/startup (input/key_wait.cpp) joins an include cycle", includes=True,
           baseline=core_cycle)
    shrunk = changed(sound_includes, "input/key_wait", "util/strings", "input/key_wait.cpp")
    shrunk["input/key_wait"].pop("output/output_core")
    expect("an include cycle that shrank", shrunk, None, includes=True, baseline=core_cycle)
    for line, wanted in (('#include "kit/dos/fatal.h"', "dos/fatal"), ('#include "formats/field.h"', "formats/field"),
                         ('#include "pc/files.h"', "pc/files"), ('#include "board_files/drop_files.h"', None),
                         ("#include <cstdint>", None)):
        if included_module(line) != wanted:
            failures.append(f"{line}: read as {included_module(line)!r}, not {wanted!r}")
    for failure in failures:
        print("self-test: " + failure)
    print("self-test: " + ("failed" if failures else "every fault found, the sound graphs pass"))
    return 1 if failures else 0


def parse_args(argv):
    """{"check", "objects", "includes", "baseline", "write_baseline", "self_test"}, or None."""
    opts = {"check": False, "objects": [], "includes": None, "baseline": None,
            "write_baseline": None, "self_test": False}
    # A CMake list ($<TARGET_OBJECTS:kit> in a test command) arrives as one ;-separated argument.
    args = [part for a in argv for part in a.split(";") if part]
    valued = {"--includes": "includes", "--baseline": "baseline", "--write-baseline": "write_baseline"}
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--check":
            opts["check"] = True
        elif a == "--self-test":
            opts["self_test"] = True
        elif a in valued:
            if i + 1 >= len(args):
                return None
            opts[valued[a]] = args[i + 1]
            i += 1
        elif a.startswith("--"):
            return None
        else:
            opts["objects"].append(a)
        i += 1
    if opts["self_test"]:
        return opts if len(args) == 1 else None
    if opts["includes"] is None:
        wanted = opts["objects"] and not opts["baseline"] and not opts["write_baseline"]
    else:
        wanted = not opts["objects"]
    return opts if wanted else None


def print_cycles(graph, found):
    if not found:
        print("no cycles")
    for number, component in enumerate(found, 1):
        subsystems = sorted({m.split("/")[0] for m in component})
        print(f"cycle {number}: {len(component)} modules of {len(subsystems)} subsystems ({' '.join(subsystems)}):")
        print("    " + " ".join(component))
        edges = cycle_edges(graph, component)
        print(f"  its {len(edges)} edges:")
        for a, b in edges:
            print(f"    {a} -> {b}")


def main(argv):
    opts = parse_args(argv)
    if opts is None:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if opts["self_test"]:
        return self_test()
    if opts["includes"] is not None:
        if not os.path.isdir(opts["includes"]):
            print("no such directory: " + opts["includes"], file=sys.stderr)
            return 2
        graph, what = include_graph(opts["includes"]), "#include graph"
    else:
        missing = [a for a in opts["objects"] if not os.path.isfile(a)]
        if missing:
            print("no such object: " + " ".join(missing), file=sys.stderr)
            return 2
        graph, what = symbol_graph(opts["objects"]), "symbol graph"
    includes = what == "#include graph"

    edges = sum(len(e) for e in graph.values())
    found = cycles(graph)
    print(f"{what}: {len(graph)} modules, {edges} {'includes' if includes else 'calls'} between them")
    print_cycles(graph, found)
    if opts["write_baseline"]:
        write_baseline(opts["write_baseline"], graph, found)
        print(f"cycle edges recorded in {opts['write_baseline']}")
        return 0

    faults = layer_faults(graph, found, includes)
    if not graph:
        faults.append("no kit module among the files given")
    if opts["baseline"]:
        try:
            baseline = read_baseline(opts["baseline"])
        except (OSError, ValueError) as e:
            print(f"baseline: {e}", file=sys.stderr)
            return 2
        faults += baseline_faults(graph, found, baseline)
        held = {e for c in found for e in cycle_edges(graph, c)}
        gone = sorted(baseline - held)
        if gone:
            print(f"the include cycles lost {len(gone)} edges the baseline records (rewrite it with --write-baseline):")
            for a, b in gone:
                print(f"    {a} -> {b}")
    for fault in faults:
        print("layer fault: " + fault)
    if not faults:
        print("layers hold: " + " < ".join(name for name, _ in LAYERS))
    return 1 if opts["check"] and faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
