#!/usr/bin/env python3
"""Generated collector games, a model of what their dispose methods must do,
and the checks that hold the real program to it.

One integer seed makes one game in the `datafile` text format: a fixed
skeleton (a dispose method that dispatches on its object's mode member, a
maker of objects by source, the checksum walk) and a plan the seed chooses
(batches of objects, each with a step, a count, what its method does with its
object, where the method comes from, how the objects die; a live set; the
collector thread's switches; a tick budget; a churn of plain objects each
step). Every object a method may run for has an id; its method counts its
runs in an engine array indexed by id and notes the step of its first run.
After the last event the game runs a quiet stretch, prints the counts and
ends.

The model: an object that is never kept runs its method once; one that its
method keeps and the game releases runs it again when the keep lasted longer
than KEEP_BOUND_STEPS (the longest stretch the design allows between
collections of every generation, plus a margin), and may run it once or
twice when the keep was shorter; one kept for good runs once. A method whose
member may be 0 when the object's turn comes may not run at all, nor may an
object of a dropped chain whose newer neighbour's method ran first and kept
it for good (a collection of the young generations finds the chain's young
end alone). The checks,
each named in every failure with the seed and, for an object, its id:
  count     each object's runs against the model (none over, none under);
  lag       each method of a dropped object ran within LAG_STEPS steps of
            its drop (backlogs up to 100,000 objects);
  checksum  the game's walk of its live set every 100 steps equals the sum
            it keeps in plain numbers;
  cpu       no tick above CPU_BOUND_US of the collector's own main-thread
            CPU time (FARVANE_GC_STEP_LOG; the methods' bodies aside;
            SANITIZER_SLOWDOWN times that on a sanitizer build);
  rss       peak RSS within max(400 MB, 2 x live + 200 MB), and back within
            it for the live set left within 2 minutes of a drop (checked
            when the program is not a sanitizer build);
  run       the game ran to its end (exit code 0, its last line printed).

Usage:
  CollectorSuite.py sample FARVANE DATAFILE [--jobs N]   the CTest sample: the
      fixture seeds (CollectorSuiteSeeds.txt), seeds 1..SAMPLE_COUNT and one
      seed that changes each run (printed), small games, GROUP_SIZE a process
  CollectorSuite.py range FARVANE DATAFILE FROM TO [--size full|small]
      [--jobs N] [--cores LIST:LIST...] [--fixtures]   every seed of FROM..TO
      (full games a process each; the fixtures of the size first), a table
      of figures at the end
  CollectorSuite.py pairs FARVANE DATAFILE FROM TO [--size S] [--jobs N]
      [--cores ...] [--repeat R]   each game as it is and without dispose
      methods (the game itself runs each body where it drops its object),
      in turn on the same cores, R times each: the least main thread's CPU
      a step (the bodies aside), at most PACE_RATIO apart
  CollectorSuite.py one FARVANE DATAFILE SEED... [--size S] [--keep DIR]
  CollectorSuite.py game SEED... [--size S]   prints the game's text
  CollectorSuite.py selftest FARVANE DATAFILE   the checker's own test
Exit code 0 when every game passed, 1 otherwise.
"""
import argparse
import collections
import os
import random
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

# The longest stretch, in steps, between two collections of every
# generation that the collector's design allows (one opens at least every
# 200 ticks, kGCPace.wholeAfterQuietTicks, and takes some ticks of its own)
# plus a margin: a keep longer than this must have been seen by such a
# collection, so its release makes the method run again. The one place the
# suite takes it from.
KEEP_BOUND_STEPS = 600
# Each method of a dropped object runs within this many steps of the drop.
LAG_STEPS = 300
# Under the sanitizers a tick's time budget does a fraction of its work, so
# the methods' lag is held to the quiet stretch's end (the slack after the
# bound) there, not to the product build's bound.
SANITIZED_LAG_STEPS = LAG_STEPS + 50
lag_bound = LAG_STEPS
# The most main-thread CPU time a tick may take for the collector's own
# work, in microseconds.
CPU_BOUND_US = 100_000
# A sanitizer build runs the collector's loops about this many times slower
# (its bound on a tick's CPU is this many times the bound).
SANITIZER_SLOWDOWN = 3
# The main thread's CPU a step of a game with dispose methods (their bodies
# aside) against the same game without them, at most.
PACE_RATIO = 1.25
# The checksum walk's period, in steps.
CHECK_EVERY = 100
RSS_FLOOR_KB = 400 * 1024
RSS_MARGIN_KB = 200 * 1024
RSS_RECOVER_S = 120
# A game is stopped at this RSS, whatever its bound: the machine is shared.
RSS_STOP_KB = 4 * 1024 * 1024
# Steps a game may take at most, whatever its plan (a stuck collector ends
# the game at its time limit, not later).
TIME_LIMIT_S = {"small": 120, "full": 1800}

SAMPLE_COUNT = 150
SAMPLE_FIRST_SEED = 1
# Small games a process plays one after another (its start-up is most of a
# small game's cost under the sanitizers).
GROUP_SIZE = 10

MODES = ["nothing", "cur", "keep", "garbage", "other", "alloc", "throw", "ringkeep"]
PLACES = ["member", "array", "list", "map", "good"]
SOURCES = ["own", "create", "ctor", "late", "switch", "remove", "protostep"]
DEATHS = ["one", "ring", "backlog", "chain", "payload"]
LIVES = ["none", "chain", "graph", "holders", "bigstrings", "bigobjects"]
# Objects a method allocates: one in KID_EVERY has a method of its own.
KID_EVERY = 10


# --- The plan ------------------------------------------------------------------


class Batch:
    """Objects made the same way: ids base .. base + count - 1, per_step a
    step from step `start`."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def steps(self):
        return (self.count + self.per_step - 1) // self.per_step

    def made_at(self, i):
        return self.start + i // self.per_step


def make_plan(seed, size):
    r = random.Random(seed)
    full = size == "full"
    p = {"seed": seed, "size": size}
    p["budget"] = r.choice([0, 100, 500])
    p["ring"] = r.randint(1, 4)
    p["churn"] = r.choice([0, 50, 200, 1000]) if full else r.choice([0, 50, 200])
    # 1.5 GB dropped at one step: a game in six of the full ones.
    live = r.choice(LIVES[:4] * 2 + LIVES[4:]) if full else r.choice(LIVES[:4])
    p["live"] = live
    p["live_n"] = {
        "none": 0,
        "chain": 20000 if full else 2000,
        "graph": 200000 if full else 3000,
        "holders": 10000 if full else 1000,
        "bigstrings": 15000,  # strings of 100 KB: 1.5 GB
        "bigobjects": 4_000_000,  # small objects held in an array: about 1.5 GB
    }[live]
    p["big_drop"] = r.randint(200, 600) if live.startswith("big") else -1
    batches = []
    next_id = 0
    for _ in range(r.randint(1, 5 if full else 4)):
        death = r.choice(DEATHS)
        mode = r.choice(MODES[:7])
        if death == "payload":
            mode = "ringkeep"
        source = r.choice(SOURCES)
        if death == "backlog":
            count = r.randint(50000, 100000) if full else r.randint(500, 4000)
            per_step = r.choice([count, max(1, count // r.randint(2, 20))])
        elif death == "payload":
            count = r.randint(300, 1500) if full else r.randint(20, 120)
            per_step = r.randint(1, 20 if full else 4)
        else:
            count = r.randint(1, 20000 if full else 1500)
            per_step = r.randint(1, 200 if full else 60)
        start = r.randint(1, 400 if full else 100)
        b = Batch(
            index=len(batches), base=next_id, count=count, per_step=per_step, start=start, death=death,
            mode=mode, source=source, place=None, release=-1, alloc=0, drop=-1)
        last_made = b.made_at(count - 1)
        if death in ("backlog", "chain"):
            b.drop = last_made + r.randint(1, 50)
        if mode == "keep":
            b.place = r.choice(PLACES)
            if b.place != "good":
                hold = r.choice([r.randint(1, 300), r.randint(1, 3000), KEEP_BOUND_STEPS + r.randint(400, 1000)])
                if not full:
                    # Mostly short: a long hold makes the game's quiet end long.
                    hold = r.randint(1, 300) if r.random() < 0.97 else KEEP_BOUND_STEPS + r.randint(400, 700)
                b.release = max(last_made, b.drop) + hold
        if mode == "alloc":
            b.alloc = r.choice([0, r.randint(1, 50), r.randint(1, 2000 if full else 200)])
            # At most 10 million objects made by a batch's methods (50,000
            # methods making 200 each), 20,000 in small games.
            b.count = min(b.count, 100) if not full else max(1, min(b.count, 10_000_000 // max(1, b.alloc)))
        batches.append(b)
        next_id += b.count
    p["batches"] = batches
    p["planned"] = next_id
    kids = 0
    for b in batches:
        if b.mode == "alloc":
            kids += b.count * ((b.alloc + KID_EVERY - 1) // KID_EVERY)
    p["kids"] = kids
    p["payload"] = 51200 if full else 5120  # elements: 800 KB or 80 KB
    last = max([b.made_at(b.count - 1) + p["ring"] for b in batches] + [b.drop for b in batches] +
               [b.release for b in batches] + [p["big_drop"] + 1])
    p["remove_at"] = r.randint(1, last)
    # The thread switched off or on at a few steps.
    p["thread"] = sorted((r.randint(1, last), r.choice(["MultithreadGCOff", "MultithreadGCOn"]))
                         for _ in range(r.randint(0, 3)))
    p["busy"] = full and r.random() < 0.2
    # The quiet end: long enough for every method to run after its drop,
    # and, after a hold past the bound, for the collection that must follow.
    long_hold = any(b.release - b.drop > KEEP_BOUND_STEPS for b in batches if b.release >= 0)
    p["end"] = last + LAG_STEPS + 50 + (KEEP_BOUND_STEPS if full or long_hold else 0)
    return p


# --- The game ------------------------------------------------------------------


class Code:
    """Assembly lines with the few forms the games use."""

    def __init__(self):
        self.lines = []
        self.labels = 0

    def __call__(self, *lines):
        self.lines.extend(line if line.endswith(":") or line.startswith(".") or line in ("code", "end") else
                          "    " + line for line in lines)

    def label(self, stem):
        self.labels += 1
        return f"{stem}_{self.labels}"

    def num(self, n):
        if isinstance(n, float):
            self("push.d %r" % n, "conv.d.v")
        else:
            self(f"push.i {n}", "conv.i.v")

    def text(self, t):
        self(f'push.s "{t}"', "conv.s.v")

    def get(self, var):
        self(f"push.v {var}")

    def put(self, var):
        self(f"pop.v.v {var}")

    def call(self, name, count, keep=False):
        self(f"call.i {name} {count}")
        if not keep:
            self("popz.v")

    def add_to(self, var, n=1):
        self.get(var)
        self.num(n)
        self("add.v.v")
        self.put(var)

    def if_eq(self, var, n, skip):
        """Branches to skip unless var == n."""
        self.get(var)
        self.num(n)
        self("set.v.v eq", f"bf {skip}")

    def loop(self, local, count_var, body):
        top, end = self.label("loop"), self.label("done")
        self.num(0)
        self.put(local)
        self(top + ":")
        self.get(local)
        self.get(count_var) if isinstance(count_var, str) else self.num(count_var)
        self("set.v.v lt", f"bf {end}")
        body()
        self.add_to(local)
        self(f"b {top}", end + ":")

    def self_obj(self):
        self("call.i @@This@@ 0")

    def text_join(self, parts):
        """Pushes the concatenation of parts: strings or variables (given as
        ('v', name))."""
        first = True
        for part in parts:
            if isinstance(part, tuple):
                self.get(part[1])
                self("call.i string 1")
            else:
                self.text(part)
            if not first:
                self("add.v.v")
            first = False

    def say(self, parts):
        self.text_join(parts)
        self.call("show_debug_message", 1)


SCRIPTS = ["disp_a", "disp_b", "body", "ctor", "mk", "batch"]


def script_ref(c, name):
    c.num(100000 + SCRIPTS.index(name))
    c("call.i @@script_ref@@ 1")


def array_get(c, array_var, index_emit):
    index_emit()
    c.get(array_var)
    c("call.i array_get 2")


def array_set(c, array_var, index_emit, value_emit):
    value_emit()
    index_emit()
    c.get(array_var)
    c.call("array_set", 3)


def emit_body(c, plan):
    """The dispose method's body, shared by disp_a and disp_b: counts the run,
    then does with its object what its mode says."""
    c(".entry body locals=8")
    c.self_obj()
    c("push.v member.id")
    c.put("local.id")
    # A prototype (id -1) that became garbage runs the method too: not counted.
    c.get("local.id")
    c.num(0)
    c("set.v.v lt", "bt body_done")
    # An object of an earlier plan: its method ran too late to be counted.
    c.self_obj()
    c("push.v member.g")
    c.get("global.gen")
    c("set.v.v eq", "bt body_ours")
    c.self_obj()
    c("push.v member.g")
    c.put("local.m")
    c.say(["late ", ("v", "local.m"), " ", ("v", "local.id")])
    c("b body_done", "body_ours:")
    array_set(c, "global.runs", lambda: c.get("local.id"),
              lambda: (array_get(c, "global.runs", lambda: c.get("local.id")), c.num(1), c("add.v.v")))
    array_get(c, "global.runs", lambda: c.get("local.id"))
    c.put("local.n")
    skip = c.label("counted")
    c.if_eq("local.n", 1, skip)
    array_set(c, "global.first", lambda: c.get("local.id"), lambda: c.get("global.steps"))
    c(skip + ":")
    c.self_obj()
    c("push.v member.m")
    c.put("local.m")
    done = "body_done"
    for mode_index, mode in enumerate(MODES):
        nxt = c.label("mode")
        c.if_eq("local.m", mode_index, nxt)
        EMIT_MODE[mode](c)
        c(f"b {done}", nxt + ":")
    c(done + ":", "exit.i")


def emit_bare_drop(c):
    """The game without dispose methods runs each body where the game drops
    its object, so that it keeps, stores and makes what the body of the game
    with methods does: bare_body(o) calls it with o as self and adds its wall
    time to global.bodyus; bare_drop(v) calls it on each object of an array,
    or of a chain from its head."""
    c(".entry bare_body locals=1 args=1")
    c("call.i get_timer 0")
    c.put("local.t")
    c.get("arg.#0")
    c("pushenv object bare_done", "bare_with:")
    c.call("body", 0)
    c("bare_done:", "popenv bare_with")
    c("call.i get_timer 0")
    c.get("local.t")
    c("sub.v.v")
    c.get("global.bodyus")
    c("add.v.v")
    c.put("global.bodyus")
    c("exit.i")
    c(".entry bare_drop locals=4 args=1")
    c.get("arg.#0")
    c.call("is_array", 1, keep=True)
    c.num(1)
    c("set.v.v eq", "bf bare_chain")
    c.get("arg.#0")
    c.call("array_length_1d", 1, keep=True)
    c.put("local.n")

    def element():
        skip = c.label("bare_empty")
        c.get("local.i")
        c.get("arg.#0")
        c.call("array_get", 2, keep=True)
        c.put("local.o")
        c.get("local.o")
        c.num(0)
        c("set.v.v eq", f"bt {skip}")
        c.get("local.o")
        c.call("bare_body", 1)
        c(skip + ":")
    c.loop("local.i", "local.n", element)
    c("exit.i", "bare_chain:")
    c.get("arg.#0")
    c.put("local.o")
    c("bare_next:")
    c.get("local.o")
    c.num(0)
    c("set.v.v eq", "bt bare_end")
    c.get("local.o")
    c("push.v member.c")
    c.put("local.p")
    c.get("local.o")
    c.call("bare_body", 1)
    c.get("local.p")
    c.put("local.o")
    c("b bare_next", "bare_end:", "exit.i")


def mode_nothing(c):
    pass


def mode_cur(c):
    c.self_obj()
    c.put("global.cur")
    c.num(0)
    c.put("global.cur")


def mode_keep(c):
    # Kept on the first run only: a release makes it unreachable once more.
    c.if_eq("local.n", 1, "body_done")
    c.self_obj()
    c("push.v member.h")
    c.put("local.h")
    array_get(c, "global.places", lambda: c.get("local.h"))
    c.put("local.p")
    c.get("local.p")
    c("push.v member.k")
    c.put("local.m")
    for kind, place in enumerate(PLACES):
        nxt = c.label("place")
        c.if_eq("local.m", kind, nxt)
        if place == "member":
            c.get("local.p")
            c("push.v member.top")
            c.self_obj()
            c("pop.v.v member.nx")
            c.self_obj()
            c.get("local.p")
            c("pop.v.v member.top")
        elif place == "array":
            c.self_obj()
            c.get("local.id")
            c.get("local.p")
            c("push.v member.f")
            c("sub.v.v")
            c.get("local.p")
            c("push.v member.a")
            c.call("array_set", 3)
        elif place in ("list", "good"):
            c.self_obj()
            c.get("local.p")
            c("push.v member.l")
            c.call("ds_list_add", 2)
        else:
            c.self_obj()
            c.get("local.id")
            c.get("local.p")
            c("push.v member.l")
            c.call("ds_map_set", 3)
        c("b body_done", nxt + ":")


def mode_garbage(c):
    # Stored in a member of an object that is garbage itself.
    c.self_obj()
    c.text("k")
    c.call("@@NewObject@@", 2)


def mode_other(c):
    # Another dying object of the batch made reachable until the next such
    # store, on the first run only.
    c.if_eq("local.n", 1, "body_done")
    c.self_obj()
    c("push.v member.o")
    c.put("global.other")


def mode_alloc(c):
    c.if_eq("local.n", 1, "body_done")

    def one():
        plain, made = c.label("plain"), c.label("made")
        c.get("local.p")
        c.num(KID_EVERY)
        c("mod.v.v")
        c.num(0)
        c("set.v.v eq", f"bf {plain}")
        array_set(c, "global.born", lambda: c.get("global.kid"), lambda: c.get("global.steps"))
        c.get("global.fa")
        c.text("dispose")
        c.get("global.gen")
        c.text("g")
        c.num(0)
        c.text("m")
        c.get("global.kid")
        c.text("id")
        c.call("@@NewObject@@", 8)
        c.add_to("global.kid")
        c(f"b {made}", plain + ":")
        c.get("local.p")
        c.text("n")
        c.call("@@NewObject@@", 2)
        c(made + ":")

    c.self_obj()
    c("push.v member.h")
    c.put("local.h")
    c.loop("local.p", "local.h", one)


def mode_throw(c):
    c("push.i -1", "conv.i.v", "push.i @body_caught", "conv.i.v")
    c.call("@@try_hook@@", 2)
    c.text("thrown")
    c.call("@@throw@@", 1)
    # Each path ends here: the catch path does not join the others.
    c("exit.i", "body_caught:")
    c.call("@@try_unhook@@", 0)
    c.call("@@finish_catch@@", 0)
    c("exit.i")


def mode_ringkeep(c):
    # Kept in a 256-slot ring: released by the 256th keep after it.
    c.if_eq("local.n", 1, "body_done")
    array_set(c, "global.pring", lambda: (c.get("global.pkept"), c.num(256), c("mod.v.v")), c.self_obj)
    c.add_to("global.pkept")


EMIT_MODE = {"nothing": mode_nothing, "cur": mode_cur, "keep": mode_keep, "garbage": mode_garbage,
             "other": mode_other, "alloc": mode_alloc, "throw": mode_throw, "ringkeep": mode_ringkeep}


def emit_mk(c):
    """mk(source, id, mode, h): a new object by its source; returned."""
    c(".entry mk locals=2 args=4")
    for s, source in enumerate(SOURCES):
        nxt = c.label("src")
        c.if_eq("arg.#0", s, nxt)
        if source == "own":
            c.get("global.fa")
            c.text("dispose")
            c.call("@@NewObject@@", 2, keep=True)
        elif source in ("create", "switch", "remove", "protostep"):
            c.get({"create": "global.pc", "switch": "global.psw", "remove": "global.prm",
                   "protostep": "global.pst"}[source])
            c("push.v scope.Object", "dup.v 0", "push.v member.create", "call.v 1")
        elif source == "ctor":
            c.get("global.F")
            c("call.i @@new@@ 1")
        else:
            c.num(0)
            c.text("late")
            c.call("@@NewObject@@", 2, keep=True)
        c(f"b mk_made", nxt + ":")
    c("push.i.i 0", "conv.i.v")
    c("mk_made:")
    c.put("local.o")
    for member, arg in (("id", 1), ("m", 2), ("h", 3)):
        c.get(f"arg.#{arg}")
        c.get("local.o")
        c(f"pop.v.v member.{member}")
    c.get("global.gen")
    c.get("local.o")
    c("pop.v.v member.g")
    late = c.label("late")
    c.if_eq("arg.#0", SOURCES.index("late"), late)
    # The method added after the object was made.
    c.get("global.fa")
    c.get("local.o")
    c("pop.v.v member.dispose")
    c(late + ":")
    c.get("local.o")
    c("ret.v")


def emit_batch(c, plan):
    """batch(base, n, source, mode, h, death, slot, first): makes objects
    base .. base + n - 1 and holds them as their death says."""
    c(".entry batch locals=4 args=8")
    c.num(0)
    c.put("local.prev")

    def one():
        c.get("arg.#4")
        c.get("arg.#3")
        c.get("arg.#0")
        c.get("local.i")
        c("add.v.v")
        c.get("arg.#2")
        c.call("mk", 4, keep=True)
        c.put("local.o")
        # Only a method that stores another dying object holds one.
        other = c.label("other")
        c.if_eq("arg.#3", MODES.index("other"), other)
        c.get("local.prev")
        c.get("local.o")
        c("pop.v.v member.o")
        c.get("local.o")
        c.put("local.prev")
        c(other + ":")
        for d, death in enumerate(DEATHS):
            nxt = c.label("death")
            c.if_eq("arg.#5", d, nxt)
            if death == "ring":
                c.get("local.o")
                c.get("global.ringn")
                c.get("global.ringa")
                c.call("array_set", 3)
                c.add_to("global.ringn")
            elif death == "backlog":
                c.get("local.o")
                c.get("arg.#0")
                c.get("local.i")
                c("add.v.v")
                c.get("arg.#7")
                c("sub.v.v")
                array_get(c, "global.hold", lambda: c.get("arg.#6"))
                c.call("array_set", 3)
            elif death == "chain":
                array_get(c, "global.hold", lambda: c.get("arg.#6"))
                c.get("local.o")
                c("pop.v.v member.c")
                array_set(c, "global.hold", lambda: c.get("arg.#6"), lambda: c.get("local.o"))
            elif death == "payload":
                c.num(0)
                c.num(plan["payload"])
                c("call.i array_create 2")
                c.get("local.o")
                c("pop.v.v member.big")
            if plan.get("nodispose") and death in ("one", "payload"):
                c.get("local.o")
                c.call("bare_body", 1)
            c(f"b {nxt}", nxt + ":")

    c.loop("local.i", "arg.#1", one)
    c("exit.i")


def emit_live_build(c, plan):
    live, n = plan["live"], plan["live_n"]
    c.num(0)
    c.put("global.expect")
    if live == "chain":
        c.num(0)
        c.put("global.lc")

        def node():
            c.get("global.lc")
            c.text("c")
            c.get("local.i")
            c.text("v")
            c.call("@@NewObject@@", 4, keep=True)
            c.put("global.lc")
            c.get("global.expect")
            c.get("local.i")
            c("add.v.v")
            c.put("global.expect")
        c.loop("local.i", n, node)
    elif live in ("graph", "holders"):
        # The steps' random nodes (a Lehmer generator: its state never 0).
        c.num(plan["seed"] % 2147483646 + 1)
        c.put("global.rnd")
        c.num(0)
        c.num(n)
        c("call.i array_create 2")
        c.put("global.g")

        def node():
            if live == "graph":
                c.num(0)
                c.num(8)
                c("call.i array_create 2")
                c.text("p")
                c.num(0)
                c.text("b")
                c.num(0)
                c.text("a")
                c.get("local.i")
                c.text("v")
                c.call("@@NewObject@@", 8, keep=True)
            else:
                c.get("local.i")
                c.num(4)
                c("call.i array_create 2")
                c.text("a")
                c.get("local.i")
                c.text("v")
                c.call("@@NewObject@@", 4, keep=True)
            c.put("local.o")
            array_set(c, "global.g", lambda: c.get("local.i"), lambda: c.get("local.o"))
            c.get("global.expect")
            c.get("local.i")
            c("add.v.v")
            if live == "holders":
                c.get("local.i")
                c("add.v.v")
                # Element 1 holds an object {v: 1}, which the steps replace.
                store_holder_object(c, lambda: c.get("local.o"))
                c.num(1)
                c("add.v.v")
            c.put("global.expect")
        c.loop("local.i", n, node)


def store_holder_object(c, holder_emit):
    """holder.a[1] = {v: 1}, through array_set: a built-in's store, which
    names no holder for the write barrier."""
    c.num(1)
    c.text("v")
    c.call("@@NewObject@@", 2, keep=True)
    c.num(1)
    holder_emit()
    c("push.v member.a")
    c.call("array_set", 3)


def emit_random_node(c, n):
    """Pushes a random element of global.g."""
    c.get("global.rnd")
    c.num(48271)
    c("mul.v.v")
    c.num(2147483647)
    c("mod.v.v")
    c.put("global.rnd")
    array_get(c, "global.g", lambda: (c.get("global.rnd"), c.num(n), c("mod.v.v")))


def emit_live_step(c, plan):
    """Each step: a graph rewires 100 links and changes a value; a chain
    changes its head's value; 50 array holders, old by then, get a new
    object in their arrays."""
    live, n = plan["live"], plan["live_n"]
    if live == "holders":
        def replace():
            emit_random_node(c, n)
            c.put("local.o")
            store_holder_object(c, lambda: c.get("local.o"))
        c.loop("local.i", 50, replace)
    if live == "chain":
        c.add_to("global.expect")
        c.get("global.lc")
        c("push.v member.v")
        c.num(1)
        c("add.v.v")
        c.get("global.lc")
        c("pop.v.v member.v")
    elif live == "graph":
        def rewire():
            emit_random_node(c, n)
            emit_random_node(c, n)
            c("pop.v.v member.a")
        c.loop("local.i", 100, rewire)
        emit_random_node(c, n)
        c.put("local.o")
        c.get("local.o")
        c("push.v member.v")
        c.num(1)
        c("add.v.v")
        c.get("local.o")
        c("pop.v.v member.v")
        c.add_to("global.expect")


def emit_checksum(c, plan):
    """checksum(): the live set's sum walked; a difference printed."""
    c(f".entry checksum_{plan['part']} locals=3")
    live, n = plan["live"], plan["live_n"]
    c.num(0)
    c.put("local.s")
    if live == "chain":
        walk, walked = c.label("sum_chain"), c.label("sum_done")
        c.get("global.lc")
        c.put("local.o")
        c(walk + ":")
        c.get("local.o")
        c.num(0)
        c("set.v.v eq", f"bt {walked}")
        c.get("local.s")
        c.get("local.o")
        c("push.v member.v")
        c("add.v.v")
        c.put("local.s")
        c.get("local.o")
        c("push.v member.c")
        c.put("local.o")
        c(f"b {walk}", walked + ":")
    elif live in ("graph", "holders"):
        def node():
            array_get(c, "global.g", lambda: c.get("local.i"))
            c.put("local.o")
            c.get("local.s")
            c.get("local.o")
            c("push.v member.v")
            c("add.v.v")
            if live == "holders":
                c.num(0)
                c.get("local.o")
                c("push.v member.a")
                c("call.i array_get 2")
                c("add.v.v")
                c.num(1)
                c.get("local.o")
                c("push.v member.a")
                c("call.i array_get 2")
                c("push.v member.v")
                c("add.v.v")
            c.put("local.s")
        c.loop("local.i", n, node)
    ok = c.label("sum_ok")
    c.get("local.s")
    c.get("global.expect")
    c("set.v.v eq", f"bt {ok}")
    c.say(["lost ", ("v", "global.steps"), " ", ("v", "global.expect"), " ", ("v", "local.s")])
    c(ok + ":")
    c.add_to("global.sums")
    c("exit.i")


def emit_report(c, plan):
    """report(): 'r ID COUNT,FIRST,BORN ...', 50 ids a line."""
    total = plan["planned"] + plan["kids"]
    c(f".entry report_{plan['part']} locals=8")

    def line():
        c.get("local.i")
        c.num(50)
        c("mul.v.v")
        c.put("local.k")
        c.text_join(["r ", ("v", "local.k")])
        c.put("local.t")

        def entry():
            skip = c.label("entry")
            c.get("local.k")
            c.get("local.j")
            c("add.v.v")
            c.put("local.id")
            c.get("local.id")
            c.num(total)
            c("set.v.v lt", f"bf {skip}")
            c.get("local.t")
            c.text(" ")
            c("add.v.v")
            for k, array in enumerate(("global.runs", "global.first", "global.born")):
                if k:
                    c.text(",")
                    c("add.v.v")
                array_get(c, array, lambda: c.get("local.id"))
                c("call.i string 1", "add.v.v")
            c.put("local.t")
            c(skip + ":")
        c.loop("local.j", 50, entry)
        c.get("local.t")
        c.call("show_debug_message", 1)
    c.loop("local.i", (total + 49) // 50, line)
    c("exit.i")


def emit_create(c, plan):
    total = plan["planned"] + plan["kids"]
    c(f".entry o_create_{plan['part']} locals=3")
    # Steps flat out: a game of the second version runs at its timer's rate.
    c.num(0)
    c.num(1000000)
    c.call("game_set_speed", 2)
    # What the plans before kept stays kept.
    if plan["part"] == 0:
        c.call("ds_list_create", 0, keep=True)
        c.put("global.keepall")
    else:
        for var in ("places", "pring", "forever", "hold", "ring", "other", "cur"):
            c.get("global." + var)
            c.get("global.keepall")
            c.call("ds_list_add", 2)
    # Each plan starts with the collector thread on.
    c.text("MultithreadGCOn")
    c.call("debug_event", 1)
    c.num(plan["part"])
    c.put("global.gen")
    c.say(["part ", ("v", "global.gen")])
    for var, value in (("steps", 0), ("cur", 0), ("other", 0), ("sums", 0), ("kid", plan["planned"]),
                       ("pkept", 0), ("ringn", 0), ("rnd", plan["seed"] % 2147483646 + 1)):
        c.num(value)
        c.put("global." + var)
    if plan.get("nodispose"):
        c.num(0)
        c.put("global.bodyus")
    for var, value in (("runs", 0), ("first", -1), ("born", -1)):
        c.num(value)
        c.num(max(total, 1))
        c("call.i array_create 2")
        c.put("global." + var)
    for var, script in (("fa", "disp_a"), ("fb", "disp_b")):
        if plan.get("nodispose"):
            # The same game without dispose methods: every member that
            # would hold one holds 0.
            c.num(0)
        else:
            script_ref(c, script)
        c.put("global." + var)
    c.num(0)
    c.num(256)
    c("call.i array_create 2")
    c.put("global.pring")
    c.num(0)
    c.num(plan["ring"])
    c("call.i array_create 2")
    c.put("global.ring")
    c.num(0)
    c.num(1)
    c("call.i array_create 2")
    c.put("global.ringa")
    for var in ("pc", "psw", "prm", "pst"):
        c.num(-1)
        c.text("id")
        c.get("global.fa")
        c.text("dispose")
        c.call("@@NewObject@@", 4, keep=True)
        c.put("global." + var)
    script_ref(c, "ctor")
    c.put("global.F")
    c.get("global.fa")
    c.get("global.F")
    c("push.v member.prototype", "pop.v.v member.dispose")
    c.num(-1)
    c.get("global.F")
    c("push.v member.prototype", "pop.v.v member.id")
    # A place and a hold for each batch, whether it uses them or not.
    batches = plan["batches"]
    c.num(0)
    c.num(len(batches))
    c("call.i array_create 2")
    c.put("global.places")
    c.num(0)
    c.num(len(batches))
    c("call.i array_create 2")
    c.put("global.hold")
    c.call("ds_list_create", 0, keep=True)
    c.put("global.forever")
    for b in batches:
        if b.death == "backlog":
            array_set(c, "global.hold", lambda: c.num(b.index),
                      lambda: (c.num(0), c.num(b.count), c("call.i array_create 2")))
        if b.mode != "keep":
            continue
        kind = PLACES.index(b.place)
        if b.place == "good":
            c.get("global.forever")
        elif b.place in ("list", "map"):
            c.call("ds_list_create" if b.place == "list" else "ds_map_create", 0, keep=True)
        elif b.place == "member":
            c.num(0)
        else:
            c.num(0)
            c.num(b.count)
            c("call.i array_create 2")
        c.text({"member": "top", "array": "a"}.get(b.place, "l"))
        c.num(b.base)
        c.text("f")
        c.num(kind)
        c.text("k")
        c.call("@@NewObject@@", 6, keep=True)
        c.put("local.o")
        array_set(c, "global.places", lambda: c.num(b.index), lambda: c.get("local.o"))
    emit_live_build(c, plan)
    c("exit.i")


def emit_release(c, b):
    array_get(c, "global.places", lambda: c.num(b.index))
    c.put("local.o")
    if b.place == "member":
        c.num(0)
        c.get("local.o")
        c("pop.v.v member.top")
    elif b.place == "array":
        c.num(0)
        c.num(b.count)
        c("call.i array_create 2")
        c.get("local.o")
        c("pop.v.v member.a")
    else:
        c.get("local.o")
        c("push.v member.l")
        c.call("ds_list_clear" if b.place == "list" else "ds_map_clear", 1)


def emit_step(c, plan):
    c(f".entry o_step_{plan['part']} locals=8")
    c.add_to("global.steps")
    batches = plan["batches"]
    # The ring of engine arrays: the slot of this step drops what it held
    # since `ring` steps ago.
    c.num(0)
    c.num(max(1, sum(b.per_step for b in batches if b.death == "ring")))
    c("call.i array_create 2")
    c.put("global.ringa")
    c.num(0)
    c.put("global.ringn")
    if plan.get("nodispose"):
        array_get(c, "global.ring", lambda: (c.get("global.steps"), c.num(plan["ring"]), c("mod.v.v")))
        c.call("bare_drop", 1)
    array_set(c, "global.ring", lambda: (c.get("global.steps"), c.num(plan["ring"]), c("mod.v.v")),
              lambda: c.get("global.ringa"))
    if plan["churn"]:
        def plain():
            c.get("local.i")
            c.text("n")
            c.call("@@NewObject@@", 2)
        c.loop("local.i", plan["churn"], plain)
    emit_live_step(c, plan)
    # The switched prototype: a, b and 0 in turn; a new prototype each step.
    c.get("global.steps")
    c.num(3)
    c("mod.v.v")
    c.put("local.m")
    for k, f in enumerate(("global.fa", "global.fb", None)):
        nxt = c.label("sw")
        c.if_eq("local.m", k, nxt)
        c.get(f) if f else c.num(0)
        c.get("global.psw")
        c("pop.v.v member.dispose")
        c(nxt + ":")
    c.get("global.steps")
    c.num(2)
    c("mod.v.v")
    c.num(0)
    c("set.v.v eq")
    odd = c.label("odd")
    c(f"bf {odd}")
    c.get("global.fa")
    c(f"b {odd}_push", odd + ":")
    c.get("global.fb")
    c(odd + "_push:")
    c.text("dispose")
    c.num(-1)
    c.text("id")
    c.call("@@NewObject@@", 4, keep=True)
    c.put("global.pst")
    events = step_events(plan)
    for step in sorted(events):
        nxt = c.label("at")
        c.if_eq("global.steps", step, nxt)
        for emit in events[step]:
            emit(c)
        c(nxt + ":")
    # Ranges of steps at which batches make objects.
    for b in batches:
        nxt = c.label("make")
        c.get("global.steps")
        c.num(b.start)
        c("set.v.v ge", f"bf {nxt}")
        c.get("global.steps")
        c.num(b.start + b.steps())
        c("set.v.v lt", f"bf {nxt}")
        # n = min(per_step, count - made); base = b.base + (steps - start) * per_step
        c.num(b.base)
        c.get("global.steps")
        c.num(b.start)
        c("sub.v.v")
        c.num(b.per_step)
        c("mul.v.v", "add.v.v")
        c.put("local.k")
        c.num(b.base + b.count)
        c.get("local.k")
        c("sub.v.v")
        c.put("local.j")
        c.get("local.j")
        c.num(b.per_step)
        c("set.v.v gt")
        less = c.label("less")
        c(f"bf {less}")
        c.num(b.per_step)
        c.put("local.j")
        c(less + ":")
        c.num(b.base)
        c.num(b.index)
        c.num(DEATHS.index(b.death))
        c.num(b.alloc if b.mode == "alloc" else b.index)
        c.num(MODES.index(b.mode))
        c.num(SOURCES.index(b.source))
        c.get("local.j")
        c.get("local.k")
        c.call("batch", 8)
        c(nxt + ":")
    nxt = c.label("check")
    c.get("global.steps")
    c.num(CHECK_EVERY)
    c("mod.v.v")
    c.num(0)
    c("set.v.v eq", f"bf {nxt}")
    c.call(f"checksum_{plan['part']}", 0)
    c(nxt + ":")
    c("exit.i")


def step_events(plan):
    """step -> the code to run at it."""
    events = {}

    def at(step, emit):
        events.setdefault(step, []).append(emit)

    for b in plan["batches"]:
        if b.drop >= 0:
            if plan.get("nodispose"):
                at(b.drop, lambda c, b=b: (array_get(c, "global.hold", lambda: c.num(b.index)),
                                           c.call("bare_drop", 1)))
            at(b.drop, lambda c, b=b: array_set(c, "global.hold", lambda: c.num(b.index), lambda: c.num(0)))
        if b.release >= 0:
            at(b.release, lambda c, b=b: emit_release(c, b))
    at(plan["remove_at"], lambda c: (c.num(0), c.get("global.prm"), c("pop.v.v member.dispose")))
    for step, event in plan["thread"]:
        at(step, lambda c, event=event: (c.text(event), c.call("debug_event", 1)))
    if plan["big_drop"] >= 0:
        at(plan["big_drop"], lambda c: emit_big(c, plan))
        at(plan["big_drop"] + 1, lambda c: (c.num(0), c.put("global.big"), c.say(["drop ", ("v", "global.steps")])))

    def end(c):
        c.call(f"checksum_{plan['part']}", 0)
        c.call(f"report_{plan['part']}", 0)
        c.say(["sums ", ("v", "global.sums")])
        if plan.get("nodispose"):
            c.say(["bodies ", ("v", "global.bodyus")])
        c.say(["end ", ("v", "global.steps")])
        c.call("game_end" if plan["last"] else "room_goto_next", 0)
    at(plan["end"], end)
    return events


def emit_big(c, plan):
    n = plan["live_n"]
    c.num(0)
    c.num(n)
    c("call.i array_create 2")
    c.put("global.big")

    def one():
        if plan["live"] == "bigstrings":
            # string_repeat(string(i) + 100 characters, 1000): about 100 KB.
            c.num(1000)
            c.get("local.i")
            c("call.i string 1")
            c.text("x" * 100)
            c("add.v.v")
            c("call.i string_repeat 2")
        else:
            c.get("local.i")
            c.text("n")
            c.call("@@NewObject@@", 2, keep=True)
        c.put("local.o")
        array_set(c, "global.big", lambda: c.get("local.i"), lambda: c.get("local.o"))
    c.loop("local.i", n, one)


def game_text(plans):
    """One game that plays the plans one after another, a room each: the
    process's start-up, which dominates a small game under the sanitizers,
    is paid once. Each plan's create event keeps what the plans before it
    kept (so no object of theirs becomes unreachable again) and starts its
    own counts; a method of an earlier plan's object that runs later prints
    "late PART ID"."""
    for k, plan in enumerate(plans):
        plan["part"] = k
        plan["last"] = k == len(plans) - 1
    # The scripts a game without dispose methods runs its bodies by.
    bare_scripts = ("bare_body", "bare_drop") if any(plan.get("nodispose") for plan in plans) else ()
    c = Code()
    c("code", ".entry scripts_top", "exit.i")
    for name in ("disp_a", "disp_b"):
        c(f".entry {name}")
        c.call("body", 0)
        c("exit.i")
    emit_body(c, plans[0])
    if bare_scripts:
        emit_bare_drop(c)
    c(".entry ctor", "exit.i")
    emit_mk(c)
    emit_batch(c, plans[0])
    for plan in plans:
        emit_checksum(c, plan)
        emit_report(c, plan)
    c("end", "code")
    for plan in plans:
        emit_create(c, plan)
        emit_step(c, plan)
    c("end")
    head = [f'game name="CollectorSuite{plans[0]["seed"]}" width=64 height=64 v2=1 info=32768',
            "; Generated collector games (tests/e2e/CollectorSuite.py), a room each."]
    for plan in plans:
        head.append(f"; room {plan['part']}: seed {plan['seed']} ({plan['size']})")
        for b in plan["batches"]:
            head.append(f";   batch {b.index}: ids {b.base}+{b.count}, {b.per_step} a step from {b.start}, "
                        f"{b.death}, {b.mode}{' in ' + b.place if b.place else ''}, from {b.source}"
                        f"{', dropped at %d' % b.drop if b.drop >= 0 else ''}"
                        f"{', released at %d' % b.release if b.release >= 0 else ''}"
                        f"{', allocates %d' % b.alloc if b.mode == 'alloc' else ''}")
        head.append(f";   live {plan['live']} {plan['live_n']}, churn {plan['churn']}, ring {plan['ring']}, "
                    f"thread {plan['thread']}, end {plan['end']}")
    tail = [f"script {name} code={name}" for name in SCRIPTS]
    tail += [f"script {name} code={name}" for name in bare_scripts]
    for plan in plans:
        tail += [f"script checksum_{plan['part']} code=checksum_{plan['part']}",
                 f"script report_{plan['part']} code=report_{plan['part']}"]
    for plan in plans:
        k = plan["part"]
        tail += [f"object o_suite_{k}", f"    event create code=o_create_{k}", f"    event step 0 code=o_step_{k}",
                 "end"]
    for plan in plans:
        k = plan["part"]
        tail += [f"room rm_{k} width=64 height=64 speed=60", f"    instance o_suite_{k} x=0 y=0", "end"]
    return "\n".join(head + c.lines + tail) + "\n"


# --- The model -----------------------------------------------------------------


def expected_runs(plan, b, first, kept_for_good=False, stores=1):
    """The counts allowed for an object of batch b whose method first ran at
    step `first` (-1: never); `kept_for_good`: an object of its batch was
    kept by its method with no release to follow; `stores`: for a method
    that stores another dying object, how many of the stores made may reach
    this one."""
    allowed = {1}
    if b.death == "chain" and b.mode == "keep" and kept_for_good and first < 0:
        # A collection of the young generations may find only the chain's
        # newest objects unreachable: a method that keeps its object for
        # good keeps every older object of the chain with it.
        allowed = {0, 1}
    elif b.mode == "keep" and b.place != "good" and 0 <= first < b.release:
        allowed = {2} if b.release - first > KEEP_BOUND_STEPS else {1, 2}
    elif b.mode == "ringkeep":
        allowed = {1, 2}
    elif b.mode == "other":
        # Stored by another object's method, perhaps before the collector
        # found it unreachable, and perhaps for good (the last store). A
        # stored object holds older ones too (its `o`, and its `c` in a
        # chain), so each store that reaches this one may make it reachable
        # again, to be found again once the next store replaces it.
        allowed = set(range(0, stores + 2))
    if b.source in ("switch", "remove"):
        # Its member may be 0 when the object's turn comes.
        allowed = set(range(0, max(allowed) + 1))
    return allowed


def stores_reaching(b, got):
    """For each object of batch b, how many of the batch's objects ran a
    method that stored an object reaching it. Such a method stores the
    object made before its own in the same step (the step's first stores
    nothing), which holds the step's older objects through `o` and, in a
    chain, every older one through `c`."""
    counts = [0] * b.count
    if b.mode != "other":
        return counts
    later = 0
    for i in range(b.count - 1, -1, -1):
        counts[i] = later
        if b.death != "chain" and i % b.per_step == 0:
            later = 0  # the stores of a step reach only that step's objects
        elif i % b.per_step and got.get(b.base + i, (0,))[0]:
            later += 1
    return counts


def drop_step(plan, b, i):
    if b.death in ("backlog", "chain"):
        return b.drop
    return b.made_at(i) + (plan["ring"] if b.death == "ring" else 0)


def live_kb(plan, with_big):
    """A rough estimate of the live set, in kB."""
    # kB an object: 368 bytes a small object held in an array
    # (docs/object-runtime.md), more for one with an array of its own.
    per = {"none": 0, "chain": 0.37, "graph": 0.6, "holders": 0.5, "bigstrings": 100.0, "bigobjects": 0.37}
    kb = 0.0
    if with_big or not plan["live"].startswith("big"):
        kb += per[plan["live"]] * plan["live_n"]
    for b in plan["batches"]:
        if b.death == "payload":
            kb += min(256, b.count) * plan["payload"] * 16 / 1024
        else:
            kb += b.count * 0.4
    # The model's own arrays (runs, first, born): a value an id, the kids'
    # among them (49 MB for a million kids).
    kb += 3 * (plan["planned"] + plan["kids"]) * 16 / 1024
    return kb


def rss_bound_kb(live):
    return max(RSS_FLOOR_KB, 2 * live + RSS_MARGIN_KB)


# --- The checks ----------------------------------------------------------------


class Result:
    def __init__(self, seed):
        self.seed = seed
        self.failures = []  # (check, text)
        self.peak_kb = 0
        self.worst_cpu_us = 0
        self.worst_lag = 0
        self.main_cpu_s = 0.0
        self.method_cpu_s = 0.0
        self.steps = 0
        self.wall_s = 0.0

    def fail(self, check, text):
        self.failures.append((check, f"seed {self.seed}: {check}: {text}"))


def parse_report(lines):
    """id -> (runs, first, born, runs after the end: 0) from the game's 'r'
    lines."""
    got = {}
    for line in lines:
        if not line.startswith("r "):
            continue
        for entry in line.split()[2:]:
            runs, first, born = (int(float(x)) for x in entry.split(","))
            got[len(got)] = (runs, first, born, 0)
    return got


def check_counts(plan, got, result, limit=20):
    """The counts and lags against the model; at most `limit` objects named
    per check, then how many more."""
    over = {"count": [], "lag": []}
    for b in plan["batches"]:
        # A keep for good: in a place never released, or made by a first
        # run at or after the release.
        firsts = [got.get(b.base + i, (None, -1, -1, 0))[1] for i in range(b.count)]
        kept_for_good = b.mode == "keep" and (b.place == "good" or any(f >= b.release for f in firsts if f >= 0))
        stores = stores_reaching(b, got)
        for i in range(b.count):
            oid = b.base + i
            runs, first, _, late = got.get(oid, (None, -1, -1, 0))
            if runs is None:
                over["count"].append(f"object {oid} (batch {b.index}) not reported")
                continue
            allowed = expected_runs(plan, b, first, kept_for_good, stores[i])
            if runs not in allowed:
                held = f", first at step {first}, released at {b.release}" if b.release >= 0 else ""
                over["count"].append(f"object {oid} (batch {b.index}: {b.death}, {b.mode}"
                                     f"{' in ' + b.place if b.place else ''}, {b.source}) expected "
                                     f"{'/'.join(map(str, sorted(allowed)))} runs, got {runs}"
                                     f"{' (%d after the quiet end)' % late if late else ''}{held}")
            if b.mode == "other":
                # Another object's method may have made it reachable again,
                # until its next store, or for good (the last store): it was
                # not unreachable since its drop, so no lag holds for it.
                continue
            dropped = drop_step(plan, b, i)
            if b.death == "chain" and b.mode == "keep" and 0 <= b.release < first:
                # A newer neighbour whose method ran and kept it holds it
                # again until the release: a collection of the young
                # generations found only the neighbour unreachable, or its
                # own turn found no method.
                dropped = b.release
            if first < 0 and late:
                over["lag"].append(f"object {oid} (batch {b.index}) dropped at step {dropped}, "
                                   f"first run after the quiet end (step {plan['end']})")
            if first >= 0:
                lag = first - dropped
                result.worst_lag = max(result.worst_lag, lag)
                if lag > lag_bound:
                    over["lag"].append(f"object {oid} (batch {b.index}) dropped at step {dropped}, "
                                       f"first run at {first} ({lag} steps, at most {lag_bound})")
    # A method makes its objects on its object's first run, and takes their
    # ids in the order the methods run: the first `made` ids were made by
    # the methods that ran before the counts were printed.
    made = 0
    for b in plan["batches"]:
        if b.mode == "alloc":
            printed = [got.get(b.base + i, (0, -1, -1, 0)) for i in range(b.count)]
            made += sum(1 for runs, _, _, late in printed if runs > late) * ((b.alloc + KID_EVERY - 1) // KID_EVERY)
    kids = plan["planned"] + plan["kids"]
    for oid in range(plan["planned"], kids):
        runs, first, born, late = got.get(oid, (None, -1, -1, 0))
        if runs is None:
            over["count"].append(f"object {oid} (made by a method) not reported")
        elif (born >= 0) != (oid < plan["planned"] + made):
            over["count"].append(f"object {oid} (made by a method) {'made' if born >= 0 else 'not made'}, "
                                 f"the methods that ran made {made}")
        elif born < 0 or (runs == 0 and plan["end"] - born <= LAG_STEPS):
            # Not made, or made by a late method too near the end to be held
            # to its lag (the method's lateness is reported for its object).
            continue
        elif runs != 1:
            over["count"].append(f"object {oid} (made by a method at step {born}) expected 1 run, got {runs}")
        elif first - born > lag_bound:
            over["lag"].append(f"object {oid} (made by a method) made at step {born}, first run at {first}")
        if runs and first >= 0 and born >= 0:
            result.worst_lag = max(result.worst_lag, first - born)
    for check, texts in over.items():
        for text in texts[:limit]:
            result.fail(check, text)
        if len(texts) > limit:
            result.fail(check, f"{len(texts) - limit} more objects")


def split_log(log_lines, count):
    """The program's output cut into the plans' parts ('part K' starts one)."""
    parts = [[] for _ in range(count)]
    current = None
    for line in log_lines:
        m = re.match(r"part (\d+)$", line)
        if m and int(m.group(1)) < count:
            current = int(m.group(1))
        elif current is not None:
            parts[current].append(line)
    return parts


def check_game(plan, log_lines, result, late=None):
    """A plan's part of the output: its end, its walks, its counts; methods
    of its objects that ran after it ended (late_ids)."""
    ended = any(line.startswith("end ") for line in log_lines)
    if not ended:
        tail = "; ".join(log_lines[-3:])
        result.fail("run", f"the game did not reach its end at step {plan['end']} (last lines: {tail})")
    for line in log_lines:
        m = re.match(r"lost (\d+) (\S+) (\S+)", line)
        if m:
            result.fail("checksum", f"step {m.group(1)}: the walk found {m.group(3)}, expected {m.group(2)}")
    sums = [line for line in log_lines if line.startswith("sums ")]
    if ended and (not sums or int(float(sums[0].split()[1])) < plan["end"] // CHECK_EVERY):
        result.fail("checksum", "the game walked its live set fewer times than it should")
    if ended:
        got = parse_report(log_lines)
        for oid, runs in (late or {}).items():
            if oid in got:
                got[oid] = (got[oid][0] + runs, got[oid][1], got[oid][2], runs)
        check_counts(plan, got, result)


def late_runs(plans, log_lines):
    """'late PART ID': a method of a plan's object that ran after the plan
    had printed its counts. A Counter of ids a plan."""
    # The game's end frees every object, running the methods of those kept
    # (objects of earlier plans among them): those runs are not counted.
    ends = [n for n, line in enumerate(log_lines) if line.startswith("end ")]
    late = [collections.Counter() for _ in plans]
    for line in log_lines[:ends[-1] if ends else len(log_lines)]:
        m = re.match(r"late (\d+) (\d+)", line)
        if m and int(m.group(1)) < len(plans):
            late[int(m.group(1))][int(m.group(2))] += 1
    return late


def check_ticks(plans, step_log_lines, results, bound_us=CPU_BOUND_US):
    """The collector's CPU a tick; a tick is laid to the plan whose steps it
    falls in (each plan's steps and one for its room's start). Where the log
    gives the main thread's CPU so far (a fourth field), a plan's main CPU is
    read from it: from the end of the tick before its first (its first
    tick's own CPU for the process's first plan) to the end of its last."""
    bounds, total = [], 0
    for plan in plans:
        total += plan["end"] + 1
        bounds.append(total)
    k = 0
    main_before = None
    logged_main_us = [None] * len(plans)
    for number, line in enumerate(step_log_lines, 1):
        fields = line.split()
        if len(fields) not in (3, 4):
            continue
        while k < len(plans) - 1 and number > bounds[k]:
            k += 1
        cpu = int(fields[0])
        result = results[k]
        if len(fields) == 4:
            main = int(fields[3])
            spent = main - main_before if main_before is not None else cpu + int(fields[2])
            logged_main_us[k] = (logged_main_us[k] or 0) + spent
            main_before = main
        result.steps += 1
        result.method_cpu_s += int(fields[2]) / 1e6
        result.worst_cpu_us = max(result.worst_cpu_us, cpu)
        if cpu > bound_us:
            result.fail("cpu", f"tick {number} of the process: {cpu} us of the collector's main-thread CPU "
                               f"(at most {bound_us}), {fields[1]} methods run")
    for result, logged in zip(results, logged_main_us):
        if logged is not None:
            result.main_cpu_s = logged / 1e6


# --- Running a game ------------------------------------------------------------


def is_sanitizer_build(farvane):
    with open(farvane, "rb") as f:
        return b"__asan_init" in f.read()


def task_cpu_s(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError):
        return None


def status_kb(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Sampler:
    """The running program seen from outside: peak RSS, the main thread's
    CPU, and RSS samples taken more than RSS_RECOVER_S after a drop the game
    printed ('drop S') that stand over the bound."""

    def __init__(self, pid, log_path, bound_after_kb):
        self.pid, self.log_path, self.bound_after_kb = pid, log_path, bound_after_kb
        self.start = time.monotonic()
        self.peak_kb, self.main_cpu_s, self.seen, self.drop_at, self.late = 0, 0.0, 0, None, []
        self.started_cpu_s = None  # the main thread's CPU when the first room began

    def sample(self):
        now = time.monotonic() - self.start
        rss, hwm = status_kb(self.pid, "VmRSS"), status_kb(self.pid, "VmHWM")
        cpu = task_cpu_s(self.pid)
        if cpu is not None:
            self.main_cpu_s = cpu
        self.peak_kb = max(self.peak_kb, hwm or 0)
        with open(self.log_path, "rb") as log:
            log.seek(self.seen)
            new = log.read()
        self.seen += len(new)
        if self.started_cpu_s is None and b"part 0\n" in new:
            self.started_cpu_s = self.main_cpu_s
        if self.drop_at is None and b"\ndrop " in new:
            self.drop_at = now
        if rss is not None and self.drop_at is not None and now - self.drop_at > RSS_RECOVER_S and \
                rss > self.bound_after_kb:
            self.late.append((now - self.drop_at, rss))
        return now


def run_game(plans, farvane, datafile, work, sanitized, cores=None):
    """Writes, builds and runs the plans' game in `work`; a Result a plan."""
    global lag_bound
    lag_bound = SANITIZED_LAG_STEPS if sanitized else LAG_STEPS
    results = [Result(plan["seed"]) for plan in plans]
    for result, plan in zip(results, plans):
        result.size = plan["size"]
    os.makedirs(work, exist_ok=True)
    text_path, win_path = os.path.join(work, "game.txt"), os.path.join(work, "game.win")
    with open(text_path, "w") as f:
        f.write(game_text(plans))
    built = subprocess.run([datafile, text_path, win_path], capture_output=True, text=True)
    if built.returncode != 0:
        results[0].fail("run", f"datafile failed: {built.stdout}{built.stderr}")
        return results
    step_log = os.path.join(work, "steps.log")
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "save"), SDL_VIDEODRIVER="offscreen",
               SDL_AUDIODRIVER="dummy", GALLIUM_DRIVER="llvmpipe", LP_NUM_THREADS="0",
               FARVANE_GC_STEP_LOG=step_log, FARVANE_GC_TICK_BUDGET_US=str(plans[0]["budget"]))
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    command = [farvane, "-game", win_path, "-noaudio"]
    if cores:
        command = ["taskset", "-c", cores] + command
    log_path = os.path.join(work, "log.txt")
    limit = sum(TIME_LIMIT_S[plan["size"]] for plan in plans)
    with open(log_path, "w") as log:
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env, cwd=work)
    sampler = Sampler(process.pid, log_path, rss_bound_kb(live_kb(plans[-1], False)))
    while process.poll() is None:
        if sampler.sample() > limit:
            process.kill()
            results[0].fail("run", f"stopped at the time limit of {limit} s")
            break
        if sampler.peak_kb > RSS_STOP_KB:
            process.kill()
            results[0].fail("rss", f"stopped at {sampler.peak_kb // 1024} MB of RSS")
            break
        time.sleep(0.1)
    process.wait()
    wall = time.monotonic() - sampler.start
    with open(log_path, errors="replace") as log:
        log_lines = log.read().splitlines()
    step_log_lines = []
    if os.path.exists(step_log):
        with open(step_log) as f:
            step_log_lines = f.read().splitlines()
    if process.returncode not in (0, -9):
        results[0].fail("run", f"exit code {process.returncode}")
    for line in log_lines:
        if "Sanitizer" in line or "runtime error:" in line:
            results[0].fail("run", "a sanitizer report: " + line)
            break
    for plan, part, result, late in zip(plans, split_log(log_lines, len(plans)), results, late_runs(plans, log_lines)):
        check_game(plan, part, result, late)
        result.wall_s = wall / len(plans)
        result.main_cpu_s = (sampler.main_cpu_s - (sampler.started_cpu_s or 0.0)) / len(plans)
        result.peak_kb = sampler.peak_kb
    check_ticks(plans, step_log_lines, results, CPU_BOUND_US * (SANITIZER_SLOWDOWN if sanitized else 1))
    if not sanitized:
        bound = rss_bound_kb(max(live_kb(plan, True) for plan in plans))
        if sampler.peak_kb > bound:
            results[-1].fail("rss", f"peak {sampler.peak_kb // 1024} MB, bound {bound // 1024} MB")
        if sampler.late:
            t, rss = sampler.late[-1]
            results[-1].fail("rss", f"{rss // 1024} MB {t:.0f} s after the drop, bound "
                                    f"{sampler.bound_after_kb // 1024} MB")
    return results


# --- The runs ------------------------------------------------------------------


def fixture_seeds(size):
    """The fixtures of a size (CollectorSuiteSeeds.txt: 'SEED SIZE ; what
    it showed'): the sample runs the small ones, the long run the full."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "CollectorSuiteSeeds.txt")
    seeds = []
    with open(path) as f:
        for line in f:
            words = line.split(";", 1)[0].split()
            if len(words) == 2 and words[0].isdigit() and words[1] == size:
                seeds.append((int(words[0]), size))
    return seeds


def run_many(groups, farvane, datafile, jobs, sanitized, keep=None, cores=None, report=print):
    """Runs groups of (seed, size) games, a process a group, `jobs`
    processes at a time; a Result a game, in order."""
    results = []
    with tempfile.TemporaryDirectory(prefix="collector-suite-") as root:
        def one(numbered):
            number, group = numbered
            # Numbered: a seed given twice runs twice, each in its own folder.
            work = os.path.join(keep or root, f"{number}-seeds-" + "-".join(str(seed) for seed, _ in group))
            plans = [make_plan(seed, size) for seed, size in group]
            found = run_game(plans, farvane, datafile, work, sanitized, cores[number % len(cores)] if cores else None)
            for result in found:
                for _, text in result.failures:
                    report(text)
            return found
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            for found in pool.map(one, enumerate(groups)):
                results.extend(found)
    return results


def grouped(games, size):
    return [games[i:i + size] for i in range(0, len(games), size)]


def table(results):
    checks = ["count", "lag", "checksum", "cpu", "rss", "run"]
    failed = [r for r in results if r.failures]
    lines = [f"games {len(results)}, failed {len(failed)}"]
    lines.append("failures by check: " + ", ".join(
        f"{c} {sum(1 for r in results if any(f[0] == c for f in r.failures))}" for c in checks))
    if results:
        lines.append(f"peak RSS {max(r.peak_kb for r in results) // 1024} MB, worst collector tick "
                     f"{max(r.worst_cpu_us for r in results) / 1000:.1f} ms, worst first-run lag "
                     f"{max(r.worst_lag for r in results)} steps, main CPU {sum(r.main_cpu_s for r in results):.0f} s "
                     f"over {sum(r.steps for r in results)} ticks, wall {max(r.wall_s for r in results):.1f} s "
                     f"for the longest game")
    for r in failed:
        lines.append(f"  seed {r.seed} ({r.size}): " + ", ".join(sorted({f[0] for f in r.failures})))
    return "\n".join(lines)


def selftest(farvane, datafile):
    """The checker against one small game's real output, changed: as it is
    it passes; a count one over the model's, a lost value, a long tick, an
    object the game did not report, a run after the end and a game that did
    not end are each reported, by the check named."""
    seed = 8
    with tempfile.TemporaryDirectory(prefix="collector-suite-") as work:
        results = run_game([make_plan(seed, "small")], farvane, datafile, work, is_sanitizer_build(farvane))
        with open(os.path.join(work, "log.txt"), errors="replace") as f:
            log_lines = f.read().splitlines()
        with open(os.path.join(work, "steps.log")) as f:
            step_lines = f.read().splitlines()
    if results[0].failures:
        return ["the game itself failed: " + "; ".join(text for _, text in results[0].failures)]
    report = parse_report(split_log(log_lines, 1)[0])
    plan = make_plan(seed, "small")
    once = next((b.base + i for b in plan["batches"] for i in range(b.count)
                 if expected_runs(plan, b, report[b.base + i][1]) == {1}), None)
    if once is None or not step_lines:
        return ["the game printed no object that ran once, or the program wrote no step log"]
    row = next(n for n, line in enumerate(log_lines) if line.startswith("r %d " % (once - once % 50)))
    words = log_lines[row].split()
    words[2 + once % 50] = "2," + words[2 + once % 50].split(",", 1)[1]
    counted_twice = log_lines[:row] + [" ".join(words)] + log_lines[row + 1:]
    ended = next(n for n, line in enumerate(log_lines) if line.startswith("end "))

    def more_objects(plan):
        plan["batches"][-1].count += 60

    cases = [
        ("the run as it is", log_lines, step_lines, None, set()),
        ("a count of 2 for a method that ran once", counted_twice, step_lines, None, {"count"}),
        ("a lost value", log_lines[:-1] + ["lost 100 5 4", log_lines[-1]], step_lines, None, {"checksum"}),
        ("a tick of 150 ms", log_lines, step_lines + ["150000 3 10"], None, {"cpu"}),
        ("an object the game never reported", log_lines, step_lines, more_objects, {"count"}),
        ("a run after the counts", log_lines[:ended] + ["late 0 %d" % once] + log_lines[ended:], step_lines, None,
         {"count"}),
        ("a run at the game's end, which frees every object", log_lines + ["late 0 %d" % once], step_lines, None,
         set()),
        ("a game that did not end", [line for line in log_lines if not line.startswith("end ")], step_lines, None,
         {"run"}),
    ]
    problems = []
    for name, lines, steps, change, want in cases:
        plan = make_plan(seed, "small")
        if change:
            change(plan)
        result = Result(seed)
        check_game(plan, split_log(lines, 1)[0], result, late_runs([plan], lines)[0])
        check_ticks([plan], steps, [result])
        got = {check for check, _ in result.failures}
        if got != want:
            problems.append(f"{name}: the checker reported {sorted(got) or 'nothing'}, expected {sorted(want)}")
    # The main thread's CPU from the log: the first tick's own (its CPU and
    # its methods') and what passed between the ends of the ticks after it;
    # from the sampler where the log has no such field.
    result = Result(seed)
    check_ticks([plan], ["100 1 50 1000", "200 0 0 1500", "300 2 100 2300"], [result])
    problems += bare_problems(farvane, datafile)
    if abs(result.main_cpu_s - 1450e-6) > 1e-9:
        problems.append(f"the main CPU read from the step log: {result.main_cpu_s * 1e6:.0f} us, expected 1450")
    result = Result(seed)
    result.main_cpu_s = 7.0
    check_ticks([plan], ["100 1 50", "200 0 0"], [result])
    if result.main_cpu_s != 7.0:
        problems.append("a step log of three fields replaced the sampled main CPU")
    return problems


def bare_problems(farvane, datafile):
    """The game without dispose methods of a seed that drops objects in a
    ring, a backlog, a chain and with payloads runs to its end, runs every
    body of the plan's objects once at least, and reports their time."""
    plan = make_plan(56, "small")
    plan["nodispose"] = True
    with tempfile.TemporaryDirectory(prefix="collector-suite-") as work:
        result = run_game([plan], farvane, datafile, work, is_sanitizer_build(farvane))[0]
        with open(os.path.join(work, "log.txt"), errors="replace") as f:
            report = parse_report(split_log(f.read().splitlines(), 1)[0])
        bodies_s = bare_bodies_s(work)
    problems = [f"the game without methods: {text}" for check, text in result.failures if check == "run"]
    unrun = [i for i in range(plan["planned"]) if report.get(i, (0,))[0] < 1]
    if unrun:
        problems.append(f"the game without methods ran no body for {len(unrun)} of its objects (first {unrun[0]})")
    if bodies_s <= 0:
        problems.append("the game without methods reported no time in its bodies")
    return problems


def bare_bodies_s(work):
    """The time the game without dispose methods spent in the bodies it ran
    itself (its 'bodies' line, microseconds of the wall clock)."""
    with open(os.path.join(work, "log.txt"), errors="replace") as log:
        for line in log:
            if line.startswith("bodies "):
                return float(line.split()[1]) / 1e6
    return 0.0


def pairs(seeds, size, farvane, datafile, jobs, cores, repeat=1):
    """Each game run as it is and without dispose methods, a process each:
    the main thread's CPU a step, the bodies left out, of the one with
    methods against the one without (at most PACE_RATIO). The game without
    methods runs each body itself where it drops the body's object, so that
    it holds and makes what the bodies keep and make: with the bodies left
    out, it held none of what they kept (a ring of 800 KB payloads, objects
    in a list for 1,800 steps), and its collections marked a smaller live
    set (seed 2: 1.49 times, 1.10 with the bodies run at the drop). The two
    games of a seed run in turn on the same cores, `repeat` times each, and
    each counts its least: CPU time is not the same under every neighbour
    (two games of a second, run side by side with other pairs, measured 1.3
    to 1.75 times apart where in turn on one core they were 1.05 to
    1.09)."""
    sanitized = is_sanitizer_build(farvane)
    lines, failed = [], 0
    with tempfile.TemporaryDirectory(prefix="collector-suite-") as root:
        def one(numbered):
            number, seed = numbered
            least = {}
            for attempt in range(repeat):
                for bare in (False, True) if attempt % 2 == 0 else (True, False):
                    plan = make_plan(seed, size)
                    plan["nodispose"] = bare
                    work = os.path.join(root, f"seed-{seed}-{'bare' if bare else 'methods'}")
                    result = run_game([plan], farvane, datafile, work, sanitized,
                                      cores[number % len(cores)] if cores else None)[0]
                    bodies_s = bare_bodies_s(work) if bare else result.method_cpu_s
                    cpu = (result.main_cpu_s - bodies_s) / result.steps if result.steps else None
                    if cpu is not None and (bare not in least or cpu < least[bare]):
                        least[bare] = cpu
            return least.get(False), least.get(True)
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            found = list(pool.map(one, enumerate(seeds)))
    for seed, (a, b) in zip(seeds, found):
        if a is None or b is None:
            lines.append(f"seed {seed}: pace: a game wrote no step log")
            failed += 1
            continue
        ratio = a / b if b > 0 else float("inf")
        verdict = "" if ratio <= PACE_RATIO else f"  pace: over {PACE_RATIO}"
        failed += ratio > PACE_RATIO
        lines.append(f"seed {seed}: main CPU a step {a * 1000:.2f} ms with methods (bodies aside), "
                     f"{b * 1000:.2f} ms without, {ratio:.2f}x{verdict}")
    lines.append(f"{failed} of {len(seeds)} over {PACE_RATIO}")
    return lines, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["sample", "range", "pairs", "game", "one", "selftest"])
    parser.add_argument("args", nargs="*")
    parser.add_argument("--size", default=None)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--cores", default=None, help="a core list per game, e.g. 0,1 (taskset -c)")
    parser.add_argument("--keep", default=None, help="keep each game's folder under this one")
    parser.add_argument("--fixtures", action="store_true", help="range: the fixtures of the size first")
    parser.add_argument("--repeat", type=int, default=1, help="pairs: runs of each game, its least CPU counted")
    a = parser.parse_args()
    if a.command == "game":
        sys.stdout.write(game_text([make_plan(int(seed), a.size or "small") for seed in a.args]))
        return 0
    farvane, datafile = os.path.realpath(a.args[0]), os.path.realpath(a.args[1])
    sanitized = is_sanitizer_build(farvane)
    cores = a.cores.split(":") if a.cores else None
    if a.command == "selftest":
        problems = selftest(farvane, datafile)
        print("\n".join(problems) or "CollectorSuite selftest: passed")
        return 1 if problems else 0
    if a.command == "pairs":
        lines, failed = pairs(range(int(a.args[2]), int(a.args[3]) + 1), a.size or "full", farvane, datafile,
                              a.jobs, cores, a.repeat)
        print("\n".join(lines))
        return 1 if failed else 0
    if a.command == "one":
        groups = [[(int(seed), a.size or "small")] for seed in a.args[2:]]
    elif a.command == "range":
        size = a.size or "full"
        games = [(s, size) for s in range(int(a.args[2]), int(a.args[3]) + 1)]
        if a.fixtures:
            games = fixture_seeds(size) + games
        # Full games alone, so that each process's memory is one game's.
        groups = grouped(games, 1 if size == "full" else GROUP_SIZE)
    else:
        changing = int(time.time()) % 1_000_000 + 1_000_000
        print(f"CollectorSuite sample: the fixtures, seeds {SAMPLE_FIRST_SEED}.."
              f"{SAMPLE_FIRST_SEED + SAMPLE_COUNT - 1} and this run's own seed {changing}", flush=True)
        games = [(s, "small") for s in range(SAMPLE_FIRST_SEED, SAMPLE_FIRST_SEED + SAMPLE_COUNT)]
        groups = grouped(fixture_seeds("small"), GROUP_SIZE) + grouped(games + [(changing, "small")], GROUP_SIZE)
    start = time.monotonic()
    results = run_many(groups, farvane, datafile, a.jobs, sanitized, a.keep, cores,
                       report=lambda text: print(text, flush=True))
    print(table(results))
    print(f"wall time {time.monotonic() - start:.0f} s, {a.jobs} at a time")
    return 1 if any(r.failures for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
