#!/usr/bin/python3
"""long_functions_check.py ROOT [FOLDER...]

Fails when a function under the given folders (default: fenqar) has a body longer than a screen,
LIMIT lines between its braces, unless the comment block right above it holds a line

    // Long: <why it reads best whole>

Universal-ctags says which brace pairs are functions (lambdas count with the function that holds
them); the braces themselves are matched here by a scanner that knows comments, strings, character
literals, digit separators and raw strings, so a brace in a string never shifts a count. A long
brace block that ctags did not name is reported too, so a parse that goes astray cannot hide one.
"""

import os
import re
import shutil
import subprocess
import sys

LIMIT = 60
REASON = re.compile(r"^\s*// Long: \S")
SOURCES = (".cpp", ".h")
NAMED_BLOCKS = {"namespace", "class", "struct", "union", "enum"}


def brace_pairs(text):
    """Every matched {...} of the file as (open line, close line, offset of the open brace)."""
    pairs = []
    stack = []
    line = 1
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == '"':
            raw = re.search(r'(?:u8|[uUL])?R$', text[max(0, i - 3):i])
            if raw and not re.match(r"\w", text[i - len(raw.group(0)) - 1:i - len(raw.group(0))]):
                open_end = text.find("(", i)
                delimiter = ")" + text[i + 1:open_end] + '"'
                end = text.find(delimiter, open_end)
                end = n if end < 0 else end + len(delimiter)
            else:
                end = i + 1
                while end < n and text[end] not in '"\n':
                    end += 2 if text[end] == "\\" else 1
                end += 1
            line += text.count("\n", i, end)
            i = end
        elif c == "'":
            if i > 0 and re.match(r"[0-9A-Fa-f]", text[i - 1]) and re.search(r"\b\d[\w']*$", text[max(0, i - 64):i]):
                i += 1  # digit separator: 1'000
                continue
            end = i + 1
            while end < n and text[end] not in "'\n":
                end += 2 if text[end] == "\\" else 1
            i = end + 1
        elif c == "{":
            stack.append((line, i))
            i += 1
        elif c == "}":
            if stack:
                open_line, offset = stack.pop()
                pairs.append((open_line, line, offset))
            i += 1
        else:
            i += 1
    return pairs


def tags(root, folders):
    """(file, line, end, kind) of every function and named block ctags finds."""
    ctags = shutil.which("ctags")
    if not ctags:
        sys.exit("long_functions_check: universal-ctags is missing (scripts/setup installs it)")
    out = subprocess.run(
        [ctags, "-x", "--_xformat=%{input}\t%{line}\t%{end}\t%{kind}", "--kinds-c++=fcsung",
         "--fields=+neK", "--languages=C++", "--langmap=C++:+.h", "-R", *folders],
        cwd=root, check=True, capture_output=True, text=True).stdout
    found = {}
    for row in out.splitlines():
        path, line, end, kind = row.split("\t")
        if end:
            found.setdefault(path, []).append((int(line), int(end), kind))
    return found


def reason_above(lines, first):
    """Whether the comment block and head lines right above line `first` hold a `// Long:` line."""
    k = first - 1  # 1-based line numbers: lines[k - 1] is line k
    while k >= 1:
        text = lines[k - 1].strip()
        if REASON.match(text):
            return True
        code = text if not text.startswith(("//", "/*", "*")) else ""
        code = code.split("//")[0].strip()
        if not text or code.startswith(("}", "#")) or code.endswith((";", "}", "{")):
            return False
        k -= 1
    return False


def starts_code_block(text, offset):
    """Whether the brace at offset opens a body (after `)`, a qualifier or a trailing return
    type) rather than an initializer list or a linkage block."""
    head = text[max(0, offset - 200):offset].rstrip()
    return (bool(head) and head[-1] not in "=,({[" and not head.endswith("return")
            and not head.endswith('extern "C"'))


def main():
    root = sys.argv[1]
    folders = sys.argv[2:] or ["fenqar"]
    found = tags(root, folders)
    faults = []
    sources = sorted(
        os.path.relpath(os.path.join(d, f), root)
        for folder in folders for d, _, files in os.walk(os.path.join(root, folder))
        for f in files if f.endswith(SOURCES))
    for path in sources:
        with open(os.path.join(root, path), encoding="utf-8") as file:
            text = file.read()
        lines = text.split("\n")
        pairs = brace_pairs(text)
        entries = found.get(path, [])
        functions = [(line, end) for line, end, kind in entries if kind == "function"]
        # A lambda or local class counts with the function that holds it.
        outer = [f for f in functions
                 if not any(g != f and g[0] <= f[0] and f[1] <= g[1] for g in functions)]
        bodies = set()
        for first, end in outer:
            candidates = [p for p in pairs if p[1] == end and p[0] >= first]
            if not candidates:
                faults.append(f"{path}:{first}: no body found for the function ctags ends at {end}")
                continue
            body = min(candidates)
            bodies.add(body[:2])
            length = body[1] - body[0] - 1
            if length > LIMIT and not reason_above(lines, first):
                faults.append(f"{path}:{first}: function body of {length} lines (over {LIMIT}) "
                              "without a `// Long:` reason above it")
        named = {(line, end) for line, end, kind in entries if kind in NAMED_BLOCKS}
        for open_line, close_line, offset in pairs:
            if close_line - open_line - 1 <= LIMIT or (open_line, close_line) in bodies:
                continue
            inside = any(f[0] <= open_line and close_line <= f[1] for f in outer)
            if inside or not starts_code_block(text, offset):
                continue
            if any(line <= open_line and close_line == end for line, end in named):
                continue
            faults.append(f"{path}:{open_line}: block of {close_line - open_line - 1} lines that "
                          "ctags names as no function or type")
    if faults:
        faults.sort(key=lambda f: (f.split(":")[0], int(f.split(":")[1])))
        print("\n".join(faults))
        print(f"{len(faults)} function(s) longer than {LIMIT} lines: split them into named steps, "
              "or state above each in one `// Long: ...` line why it reads best whole")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
