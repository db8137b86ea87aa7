#!/usr/bin/env python3
"""Run the examples of Markdown documents and compare them with the output they show.

  usage: run_documents.py KORVEL DOCUMENT...

An example is a ```korvel block followed, after nothing but blank lines, by an ```output block.
Each is run as a file named example.kv at every level; what it prints, followed by what it reports
(its diagnostics, an uncaught exception), must be the output block. A ```korvel block without an
output block is shown only.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

EXAMPLE = re.compile(r"^```korvel\n(.*?)^```\n\s*^```output\n(.*?)^```$", re.M | re.S)
TIMEOUT_SECONDS = 20


def examples(document):
    """The (line number, source, expected output) of each example in the document."""
    text = document.read_text(encoding="utf-8")
    for match in EXAMPLE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match[1], match[2]


def difference(korvel, folder, source, expected):
    """How the example's runs depart from its output block, or None."""
    script = folder / "example.kv"
    script.write_text(source, encoding="utf-8")
    for level in (0, 1, 2):
        try:
            done = subprocess.run([korvel, f"-O{level}", script.name], cwd=folder,
                                  capture_output=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return f"-O{level}: no result after {TIMEOUT_SECONDS} s"
        if done.returncode < 0:
            return f"-O{level}: killed by signal {-done.returncode}"
        got = (done.stdout + done.stderr).decode(errors="replace")
        if got != expected:
            return f"-O{level}: expected\n{expected}got\n{got}"
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    korvel = Path(sys.argv[1]).resolve()
    failures = count = 0
    with tempfile.TemporaryDirectory() as folder:
        for document in map(Path, sys.argv[2:]):
            for line, source, expected in examples(document):
                count += 1
                problem = difference(korvel, Path(folder), source, expected)
                if problem:
                    failures += 1
                    print(f"{document.name}:{line}: {problem}")
    print(f"{count - failures} of {count} examples show what they print")
    if count == 0 or failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
