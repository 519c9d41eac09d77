#!/usr/bin/env python3
"""Checks the NDK build's CMake files against the CMake version the Gradle build pins.

1. app/build.gradle's externalNativeBuild cmake version and the NDK CMakeLists'
   cmake_minimum_required are the same version, so the policies are those of the CMake that
   runs it.
2. No command, and no keyword of a command, that the NDK CMake files use is newer than that
   version. What each one dates from is read from this machine's CMake's own documentation
   (cmake --help-command / --help-module: ".. versionadded:: X.Y" under a command or under
   one of its keywords); a module's commands (FetchContent_Declare) take the keywords of the
   module and of those it forwards to (ExternalProject). The check runs once on a copy that
   adds a keyword of CMake 3.24 (DOWNLOAD_EXTRACT_TIMESTAMP, which the pinned 3.22 refuses),
   and must find it there.
3. The NDK CMakeLists configures here with that CMake's policies (its cmake_minimum_required
   sets them) and -Werror=dev, with the two fetched projects replaced by local stand-ins, so
   nothing is downloaded.

Usage: check_ndk_cmake.py CMAKE ANDROID_DIR REPO_ROOT SCRATCH"""
import os
import re
import shutil
import subprocess
import sys


def version_tuple(text):
    return tuple(int(p) for p in text.split("."))


def pinned_version(gradle_file):
    text = open(gradle_file, encoding="utf-8").read()
    for block in re.finditer(r"externalNativeBuild\s*\{\s*cmake\s*\{(.*?)\}", text, re.S):
        found = re.search(r"\bversion\s+['\"]([0-9.]+)['\"]", block.group(1))
        if found:
            return found.group(1)
    return None


def minimum_required(cmake_file):
    found = re.search(r"cmake_minimum_required\s*\(\s*VERSION\s+([0-9.]+)", open(cmake_file, encoding="utf-8").read(), re.I)
    return found.group(1) if found else None


def calls(text):
    """(command, argument text) of every command call, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    out = []
    for m in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        out.append((m.group(1).lower(), text[m.end():i - 1]))
    return out


def dated_keywords(doc):
    """{KEYWORD: version} of the keywords a help text marks as added, and the version of the
    command or module itself when its text opens with one."""
    lines = doc.splitlines()
    keywords, itself = {}, None
    for i, line in enumerate(lines):
        added = re.match(r"\s*\.\. versionadded:: ([0-9.]+)", line)
        if not added:
            continue
        # The nearest definition above: ``KEYWORD ...`` alone on its line.
        for j in range(i - 1, max(i - 4, -1), -1):
            head = re.match(r"\s*``([A-Z][A-Z0-9_]+)\b[^`]*``\s*$", lines[j])
            if head:
                keywords.setdefault(head.group(1), added.group(1))
                break
            if lines[j].strip():
                break
        # Before any prose (only the title and its underline): the command itself is new.
        if itself is None and len([l for l in lines[:i] if l.strip()]) <= 2:
            itself = added.group(1)
    return keywords, itself


def help_text(cmake, kind, name):
    run = subprocess.run([cmake, f"--help-{kind}", name], capture_output=True, text=True)
    return run.stdout if run.returncode == 0 else ""


def too_new(cmake, files_text, pin):
    """What the text uses that its pinned CMake lacks, as messages."""
    pin_t = version_tuple(pin)
    builtin = set(subprocess.run([cmake, "--help-command-list"], capture_output=True, text=True, check=True).stdout.split())
    modules = set(re.findall(r"\binclude\s*\(\s*([A-Za-z]+)\s*\)", files_text))
    module_docs = {}
    for m in modules:
        doc = help_text(cmake, "module", m)
        # FetchContent_Declare takes every ExternalProject download option.
        if m == "FetchContent":
            doc += help_text(cmake, "module", "ExternalProject")
        module_docs[m] = doc
    problems, cache = [], {}
    for command, args in calls(files_text):
        if command not in cache:
            doc = help_text(cmake, "command", command) if command in builtin else ""
            if not doc:
                doc = "".join(d for m, d in module_docs.items() if command.lower().startswith(m.lower() + "_"))
            cache[command] = dated_keywords(doc) if doc else ({}, None)
        keywords, itself = cache[command]
        if itself and version_tuple(itself) > pin_t:
            problems.append(f"{command}() is new in CMake {itself}, after the pinned {pin}")
        for word in set(re.findall(r"\b[A-Z][A-Z0-9_]+\b", args)):
            if word in keywords and version_tuple(keywords[word]) > pin_t:
                problems.append(f"{command}({word} ...) is new in CMake {keywords[word]}, after the pinned {pin}")
    return sorted(set(problems))


STAND_INS = {
    "NLOHMANN_JSON": "add_library(nlohmann_json INTERFACE)\nadd_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)\n",
    "PUGIXML": "file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/pugixml.cpp \"\")\n"
               "add_library(pugixml-static STATIC ${CMAKE_CURRENT_BINARY_DIR}/pugixml.cpp)\n"
               "add_library(pugixml::static ALIAS pugixml-static)\n",
}


def configure(cmake, ndk_dir, scratch):
    args = [cmake, "-S", ndk_dir, "-B", os.path.join(scratch, "build"), "-Werror=dev", "-DFETCHCONTENT_FULLY_DISCONNECTED=ON"]
    for name, text in STAND_INS.items():
        src = os.path.join(scratch, name.lower())
        os.makedirs(src, exist_ok=True)
        with open(os.path.join(src, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("cmake_minimum_required(VERSION 3.22)\nproject(stand_in LANGUAGES CXX)\n" + text)
        args.append(f"-DFETCHCONTENT_SOURCE_DIR_{name}={src}")
    return subprocess.run(args, capture_output=True, text=True)


def main():
    cmake, android, root, scratch = sys.argv[1:5]
    gradle = os.path.join(android, "app", "build.gradle")
    ndk_dir = os.path.join(android, "app", "src", "main", "cpp")
    ndk_lists = os.path.join(ndk_dir, "CMakeLists.txt")
    failures = []
    pin, minimum = pinned_version(gradle), minimum_required(ndk_lists)
    print(f"pinned CMake {pin}; cmake_minimum_required {minimum}")
    if not pin or pin != minimum:
        failures.append(f"the NDK CMakeLists asks for {minimum}, the Gradle build pins {pin}: they must be one version")
    pin = pin or minimum or "0"
    files = [ndk_lists, os.path.join(root, "cmake", "android_sources.cmake")]
    text = "\n".join(open(f, encoding="utf-8").read() for f in files)
    for p in too_new(cmake, text, pin):
        failures.append(p)
    # The check must see what the pinned CMake refused before: the 3.24 keyword on a download.
    planted = re.sub(r"(URL_HASH\s+SHA256=[0-9a-f]+)", r"\1\n  DOWNLOAD_EXTRACT_TIMESTAMP TRUE", text, count=1)
    if planted == text or not any("DOWNLOAD_EXTRACT_TIMESTAMP" in p for p in too_new(cmake, planted, "3.22.1")):
        failures.append("the check does not find DOWNLOAD_EXTRACT_TIMESTAMP (CMake 3.24) in a file pinned to 3.22.1")

    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run = configure(cmake, ndk_dir, scratch)
    if run.returncode != 0:
        failures.append("the NDK CMakeLists does not configure with its pinned policies:\n" + run.stdout[-3000:] + run.stderr[-3000:])
    for f in failures:
        print("FAIL " + f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
