# SPDX-License-Identifier: MIT
# Traces one walk of the walker, a line at a time, under gdb's Python:
#   TRACE_WALK=W TRACE_OUTPUT=O TRACE_WORK=D gdb -nx -batch -x trace.py walker
# TRACE_WALK is a JSON file that says which walk and how its lines are
# numbered (.ci/docs/trace-walks.sh writes it), TRACE_OUTPUT where the trace
# goes (JSON), TRACE_WORK where the walker's reports and errors go.
# TRACE_RANDOMIZE=1 runs the walker with address randomisation on.
#
# Each line of the walk that runs is a step: the line, numbered as the docs
# show the walk; what its elements reported meanwhile (looks and moves); the
# list after it; and each iterator the walk holds then, by name, with its
# place and the library's verdict on it, read from libstdc++'s own record of
# the list's iterators. An iterator counts only while that record holds it.
# Where std::remove returns to the walk, its result is a step of its own.
# Where the library stops the walk, the last step is the line it stopped in,
# with the library's "Error:" sentence; each iterator that sentence involves
# must have the state the trace gives it, or the trace fails: a change in how
# the library keeps its record fails here, not in a wrong picture.
# A trace holds no address: it is the same on every run.
import json
import os
import re
import sys

import gdb

STEP_LIMIT = 400


class TraceError(Exception):
    pass


def fail(why):
    raise TraceError(why)


walk = json.load(open(os.environ["TRACE_WALK"], encoding="utf-8"))
output_path = os.environ["TRACE_OUTPUT"]
work = os.environ["TRACE_WORK"]
events_path = os.path.join(work, walk["slug"] + ".events")
errors_path = os.path.join(work, walk["slug"] + ".errors")
# The walk's own lines: each source line that is one of the lines shown.
line_of = {int(source): shown for shown, source in enumerate(walk["source_lines"], start=1)}

gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set debuginfod enabled off")
gdb.execute("set startup-with-shell on")
gdb.execute(
    "set disable-randomization " + ("off" if os.environ.get("TRACE_RANDOMIZE") == "1" else "on")
)

last_signal = {"name": None}


def on_stop(event):
    if isinstance(event, gdb.SignalEvent):
        last_signal["name"] = event.stop_signal


gdb.events.stop.connect(on_stop)

base_type = gdb.lookup_type("__gnu_debug::_Safe_iterator_base")
sequence_type = gdb.lookup_type("__gnu_debug::_Safe_sequence_base")


def is_walk_frame(frame):
    function = frame.function()
    # gdb names a function with its parameters' types.
    return function is not None and function.name.startswith(walk["function"] + "(")


def walk_frame():
    frame = gdb.newest_frame()
    while frame is not None and not is_walk_frame(frame):
        frame = frame.older()
    return frame


def shown_line(frame):
    sal = frame.find_sal()
    if sal.symtab is None or os.path.basename(sal.symtab.filename) != walk["file"]:
        return None
    return line_of.get(sal.line)


def storage(frame):
    """The list: its elements' first and end addresses, size, and record."""
    value = frame.read_var("list").referenced_value()
    implementation = None
    # The checked vector wraps the plain one, which holds the storage.
    for field in value.type.strip_typedefs().fields():
        if field.is_base_class and (field.type.strip_typedefs().tag or "").startswith("std::__cxx1998::vector<"):
            implementation = value.cast(field.type)["_M_impl"]
    if implementation is None:
        fail("the list has no plain vector inside it: not libstdc++'s checked vector")
    element_type = implementation["_M_start"].type.strip_typedefs().target()
    record = value.cast(sequence_type)
    return {
        "start": int(implementation["_M_start"]),
        "finish": int(implementation["_M_finish"]),
        "size": element_type.sizeof,
        "version": int(record["_M_version"]),
        "record": record,
        "first": implementation["_M_start"],
    }


def recorded(list_storage):
    """The address of each iterator the library's record holds for the list."""
    held = set()
    for head in ("_M_iterators", "_M_const_iterators"):
        node = list_storage["record"][head]
        while int(node) != 0:
            held.add(int(node))
            node = node.dereference()["_M_next"]
    return held


def elements(list_storage):
    first = list_storage["first"]
    count = (list_storage["finish"] - list_storage["start"]) // list_storage["size"]
    return [[int((first + i).dereference()["origin_"]), int((first + i).dereference()["value_"])]
            for i in range(count)]


def current_of(iterator):
    """The address a checked iterator holds: its plain iterator's pointer."""
    for field in iterator.type.strip_typedefs().fields():
        if field.is_base_class:
            base = iterator.cast(field.type)
            if field.type.strip_typedefs().tag.startswith("__gnu_cxx::__normal_iterator"):
                return int(base["_M_current"])
            if field.type.strip_typedefs().tag.startswith("__gnu_debug::_Safe_iterator<"):
                return current_of(base)
    fail("an iterator of a type the tracer does not know: " + str(iterator.type))


def verdict(iterator, list_storage):
    """The library's view of a checked iterator: invalidated (singular),
    past-the-end, or valid (dereferenceable)."""
    node = iterator.cast(base_type)
    if int(node["_M_sequence"]) == 0 or int(node["_M_version"]) != list_storage["version"]:
        return "invalidated"
    if current_of(iterator) == list_storage["finish"]:
        return "past-the-end"
    return "valid"


def place(address, list_storage):
    offset = address - list_storage["start"]
    if offset % list_storage["size"] != 0:
        fail("an iterator between two elements")
    return offset // list_storage["size"]


def is_checked_iterator(value_type):
    tag = value_type.strip_typedefs().tag or ""
    return tag.startswith("__gnu_debug::_Safe_iterator<")


def is_reverse_iterator(value_type):
    tag = value_type.strip_typedefs().tag or ""
    return tag.startswith("std::reverse_iterator<") and is_checked_iterator(
        value_type.strip_typedefs().template_argument(0))


# The language's names for a range-for's hidden pair; GCC calls them so.
HIDDEN_NAMES = {"__for_begin": "__begin", "__for_end": "__end"}


def held_iterators(frame, list_storage, held, names=None):
    """Each iterator in scope that the library's record holds, outermost
    first, as the walk declares them. At a stop, NAMES (a dict) takes each
    one's name by its address, for the library's message."""
    at_stop = names is not None
    blocks = []
    block = frame.block()
    while block is not None:
        blocks.append(block)
        if block.function is not None:
            break
        block = block.superblock
    found = []
    for block in reversed(blocks):
        for symbol in block:
            if not symbol.is_variable or symbol.name == "list":
                continue
            value = symbol.value(frame)
            name = HIDDEN_NAMES.get(symbol.name, symbol.name)
            if is_checked_iterator(value.type):
                if int(value.cast(base_type).address) in held:
                    found.append(described(name, value, list_storage))
                    ask_library(symbol.name, found[-1], at_stop)
                    if at_stop:
                        names[int(value.address)] = name
            elif is_reverse_iterator(value.type):
                base = value["current"]
                if int(base.cast(base_type).address) in held:
                    found.extend(reverse_described(name, base, list_storage))
                    ask_library(symbol.name + ".current", found[-2], at_stop, reverse=True)
                    ask_library(symbol.name + ".current", found[-1], at_stop)
                    if at_stop:
                        names[int(base.address)] = name + ".base()"
    return found


def ask_library(expression, described_one, at_stop, reverse=False):
    """The library's own verdict on the iterator EXPRESSION names, from its
    own tests of it, called in the walker: it must be the trace's. With
    REVERSE, EXPRESSION is a reverse iterator's base(), and the verdict the
    reverse iterator's: it reads the element before its base(), so it is
    valid where the library lets its base() step back, and past the reverse
    end at begin(). Not at a stop, where the walker is aborting and the
    library's message says its verdicts instead."""
    if at_stop:
        return
    answers = {}
    for test in ("_M_singular", "_M_dereferenceable", "_M_is_end", "_M_decrementable"):
        answers[test] = bool(gdb.parse_and_eval("(%s).%s()" % (expression, test)))
    if reverse:
        library = ("invalidated" if answers["_M_singular"] else "valid" if answers["_M_decrementable"]
                   else "past-the-end")
    else:
        library = ("invalidated" if answers["_M_singular"] else "valid" if answers["_M_dereferenceable"]
                   else "past-the-end" if answers["_M_is_end"] else None)
    if library != described_one["verdict"]:
        fail("the library takes %s as %s, where the trace says %s"
             % (described_one["name"], library or "neither valid nor past-the-end", described_one["verdict"]))


def described(name, iterator, list_storage):
    return {"name": name, "place": place(current_of(iterator), list_storage),
            "verdict": verdict(iterator, list_storage)}


def reverse_described(name, base, list_storage):
    """A reverse iterator stands one place before its base(): at rend() its
    base() is begin(), and it is past the reverse end."""
    below = described(name + ".base()", base, list_storage)
    position = dict(below, name=name, place=below["place"] - 1)
    if below["verdict"] != "invalidated":
        position["verdict"] = "past-the-end" if below["place"] == 0 else "valid"
    return [position, below]


def read_events(stream):
    events = []
    ended = None
    for line in stream.read().splitlines():
        words = line.split()
        numbers = [int(word) for word in words[1:]]
        if words[0] == "look":
            events.append({"look": numbers[0], "list": pairs(numbers[1:])})
        elif words[0] == "move":
            events.append({"move": numbers})
        elif words[0] == "end":
            ended = pairs(numbers)
        else:
            fail("the walker reported what the tracer does not know: " + line)
    return events, ended


def pairs(numbers):
    return [numbers[i:i + 2] for i in range(0, len(numbers), 2)]


# The library's sentence: its "Error:" line and the lines it wraps onto; and
# each iterator it involves: its address, and its state.
def library_stop(text):
    lines = text.splitlines()
    message = ""
    for i, line in enumerate(lines):
        if line.startswith("Error: "):
            message = line
            for more in lines[i + 1:]:
                if not more.strip():
                    break
                message += " " + more.strip()
            break
    involved = []
    for match in re.finditer(r'iterator "([^"]*)" @ (0x[0-9a-f]+) \{[^}]*?state = ([^;]*);', text):
        involved.append({"as": match.group(1), "address": int(match.group(2), 16),
                         "state": match.group(3)})
    return message, involved


LIBRARY_STATE = {"invalidated": "singular", "past-the-end": "past-the-end", "valid": "dereferenceable"}


class Layout:
    """The walker's checked iterator types, and where the checked base, which
    the record links, sits in each."""

    def __init__(self, frame):
        vector = str(frame.read_var("list").type.target().strip_typedefs())
        self.types = [gdb.lookup_type(vector + "::" + kind) for kind in ("iterator", "const_iterator")]
        offsets = set()
        for iterator_type in self.types:
            probe = gdb.Value(4096).cast(iterator_type.pointer()).dereference()
            offsets.add(int(probe.cast(base_type).address) - 4096)
        if len(offsets) != 1:
            fail("the list's iterator and const_iterator differ in layout")
        self.offset = offsets.pop()

    def at(self, whole_address):
        return gdb.Value(whole_address).cast(self.types[0].pointer()).dereference()


def check_involved(involved, list_storage, held, layout, names):
    """Each iterator the library's message involves is one its record holds,
    with the state the trace would give it: the walk's, by its name, or a
    temporary of the line's (null); and its place."""
    if not involved:
        fail("the library's message involves no iterator")
    checked = []
    for one in involved:
        # The message gives the whole iterator's address; the record, that of
        # its checked base.
        if one["address"] + layout.offset not in held:
            fail('the library involves an iterator "%s" that its record does not hold' % one["as"])
        iterator = layout.at(one["address"])
        ours = verdict(iterator, list_storage)
        if not one["state"].startswith(LIBRARY_STATE[ours]):
            fail('the library says iterator "%s" is %s, where the trace says %s' % (one["as"], one["state"], ours))
        checked.append({"as": one["as"], "name": names.get(one["address"]), "state": one["state"],
                        "place": place(current_of(iterator), list_storage)})
    return checked


def returned_held(result, list_storage, held, layout):
    """A returned iterator has no address of its own to the debugger: it is
    held where the record holds an iterator of the same place and version."""
    for node_address in held:
        other = layout.at(node_address - layout.offset)
        if current_of(other) == current_of(result) and int(other.cast(base_type)["_M_version"]) == int(
                result.cast(base_type)["_M_version"]):
            return True
    return False


class RemoveCalled(gdb.Breakpoint):
    """std::remove, called from the walk itself: the walk's result from it is
    read where it returns, before the line goes on."""

    def __init__(self):
        super().__init__("std::remove", internal=True)
        self.hit = False

    def stop(self):
        caller = gdb.selected_frame().older()
        self.hit = caller is not None and is_walk_frame(caller)
        return self.hit


def take_step(frame, running, events, first, names=None):
    """The step of the line RUNNING; NAMES as held_iterators takes it."""
    if running is None:
        fail("a step ran a line the walk does not show")
    list_storage = storage(frame)
    if list_storage["start"] != first:
        fail("the list's storage moved, and the iterators' places would mean nothing")
    held = recorded(list_storage)
    reported, ended = read_events(events)
    if ended is not None:
        fail("the walker ended in the middle of the walk")
    step = {"line": running, "events": reported, "list": elements(list_storage),
            "iterators": held_iterators(frame, list_storage, held, names)}
    return step, list_storage, held


def trace_walk():
    gdb.execute("break " + walk["function"], to_string=True)
    remove = RemoveCalled() if "std::remove(" in "\n".join(walk["code"]) else None
    gdb.execute("run %s 3>%s 2>%s" % (walk["slug"], events_path, errors_path), to_string=True)
    frame = gdb.selected_frame()
    if not is_walk_frame(frame):
        fail("the walker did not reach " + walk["function"])
    layout = Layout(frame)
    first = storage(frame)["start"]
    events = open(events_path, encoding="utf-8")
    steps = []
    running = shown_line(frame)
    stop = None
    while True:
        if len(steps) >= STEP_LIMIT:
            fail("more than %d steps" % STEP_LIMIT)
        if remove is not None:
            remove.hit = False
        gdb.execute("next", to_string=True)
        if last_signal["name"] is None and remove is not None and remove.hit:
            gdb.execute("finish", to_string=True)
            result = gdb.history(0)
        if last_signal["name"] is not None:
            frame = walk_frame()
            if last_signal["name"] != "SIGABRT" or frame is None:
                fail("the walk stopped with %s, not by the library's checking" % last_signal["name"])
            names = {}
            step, list_storage, held = take_step(frame, shown_line(frame), events, first, names)
            message, involved = library_stop(open(errors_path, encoding="utf-8").read())
            if not message:
                fail('the library stopped the walk with no "Error:" line')
            stop = {"message": message, "involved": check_involved(involved, list_storage, held, layout, names)}
            steps.append(step)
            break
        frame = gdb.selected_frame()
        if not is_walk_frame(frame):
            fail("the walk returned without stopping at its closing brace")
        if remove is not None and remove.hit:
            # std::remove has returned to the walk; its line goes on.
            step, list_storage, held = take_step(frame, running, events, first)
            if not returned_held(result, list_storage, held, layout):
                fail("the library's record does not hold what std::remove returned")
            step["iterators"].append(described("std::remove's result", result, list_storage))
            step["returned"] = "std::remove"
            steps.append(step)
            continue
        steps.append(take_step(frame, running, events, first)[0])
        running = shown_line(frame)
        if running is None:
            # At the closing brace: the walk's last line has run.
            break
    if stop is None:
        gdb.execute("continue", to_string=True)
        if last_signal["name"] is not None:
            fail("the walker ended with %s after the walk" % last_signal["name"])
    more, ended = read_events(events)
    if more:
        fail("the walk looked or moved after its last line")
    if stop is None and ended != steps[-1]["list"]:
        fail("the list the walker reports at its end, %s, is not the one its last step left, %s" % (ended, steps[-1]["list"]))
    if stop is None and walk["plain"] is not None:
        # Run to its end, the walk is what the plain program runs too.
        left = [value for _, value in ended]
        same = "right" if left == walk["right"] else "leaves " + ", ".join(str(value) for value in left)
        if walk["plain"] != same:
            fail("the walk ran to its end here, leaving %s, but the plain program did otherwise: %s"
                 % (left, walk["plain"]))
    if stop is not None:
        stop["plain"] = walk["plain"]
    return {"slug": walk["slug"], "name": walk["name"], "kind": walk["kind"], "code": walk["code"],
            "start": walk["start"], "right": walk["right"], "steps": steps, "stop": stop}


try:
    trace = trace_walk()
    with open(output_path, "w", encoding="utf-8") as out:
        json.dump(trace, out, indent=1)
        out.write("\n")
except (TraceError, gdb.error) as error:
    sys.stderr.write("trace.py: %s: %s\n" % (walk["slug"], error))
    sys.stderr.flush()
    os._exit(1)
sys.stdout.flush()
os._exit(0)
