#!/usr/bin/env python3
"""Checks the Android library as linked on this machine: it exports JNI_OnLoad and one JNI
function for every native method that the Java class declares, and it needs no library beyond
those the phone provides (GLES2, EGL, zlib, the C and C++ runtimes) and pugixml, which the NDK
build compiles in. A desktop library (SDL, SQLite, libcurl, OpenSSL) among its needs fails the check.
Its loadable segments must be aligned at 16 KB at least, or a phone with 16 KB pages (Android 15
and later) cannot load it.

Usage: check_native_library.py LIBRARY JAVA_FILE"""
import re
import subprocess
import sys

PAGE_16K = 16 * 1024

ALLOWED = re.compile(r"^(libGLESv2|libEGL|libz|libpugixml|libstdc\+\+|libm|libgcc_s|libc|ld-linux[^ ]*|libasan|libubsan)\.so")


def jni_name(cls, method):
    def escape(s):
        return s.replace("_", "_1")
    return "Java_" + escape(cls).replace(".", "_") + "_" + escape(method)


def main():
    library, java = sys.argv[1], sys.argv[2]
    text = open(java, encoding="utf-8").read()
    package = re.search(r"^package\s+([\w.]+);", text, re.M).group(1)
    cls = re.search(r"\bclass\s+(\w+)", text).group(1)
    natives = re.findall(r"\bnative\s+[\w\[\]<>]+\s+(\w+)\s*\(", text)
    if not natives:
        print(f"{java} declares no native methods")
        return 1
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.strip()}
    failures = []
    for symbol in ["JNI_OnLoad"] + [jni_name(package + "." + cls, m) for m in natives]:
        if symbol not in exported:
            failures.append(f"not exported: {symbol}")
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    for lib in needed:
        if not ALLOWED.match(lib):
            failures.append(f"needs a library the phone does not have: {lib}")
    headers = subprocess.run(["readelf", "-lW", library], capture_output=True, text=True, check=True).stdout
    aligns = [int(line.split()[-1], 16) for line in headers.splitlines() if line.split()[:1] == ["LOAD"]]
    if not aligns or min(aligns) < PAGE_16K:
        failures.append(f"loadable segments aligned at {', '.join(hex(a) for a in aligns)}: less than 16 KB")
    for f in failures:
        print(f)
    print(f"{len(natives)} native methods, {len(needed)} needed libraries: {', '.join(needed)}; "
          f"{len(aligns)} loadable segments aligned at {hex(min(aligns)) if aligns else 'none'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
