#!/usr/bin/python3
"""The long-function check on a fixture it writes: it names exactly the long functions without a
reason, at their lines and lengths, whatever braces stand in strings, characters, comments and
raw strings before them, and accepts a reason above a head on several lines."""

import os
import re
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "long_functions_check.py")


def body(lines):
    return "".join(f"    total += {i};\n" for i in range(lines))


# Braces a scanner that misreads literals or comments would count, which would shorten the body
# of the function they stand in.
TRICKY = r"""    const char* raw = R"x(}}} " { )x";
    const char* text = "}\"{";
    char open = '{';
    char close = '}';
    long big = 1'000 + static_cast<long>(sizeof('{'));  // } in a comment
    /* { */
    total += raw[0] + text[0] + open + close + static_cast<int>(big);
"""

# (head, statements of filler, flagged): a body is `int total = 0;`, the filler, `return total;`.
CASES = [
    ("int too_long() {", 59, True),  # 61 lines: one past a screen
    ("// Long: one table read best whole.\nint with_reason() {", 61, False),
    ("int after_strings(int a,\n                  int b) {", 62, True),
    ("int just_a_screen() {", 58, False),  # 60 lines
    ("// A head on two lines.\n// Long: one sum read best whole.\nstatic int\nspread_head() {", 70,
     False),
]


def main():
    with tempfile.TemporaryDirectory() as root:
        os.mkdir(os.path.join(root, "src"))
        text = "namespace sample {\n"
        expected = []
        for head, lines, flagged in CASES:
            tricky = TRICKY if "after_strings" in head else ""
            text += "\n"
            # The line ctags gives a function: the one with its name.
            head_lines = head.split("\n")
            at = next(k for k, l in enumerate(head_lines) if re.match(r"[\w ]*\w+\(", l))
            first = text.count("\n") + 1 + at
            text += head + "\n"
            text += "    int total = 0;\n" + tricky + body(lines) + "    return total;\n}\n"
            length = lines + 2 + tricky.count("\n")
            if flagged:
                expected.append(f"src/sample.cpp:{first}: function body of {length} lines")
        # A long table is no function, nor a block ctags failed to name.
        text += "\nconst int table[] = {\n" + "".join(f"    {i},\n" for i in range(70)) + "};\n"
        text += "\n}  // namespace sample\n"
        with open(os.path.join(root, "src", "sample.cpp"), "w", encoding="utf-8") as f:
            f.write(text)
        run = subprocess.run([sys.executable, CHECK, root, "src"], capture_output=True, text=True)
        found = [l.split(" (over")[0] for l in run.stdout.splitlines() if ": function body" in l]
        if run.returncode != 1 or found != expected:
            print(f"expected {expected} and a failure, got (exit {run.returncode}):\n{run.stdout}"
                  f"{run.stderr}")
            return 1
        # Given its reasons, the same file passes.
        for head, _, flagged in CASES:
            if flagged:
                text = text.replace(head, "// Long: a reason.\n" + head)
        with open(os.path.join(root, "src", "sample.cpp"), "w", encoding="utf-8") as f:
            f.write(text)
        run = subprocess.run([sys.executable, CHECK, root, "src"], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"expected a pass once reasons are given, got:\n{run.stdout}{run.stderr}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
