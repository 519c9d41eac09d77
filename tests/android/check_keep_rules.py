#!/usr/bin/env python3
"""Checks that the release build's R8 rules keep every Java class the native library reaches by
name through JNI: each class of the app named in the native sources ("net/qerva/pobbly/X" or
"net.qerva.pobbly/X") has a rule keeping all its methods, each rule names a class the app has,
and the class with the native methods keeps their names.

Usage: check_keep_rules.py RULES_FILE JAVA_DIR NATIVE_SOURCE_DIR..."""
import os
import re
import sys

NAMED = re.compile(r'"net[./]qerva[./]pobbly[./]([A-Za-z_][A-Za-z0-9_]*)')
KEEP = re.compile(r"^-keep\s+class\s+net\.qerva\.pobbly\.([A-Za-z_][A-Za-z0-9_]*)\s*\{\s*<methods>;\s*\}\s*$", re.M)
NATIVES = re.compile(r"-keepclasseswithmembernames[^\n]*class\s+net\.qerva\.pobbly\.PobblyNative\s*\{\s*native\s+<methods>;\s*\}")


def main():
    rules_file, java_dir, native_dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    rules = re.sub(r"#[^\n]*", "", open(rules_file, encoding="utf-8").read())
    kept = set(KEEP.findall(rules))
    named = {}
    for root_dir in native_dirs:
        for folder, _, files in os.walk(root_dir):
            if os.sep + "app" + os.sep in folder + os.sep:
                continue  # the app's own Java and Gradle files
            for f in files:
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(folder, f)
                    for cls in NAMED.findall(open(path, encoding="utf-8", errors="replace").read()):
                        named.setdefault(cls, path)
    app_classes = {f[:-5] for f in os.listdir(os.path.join(java_dir, "net", "qerva", "pobbly")) if f.endswith(".java")}
    failures = []
    for cls, where in sorted(named.items()):
        if cls not in kept:
            failures.append(f"{cls}, which {where} calls through JNI, has no rule keeping its methods")
    for cls in sorted(kept - app_classes):
        failures.append(f"a rule keeps {cls}, which the app does not have")
    if not NATIVES.search(rules):
        failures.append("no rule keeps the names of PobblyNative's native methods")
    for f in failures:
        print("FAIL " + f)
    print(f"{len(named)} classes named by the native code, {len(kept)} kept: {', '.join(sorted(named))}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
