#!/usr/bin/env python3
"""Mutation testing of the calculation core: how many one-line faults do the core's tests catch?

Draws N random one-line changes of calc/ (a comparison flipped, a constant off by one, a
statement dropped, an operator swapped, a condition negated, ...), builds each in a build folder of
its own (the core and its tests only), runs the core's tests with a time limit, and prints the
changes the tests did not catch and the share caught among those that compile. Run it through
scripts/mutants.sh; see there for the usage.

Every changed file is put back after each change, also on Ctrl-C or SIGTERM; a copy of the file
being changed waits in the build folder, and a run killed outright restores it when next started.
"""

import argparse
import os
import random
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EQUIVALENT_LIST = ROOT / "scripts" / "mutants-equivalent.txt"

# Binary operators stand between spaces in this tree's style, which tells them apart from template
# brackets, pointers and references.
SWAPS = [
    (" == ", " != "), (" != ", " == "),
    (" < ", " <= "), (" <= ", " < "), (" > ", " >= "), (" >= ", " > "),
    (" < ", " > "), (" > ", " < "),
    (" && ", " || "), (" || ", " && "),
    (" + ", " - "), (" - ", " + "), (" * ", " / "), (" / ", " * "),
    (" += ", " -= "), (" -= ", " += "), (" % ", " / "),
    ("++", "--"), ("--", "++"),
    ("true", "false"), ("false", "true"),
    (" & ", " | "), (" | ", " & "),
]
INTEGER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
SKIPPED_LINE = re.compile(r"^\s*(#|//|static_assert|namespace|}|{|$|using |template|case |default:)")


def code_part(line):
    """The line with string and character literals and the trailing comment blanked out, so that
    no change lands inside them; same length as the line."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c in "\"'":
            quote = c
            out.append(c)
            i += 1
            while i < len(line) and line[i] != quote:
                if line[i] == "\\":
                    out.append(" ")
                    i += 1
                out.append(" ")
                i += 1
            if i < len(line):
                out.append(quote)
                i += 1
            continue
        if line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        out.append(c)
        i += 1
    return "".join(out)


def matching_paren(code, start):
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return None


def changes_of_line(line, droppable):
    """Every one-line change of the line, as (description, changed line). Statements are dropped
    only where droppable says so: in a header a line ending in ';' is mostly a declaration."""
    code = code_part(line)
    found = []
    for old, new in SWAPS:
        start = 0
        while (at := code.find(old, start)) >= 0:
            start = at + 1
            if old in ("true", "false") and not re.match(r"\b" + old + r"\b", code[at:]):
                continue
            if old in ("++", "--") and code[at - 1:at] in "+-" and at > 0:
                continue
            found.append((f"'{old.strip()}' -> '{new.strip()}'", line[:at] + new + line[at + len(old):]))
    for m in INTEGER.finditer(code):
        value = int(m.group(1))
        for changed in {value + 1, max(value - 1, 0)} - {value}:
            found.append((f"{value} -> {changed}", line[:m.start()] + str(changed) + line[m.end():]))
    for m in re.finditer(r"\b(if|while) \(", code):
        close = matching_paren(code, m.end() - 1)
        if close is not None:
            inner = line[m.end():close]
            found.append((f"{m.group(1)} condition negated",
                          line[:m.end()] + "!(" + inner + ")" + line[close:]))
    for m in re.finditer(r"!(?!=)", code):
        found.append(("'!' dropped", line[:m.start()] + line[m.start() + 1:]))
    stripped = code.strip()
    if droppable and stripped.endswith(";") and not stripped.startswith(("return", "for")):
        indent = line[: len(line) - len(line.lstrip())]
        found.append(("statement dropped", indent + "/* dropped */\n"))
    return found


def candidates(root, only=None):
    """Every change of every line of calc/, as (path, line number, description, changed line);
    with `only`, of the files whose names it matches."""
    out = []
    for path in sorted((root / "calc").glob("*.[ch]*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        if only and not re.search(only, path.name):
            continue
        # The Windows file operations are not built here, so no change of them could be caught.
        if path.name.startswith("Windows"):
            continue
        in_block_comment = False
        for number, line in enumerate(path.read_text().splitlines(keepends=True), start=1):
            if "/*" in line:
                in_block_comment = "*/" not in line
                continue
            if in_block_comment:
                in_block_comment = "*/" not in line
                continue
            if SKIPPED_LINE.match(line):
                continue
            for description, changed in changes_of_line(line, path.suffix == ".cpp"):
                if changed != line:
                    out.append((path, number, description, changed))
    return out


def load_equivalent():
    """Known changes that can't alter what the program does: file, line, changed line and why,
    apart by tabs."""
    known = {}
    if EQUIVALENT_LIST.exists():
        for raw in EQUIVALENT_LIST.read_text().splitlines():
            if not raw.strip() or raw.lstrip().startswith("#"):
                continue
            parts = [p.strip() for p in raw.split("\t")]
            if len(parts) == 4:
                known[(parts[0], parts[1], parts[2])] = parts[3]
    return known


class Restorer:
    """Puts a changed file back, whatever ends the run."""

    def __init__(self, backup_dir):
        self.backup_dir = backup_dir
        self.backup_dir.mkdir(parents=True, exist_ok=True)
        self.path = None
        self.original = None
        for saved in self.backup_dir.glob("*.orig"):
            target = Path(saved.read_text().split("\n", 1)[0])
            target.write_text(saved.read_text().split("\n", 1)[1])
            saved.unlink()
            print(f"restored {target} left changed by an earlier run")

    def change(self, path, text):
        self.path, self.original = path, path.read_text()
        (self.backup_dir / (path.name + ".orig")).write_text(f"{path}\n{self.original}")
        path.write_text(text)

    def restore(self):
        if self.path is not None:
            self.path.write_text(self.original)
            (self.backup_dir / (self.path.name + ".orig")).unlink(missing_ok=True)
            self.path = None


def run(args, timeout, cwd=ROOT):
    try:
        done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=timeout, start_new_session=True)
        return done.returncode, done.stdout
    except subprocess.TimeoutExpired as expired:
        return None, expired.stdout or ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("count", nargs="?", type=int, default=60)
    parser.add_argument("seed", nargs="?", type=int, default=None)
    parser.add_argument("--build", default=os.environ.get("CORVALIN_MUTANTS_BUILD_DIR", "build-mutants"))
    parser.add_argument("--test-timeout", type=int, default=60)
    parser.add_argument("--jobs", default=str(min(os.cpu_count() or 1, 2)))
    parser.add_argument("--only", default=None,
                        help="draw from the files of calc/ whose names match this regular expression")
    options = parser.parse_args()

    build = (ROOT / options.build).resolve()
    restorer = Restorer(build / "mutants-backup")

    def terminate(signum, _frame):
        raise KeyboardInterrupt(f"signal {signum}")

    # SIGINT too, explicitly: a shell that starts the tool in the background ignores it otherwise.
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, terminate)

    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    tests = build / "tests" / "calc" / "corvalin_calc_tests"
    configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                 "-DCORVALIN_BUILD_UI=OFF", "-DCORVALIN_BUILD_BENCH=OFF", "-DBUILD_TESTING=ON",
                 "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"]
    build_tests = ["nice", "cmake", "--build", str(build), "-j", options.jobs, "--target",
                   "corvalin_calc_tests"]
    test_command = ["nice", str(tests), "--gtest_brief=1", "--gtest_fail_fast"]

    status, output = run(configure, 600)
    if status != 0 or run(build_tests, 1800)[0] != 0:
        sys.exit("the unchanged tree does not build:\n" + output)
    status, output = run(test_command, options.test_timeout * 3)
    if status != 0:
        sys.exit("the unchanged tree fails its own tests:\n" + output[-3000:])

    pool = candidates(ROOT, options.only)
    drawn = random.Random(seed).sample(pool, min(options.count, len(pool)))
    equivalent = load_equivalent()
    print(f"{len(drawn)} of {len(pool)} one-line changes of calc/, seed {seed}")

    caught = compiled = 0
    survivors = []
    started = time.monotonic()
    try:
        for index, (path, number, description, changed) in enumerate(drawn, start=1):
            relative = path.relative_to(ROOT)
            lines = path.read_text().splitlines(keepends=True)
            original_line = lines[number - 1]
            lines[number - 1] = changed
            restorer.change(path, "".join(lines))
            try:
                built, _ = run(build_tests, 900)
                if built != 0:
                    verdict = "does not compile"
                else:
                    compiled += 1
                    status, _ = run(test_command, options.test_timeout)
                    if status is None:
                        verdict = "caught (time limit)"
                        caught += 1
                    elif status != 0:
                        verdict = "caught"
                        caught += 1
                    else:
                        verdict = "NOT CAUGHT"
                        key = (str(relative), original_line.strip(), changed.strip())
                        survivors.append((relative, number, description, original_line, changed,
                                          equivalent.get(key)))
            finally:
                restorer.restore()
            print(f"[{index}/{len(drawn)}] {relative}:{number} {description}: {verdict}", flush=True)
    except KeyboardInterrupt:
        restorer.restore()
        print("\ninterrupted; the source is as it was")
    finally:
        restorer.restore()
        # Leave the build folder built from the unchanged source.
        run(build_tests, 900)

    known = [s for s in survivors if s[5] is not None]
    print(f"\n{len(survivors)} changes the tests did not catch"
          f" ({len(known)} of them known to be equivalent):")
    for relative, number, description, original_line, changed, reason in survivors:
        label = f"  equivalent: {reason}" if reason else ""
        print(f"{relative}:{number} {description}{label}\n  - {original_line.strip()}\n"
              f"  + {changed.strip()}")
    if compiled:
        meaningful = compiled - len(known)
        share = 100.0 * caught / meaningful if meaningful else 100.0
        print(f"\ncaught {caught} of {compiled} changes that compile ({100.0 * caught / compiled:.1f}%);"
              f" {caught} of {meaningful} leaving out the known equivalent ones ({share:.1f}%)"
              f" [seed {seed}, {time.monotonic() - started:.0f} s]")


if __name__ == "__main__":
    main()
