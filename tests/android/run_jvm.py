#!/usr/bin/env python3
"""Runs a java command with -Xcheck:jni and fails on any misuse of JNI by our own code.

-Xcheck:jni prints "WARNING in native method: ..." and the stack of the native method that
made the faulty call. The JDK's own native code (the font scaler under AWT, which the framework
stand-ins draw text with) draws such warnings too; those are not ours, so a warning counts only
when the native method on top of its stack is one of ours (net.qerva.pobbly). A fatal JNI
error, a sanitizer report or a non-zero exit always fails.

Usage: run_jvm.py JAVA ARGS..."""
import re
import subprocess
import sys

OURS = re.compile(r"^\s+at net\.qerva\.pobbly\.")
FATAL = re.compile(r"FATAL ERROR in native method|AddressSanitizer|runtime error:")


def main():
    run = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = run.stdout.splitlines()
    ours, theirs, fatal = 0, 0, 0
    for i, line in enumerate(lines):
        if FATAL.search(line):
            fatal += 1
        if line.startswith("WARNING in native method"):
            frame = next((l for l in lines[i + 1:] if l.lstrip().startswith("at ")), "")
            if OURS.match(frame):
                ours += 1
                print(line)
                print(frame)
            else:
                theirs += 1
    for line in lines:
        if not line.startswith("WARNING in native method") and not line.lstrip().startswith(("at ", "- locked")):
            print(line)
    if theirs:
        print(f"({theirs} JNI warnings of the JDK's own native code left out)")
    if ours or fatal:
        print(f"{ours} JNI warnings of ours, {fatal} fatal errors or sanitizer reports")
        return 1
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
