#!/usr/bin/env python3
"""Packages the Android app's manifest, resources and generated assets into an APK without code
with Debian's Android tools, as far as this machine can go without the SDK: aapt (against
android-framework-res), zipalign, and apksigner with a throwaway key; then checks what a phone's
installer reads of it.

- The manifest is merged as the Android Gradle plugin merges it: the package from the app's
  namespace, the SDK levels and version from app/build.gradle's defaultConfig.
- The assets are the asset pack as "pack/" and the build's subset font as
  "fonts/hei-subset.ttf"; the file kinds that build.gradle keeps uncompressed
  (androidResources.noCompress) are stored; every sound file (pack/music/) must be, as
  SoundPool's and MediaPlayer's AssetManager.openFd needs.
- aapt dump badging: the package name, SDK 24 and 34, the launcher activity
  net.qerva.pobbly.PobblyMM, INTERNET, portrait, OpenGL ES 2.
- aapt dump xmltree: the activity takes the configuration changes that would otherwise make it
  again (keyboard, keyboardHidden, navigation, locale, fontScale, density, layoutDirection,
  uiMode, orientation, screenSize, screenLayout, smallestScreenSize).
- aapt list -v: every sound file stored, not deflated; the font and the pack's pictures there.
- zipalign -c and apksigner verify accept the result.

Usage: check_packaging.py ANDROID_DIR PACK_DIR APK_ASSETS_DIR ICONS_DIR FRAMEWORK_RES SCRATCH
                          [AAPT ZIPALIGN APKSIGNER KEYTOOL]"""
import os
import re
import shutil
import subprocess
import sys

# android:configChanges bits (android.content.pm.ActivityInfo.CONFIG_*).
CONFIG_BITS = {
    "locale": 0x0004, "keyboard": 0x0010, "keyboardHidden": 0x0020, "navigation": 0x0040,
    "orientation": 0x0080, "screenLayout": 0x0100, "uiMode": 0x0200, "screenSize": 0x0400,
    "smallestScreenSize": 0x0800, "density": 0x1000, "layoutDirection": 0x2000, "fontScale": 0x40000000,
}


TOOLS = {"aapt": "aapt", "zipalign": "zipalign", "apksigner": "apksigner", "keytool": "keytool"}


def run(args, **kw):
    args = [TOOLS.get(args[0], args[0])] + list(args[1:])
    if not shutil.which(args[0]) and not os.path.isfile(args[0]):
        raise RuntimeError(f"{args[0]} is missing: scripts/bootstrap installs aapt, zipalign, apksigner and "
                           "android-framework-res (and the JDK's keytool)")
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({r.returncode}):\n{r.stdout}{r.stderr}")
    return r.stdout


def gradle_settings(path):
    text = open(path, encoding="utf-8").read()

    def one(pattern):
        m = re.search(pattern, text)
        if not m:
            raise RuntimeError(f"{path}: no {pattern}")
        return m.group(1)
    no_compress = re.search(r"noCompress\s+([^\n]+)", text)
    return {
        "namespace": one(r"namespace\s+'([^']+)'"),
        "minSdk": one(r"minSdk\s+(\d+)"),
        "targetSdk": one(r"targetSdk\s+(\d+)"),
        "versionCode": one(r"versionCode\s+(\d+)"),
        "versionName": one(r"versionName\s+'([^']+)'"),
        "noCompress": re.findall(r"'([^']+)'", no_compress.group(1)) if no_compress else [],
    }


def merged_manifest(source, settings, out):
    text = open(source, encoding="utf-8").read()
    text = text.replace(
        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"",
        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"{namespace}\" "
        "android:versionCode=\"{versionCode}\" android:versionName=\"{versionName}\"".format(**settings), 1)
    uses_sdk = '<uses-sdk android:minSdkVersion="%s" android:targetSdkVersion="%s" />' % (settings["minSdk"], settings["targetSdk"])
    text = re.sub(r"(<manifest[^>]*>)", lambda m: m.group(1) + "\n  " + uses_sdk, text, count=1)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    android, pack, apk_assets, icons, framework, scratch = sys.argv[1:7]
    for name, path in zip(("aapt", "zipalign", "apksigner", "keytool"), sys.argv[7:11]):
        if path and not path.endswith("-NOTFOUND"):
            TOOLS[name] = path
    if not os.path.isfile(framework):
        raise RuntimeError(f"{framework} is missing: scripts/bootstrap installs android-framework-res")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    settings = gradle_settings(os.path.join(android, "app", "build.gradle"))
    manifest = os.path.join(scratch, "AndroidManifest.xml")
    merged_manifest(os.path.join(android, "app", "src", "main", "AndroidManifest.xml"), settings, manifest)
    # The assets as the variant's generated folders merge them.
    assets = os.path.join(scratch, "assets")
    shutil.copytree(pack, os.path.join(assets, "pack"))
    shutil.copytree(apk_assets, assets, dirs_exist_ok=True)

    unaligned, aligned, signed = (os.path.join(scratch, n) for n in ("unaligned.apk", "aligned.apk", "pobbly.apk"))
    args = ["aapt", "package", "-f", "-M", manifest, "-S", icons, "-A", assets, "-I", framework, "-F", unaligned]
    for kind in settings["noCompress"]:
        args += ["-0", kind]
    run(args)
    run(["zipalign", "-p", "-f", "4", unaligned, aligned])
    run(["zipalign", "-c", "4", aligned])
    keystore = os.path.join(scratch, "throwaway.p12")
    run(["keytool", "-genkeypair", "-keystore", keystore, "-storetype", "PKCS12", "-storepass", "throwaway",
         "-alias", "pobbly", "-keyalg", "RSA", "-keysize", "2048", "-validity", "1", "-dname", "CN=Pobbly test"])
    run(["apksigner", "sign", "--ks", keystore, "--ks-pass", "pass:throwaway", "--out", signed, aligned])
    verified = run(["apksigner", "verify", "--verbose", signed])

    failures = []

    def check(what, ok, got=""):
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {got}"))
        if not ok:
            failures.append(what)

    check("apksigner verifies the signed APK", "Verifies" in verified, verified)
    badging = run(["aapt", "dump", "badging", signed])
    wants = [
        ("the package name", r"^package: name='net\.qerva\.pobbly'"),
        ("the minimum SDK, 24", r"^sdkVersion:'24'$"),
        ("the target SDK, 34", r"^targetSdkVersion:'34'$"),
        ("the launcher activity", r"^launchable-activity: name='net\.qerva\.pobbly\.PobblyMM'"),
        ("the INTERNET permission", r"^uses-permission: name='android\.permission\.INTERNET'"),
        ("portrait", r"^\s*uses-feature: name='android\.hardware\.screen\.portrait'"),
        ("OpenGL ES 2", r"^\s*uses-gl-es: ?'0x20000'$"),
    ]
    for what, pattern in wants:
        check("badging: " + what, re.search(pattern, badging, re.M) is not None, badging[:2000])

    tree = run(["aapt", "dump", "xmltree", signed, "AndroidManifest.xml"])
    m = re.search(r"android:configChanges\([^)]*\)=\(type 0x11\)0x([0-9a-f]+)", tree)
    bits = int(m.group(1), 16) if m else 0
    missing = [name for name, bit in CONFIG_BITS.items() if not bits & bit]
    check("the activity takes every configuration change that would make it again", not missing, missing)

    listing = run(["aapt", "list", "-v", signed])
    entries = {}
    for line in listing.splitlines():
        cols = line.split()
        if len(cols) >= 8 and cols[1] in ("Stored", "Deflate"):
            entries[cols[-1]] = cols[1]
    sounds = [n for n in entries if n.startswith("assets/pack/music/")]
    check("the pack's sound files are in the APK", len(sounds) > 5, sorted(entries)[:20])
    deflated = [n for n in sounds if entries[n] != "Stored"]
    check(f"all {len(sounds)} sound files stored uncompressed", not deflated, deflated)
    for name in ("assets/fonts/hei-subset.ttf", "assets/pack/UI/Logo.png", "assets/pack/music/click.mp3"):
        check("the APK holds " + name, name in entries, sorted(entries)[:20])
    check("the launcher icon", any(n.startswith("res/mipmap") and n.endswith("ic_launcher.png") for n in entries))
    print(f"{len(entries)} entries, {len(sounds)} sounds stored; {os.path.getsize(signed)} bytes signed")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as e:
        print(f"FAIL {e}")
        sys.exit(1)
