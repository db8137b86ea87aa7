#!/usr/bin/env python3
"""Run the compiler's coverage-guided fuzzer with the language's keywords and the acceptance
scripts as its start.

  fuzz.py FUZZER [--seconds N] [--work DIR] [--jobs N]

FUZZER is korvel_compile_fuzzer from the fuzz preset (`cmake --preset fuzz` and
`cmake --build build/fuzz --target korvel_compile_fuzzer`). The tests run it for a minute;
KORVEL_FUZZ_SECONDS sets a long run, as in
`KORVEL_FUZZ_SECONDS=3600 tests/fuzz/fuzz.py build/fuzz/bin/korvel_compile_fuzzer`.
The corpus grows in DIR/corpus, and a fault leaves its input in DIR as crash-*, leak-* or
timeout-*. The run is seeded, so that it can be repeated.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# Operators and punctuation that the keywords alone do not give, the closing words of blocks, and
# bounds and values at the edges of what sizes and layouts hold.
SYMBOLS = ["(", ")", ",", ".", "=", "<>", "<=", ">=", "+", "-", "*", "/", "\\", "^", "&h", "&b",
           "&o", "&c", "\"", "_\n", "\n", ":", "//", "'", "#pragma", "#If", "#EndIf", "#Else",
           "End Structure", "End Module", "End Class", "As Double\n", "(2000000000)",
           "(268435455)", "(65535)", "(-1)", "2147483647", "4294967295", "&h7FFFFFFF",
           "9223372036854775807", "1e308"]


def dictionary(path):
    """The keyword table's words, and the symbols, in the fuzzer's dictionary format."""
    words = re.findall(r'KEYWORD\(\w+, "([^"]+)"\)',
                       (ROOT / "src/compiler/lexer/Keywords.def").read_text())
    entries = sorted(set(words)) + SYMBOLS
    escape = lambda word: word.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\x0A")
    path.write_text("".join(f'"{escape(word)}"\n' for word in entries))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("fuzzer")
    parser.add_argument("--seconds", type=int,
                        default=int(os.environ.get("KORVEL_FUZZ_SECONDS", 60)))
    parser.add_argument("--work", type=Path, default=Path("hostile_text"))
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()

    work = arguments.work
    corpus = work / "corpus"
    corpus.mkdir(parents=True, exist_ok=True)
    seeds = work / "seeds"
    shutil.rmtree(seeds, ignore_errors=True)
    seeds.mkdir()
    for script in sorted((ROOT / "tests/acceptance").glob("*/*.kv")):
        shutil.copy(script, seeds / f"{script.parent.name}-{script.name}")
    dictionary(work / "keywords.dict")

    command = [arguments.fuzzer, str(corpus), str(seeds), f"-dict={work / 'keywords.dict'}",
               f"-max_total_time={arguments.seconds}", f"-seed={arguments.seed}",
               "-timeout=20", "-rss_limit_mb=4096", "-max_len=16384", "-print_final_stats=1",
               f"-artifact_prefix={work}/"]
    if arguments.jobs > 1:
        command += [f"-fork={arguments.jobs}", "-ignore_crashes=1", "-ignore_timeouts=1",
                    "-ignore_ooms=1"]
    environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1",
                       UBSAN_OPTIONS="print_stacktrace=1")
    status = subprocess.run(command, env=environment).returncode
    found = sorted(p.name for p in work.glob("*-*") if p.name.split("-")[0] in
                   ("crash", "leak", "timeout", "oom", "slow-unit"))
    for name in found:
        print(f"fault: {work / name}")
    failed = 1 if status or found else 0
    print(f"{1 - failed} passed, {failed} failed")
    return failed


if __name__ == "__main__":
    sys.exit(main())
