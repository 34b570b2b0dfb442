#!/usr/bin/env python3
"""The README's commands: every `corvalen ...` and `corvalen-frame ...` line
in its code blocks is run. corvalen runs with no display, where a command
line it accepts ends with status 1 and one line naming the display (0 for
--help and --version) and one it refuses ends with status 2; corvalen-frame
runs for real in a temporary folder and must write the pictures it is asked
for. And every option either program's --help prints is named in the README.

    tests/program/readme_commands_test.py README CORVALEN CORVALEN-FRAME
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# A program's name where a command starts: at the start of a line, after a
# quote, `exec`, `--` (cage's) or a folder.
COMMAND = re.compile(r"(?:^|['\"]|\bexec\s+|--\s+|/)(corvalen(?:-frame)?)(?![\w.-])(.*)")
# Where a command's own words end: a quote, a shell operator, a comment, or
# the `\n\` of an X resource.
END = re.compile(r"['\"&|;#\\]")


def fail(message):
    print(f"readme commands: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def code_lines(text):
    """The lines of the README's code blocks."""
    lines, fenced = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif fenced or line.startswith("    "):
            lines.append(line.strip())
    return lines


def commands(text):
    """(program, arguments) for each command in the code blocks."""
    found = []
    lines = code_lines(text)
    for i, line in enumerate(lines):
        # A command goes on over lines that end in " \".
        whole, j = line, i
        while re.search(r"\s\\$", whole) and j + 1 < len(lines):
            j += 1
            whole = whole[:-1] + " " + lines[j]
        for match in COMMAND.finditer(whole):
            if match.start(1) >= len(line):
                continue  # starts on a later line, which finds it itself
            words = shlex.split(END.split(match.group(2), maxsplit=1)[0])
            # A synopsis ("[--weather NAME]") is read, not typed.
            if not any(word.startswith("[") for word in words):
                found.append((match.group(1), words))
    return found


def help_options(program):
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    return sorted(set(re.findall(r"(?:^|[ ,\[|])(--?[a-z][a-z-]*)", shown, re.MULTILINE)))


def run_corvalen(program, args, folder):
    # No display, and a time zone with a place for --time sun.
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "Europe/Paris",
                   "HOME": folder, "XDG_RUNTIME_DIR": folder}
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            environment[name] = os.environ[name]
    done = subprocess.run([program] + args, capture_output=True, text=True, env=environment,
                          cwd=folder, timeout=60)
    asked = any(a in ("-h", "--help", "--version") for a in args)
    expected = 0 if asked else 1
    line = "corvalen " + " ".join(args)
    if done.returncode != expected:
        fail(f"'{line}' ended with status {done.returncode}, not {expected}: {done.stderr.strip()}")
    if not asked:
        errors = done.stderr.strip().splitlines()
        if len(errors) != 1 or "display" not in errors[0].lower() and "DISPLAY" not in errors[0]:
            fail(f"'{line}' without a display said {done.stderr.strip()!r}")


def run_frame(program, args, folder):
    line = "corvalen-frame " + " ".join(args)
    done = subprocess.run([program] + args, capture_output=True, cwd=folder, timeout=60)
    if done.returncode != 0:
        fail(f"'{line}' ended with status {done.returncode}: {done.stderr.decode().strip()}")
    for k, arg in enumerate(args[:-1]):
        if arg == "--png" and args[k + 1] != "-":
            with open(os.path.join(folder, args[k + 1]), "rb") as picture:
                if picture.read(8) != b"\x89PNG\r\n\x1a\n":
                    fail(f"'{line}' wrote no PNG picture to {args[k + 1]}")


def main():
    if len(sys.argv) != 4:
        fail("usage: readme_commands_test.py README CORVALEN CORVALEN-FRAME")
    readme, corvalen, frame = (os.path.abspath(a) for a in sys.argv[1:])
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    programs = {"corvalen": corvalen, "corvalen-frame": frame}

    for name, path in programs.items():
        for option in help_options(path):
            if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text):
                fail(f"the README names no {option}, which {name} --help prints")

    found = commands(text)
    counts = {name: sum(1 for n, _ in found if n == name) for name in programs}
    for name, count in counts.items():
        if count == 0:
            fail(f"no {name} command found in the README's code blocks")
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        for name, args in found:
            if name == "corvalen":
                run_corvalen(corvalen, args, folder)
            else:
                run_frame(frame, args, folder)
    print(f"readme commands: {counts['corvalen']} corvalen and {counts['corvalen-frame']} "
          f"corvalen-frame commands of the README run, every option of --help named")


if __name__ == "__main__":
    main()
