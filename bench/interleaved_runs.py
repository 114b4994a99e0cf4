#!/usr/bin/env python3
# bench/interleaved_runs.py ROUNDS older|absent TOOL... : the whole-run cost
# of several builds of the tool on one map in the current folder
# (map.mp), in interleaved rounds: each round runs every build once, in an
# order that rotates, so that a change of the machine's speed falls on all
# of them alike. Before each run the output is removed (absent) or an older
# one of 600 bytes written (older); that is not timed. Prints each build's
# median wall time from start to exit, and its ratio to the first build's.
# Pin it to one core (taskset -c 14) and keep other work off that core.
import os
import statistics
import sys
import time

rounds = int(sys.argv[1])
older = sys.argv[2] == "older"
tools = sys.argv[3:]
null = os.open("/dev/null", os.O_WRONLY)
times = {tool: [] for tool in tools}
for r in range(rounds):
    for tool in tools[r % len(tools):] + tools[: r % len(tools)]:
        if older:
            with open("map.mp.vorn.mp", "w") as output:
                output.write("older\n" * 100)
        elif os.path.exists("map.mp.vorn.mp"):
            os.unlink("map.mp.vorn.mp")
        start = time.perf_counter_ns()
        pid = os.posix_spawn(tool, [tool, "map.mp"], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        os.waitpid(pid, 0)
        times[tool].append(time.perf_counter_ns() - start)
first = statistics.median(times[tools[0]])
for tool in tools:
    median = statistics.median(times[tool])
    print(f"{'older output' if older else 'output absent'} {tool}: "
          f"median {median / 1000:.0f} us, {median / first:.3f} of the first")
