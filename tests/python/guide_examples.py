"""Runs the Python examples of Markdown documents as a reader would paste them: every
```python block in order, all in one interpreter and one namespace, in a fresh empty
working folder (removed afterwards).

A block whose info string reads "python numpy" needs numpy; without numpy it is skipped
with a message, unless --require-numpy makes that a failure. A ```text block that follows
a Python block (only blank lines between) is the output the block must print, exactly
but for "..." in it, which stands for any text within its line (a temporary path).
A failing block is reported and the next ones still run; the exit status is 1 when any
block failed.

Usage: guide_examples.py [--require-numpy] DOCUMENT...
"""
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile
import traceback

FENCE = re.compile(r"^```(\S*)(.*)$")


class Block(object):
    def __init__(self, document, line, kind, tags, source):
        self.document, self.line, self.kind, self.tags, self.source = document, line, kind, tags, source
        self.expected = None  # the text block that follows, if any

    @property
    def where(self):
        return "%s:%d" % (self.document, self.line)


def blocks_of(path, shown_as):
    """The fenced blocks of a document, each Python block with the output shown after it."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, index, last_end = [], 0, None
    while index < len(lines):
        match = FENCE.match(lines[index])
        if not match:
            index += 1
            continue
        kind, tags, start = match.group(1), match.group(2).split(), index + 1
        end = start
        while end < len(lines) and lines[end] != "```":
            end += 1
        if end == len(lines):
            raise ValueError("%s:%d: the block is not closed" % (shown_as, index + 1))
        source = "\n".join(lines[start:end]) + "\n"
        follows_python = (found and last_end is not None and found[-1].kind == "python"
                          and all(not line.strip() for line in lines[last_end + 1:index]))
        if kind == "text" and follows_python:
            found[-1].expected = source
        elif kind == "python":
            found.append(Block(shown_as, start + 1, kind, tags, source))
            last_end = end
        index = end + 1
    return found


def matches(printed, expected):
    pattern = "[^\n]*".join(re.escape(part) for part in expected.split("..."))
    return re.match(pattern + r"\Z", printed) is not None


def run(block, namespace):
    """Runs one block; answers the text of its failure, or None."""
    code = compile("\n" * (block.line - 1) + block.source, block.document, "exec")
    output = io.StringIO()
    failure = None
    with contextlib.redirect_stdout(output):
        try:
            exec(code, namespace)
        except BaseException:  # an example that shows an error catches it itself
            failure = traceback.format_exc()
    sys.stdout.write(output.getvalue())
    if failure is None and block.expected is not None and not matches(output.getvalue(), block.expected):
        failure = "it printed:\n%s\nwhere the document shows:\n%s" % (output.getvalue(), block.expected)
    return failure


def main(argv):
    require_numpy = "--require-numpy" in argv
    documents = [a for a in argv if a != "--require-numpy"]
    if not documents:
        sys.stderr.write(__doc__)
        return 2
    try:
        import numpy  # noqa: F401 (only whether it is there)
        have_numpy = True
    except ImportError:
        have_numpy = False
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    blocks = []
    for document in documents:
        path = os.path.abspath(document)
        blocks.extend(blocks_of(path, os.path.relpath(path, root)))
    failures, skipped, ran = [], 0, 0
    folder = tempfile.mkdtemp(prefix="orbyte-guide-")
    here = os.getcwd()
    namespace = {"__name__": "__main__"}
    try:
        os.chdir(folder)
        for block in blocks:
            if "numpy" in block.tags and not have_numpy:
                if require_numpy:
                    failure = "numpy cannot be imported by %s" % sys.executable
                    print("FAILED: %s: %s" % (block.where, failure))
                    failures.append((block, failure))
                else:
                    print("--- %s: skipped, this example needs numpy (not installed for %s)" % (block.where,
                                                                                                 sys.executable))
                    skipped += 1
                continue
            print("--- %s" % block.where)
            sys.stdout.flush()
            failure = run(block, namespace)
            ran += 1
            if failure is not None:
                print("FAILED: %s\n%s" % (block.where, failure))
                failures.append((block, failure))
            sys.stdout.flush()
    finally:
        os.chdir(here)
        namespace.clear()
        shutil.rmtree(folder, ignore_errors=True)
    print("=== %d examples ran, %d skipped, %d failed%s" % (
        ran, skipped, len(failures), "".join("\n    " + block.where for block, _ in failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
