#!/usr/bin/env python3
"""The notices and the bill of materials of the Windows distribution, from what was packed.

`notices` writes NOTICE.txt and the licence texts (licenses/) into the staged distribution: every
component shipped beside the program, its version, licence and the exact source it was built from.
`bom` writes a CycloneDX 1.5 bill of materials listing the same components and the SHA-256 of every
staged file; run it last, when the files are signed. Both refuse a staged file of unknown origin.

Every text is copied from the sources the build used: Qt's licence files and qt_attribution.json
files in Debian's qtbase source package, Debian's copyright files of the packages the runtime DLLs
and translations came from (with the common licences they refer to), and our own Qt patches.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import urllib.parse
import sys
from pathlib import Path

# The third-party code Qt's build compiles into each shipped binary with the recipe's configure
# options (bundled zlib, PCRE2, HarfBuzz, FreeType, libpng; no ICU, OpenGL, D-Bus), as the build
# tree's objects and link lines show, by the identifiers of Qt's qt_attribution.json files. A
# binary not named here holds none (Qt5Network, Qt5Widgets, the style and the .ico plugin).
QT_THIRD_PARTY = {
    "Qt5Core.dll": [
        "zlib", "pcre2", "pcre2-sljit", "harfbuzz", "doubleconversion", "easing", "freebsd", "rfc6234", "sha1",
        "sha3_endian", "sha3_keccak", "md4", "md5", "tinycbor", "unicode-character-database",
        "unicode-cldr", "psl", "qbig5codecs", "qeucjpcodec", "qeuckrcodec", "qjiscodec", "qsjiscodec",
        "qtsciicodec", "qbkcodec",
    ],
    "Qt5Gui.dll": [
        "libpng", "harfbuzz-ng", "grayraster", "smooth-scaling-algorithm", "webgradients", "xserverhelper", "aglfn",
        "icc-sRGB-color-profile", "md4c",
    ],
    "platforms/qwindows.dll": ["freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf", "libpng"],
}
# Licences of the Debian packages the other shipped files come from, by source package.
DEBIAN_LICENCES = {
    "gcc-mingw-w64": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "mingw-w64": "MIT AND BSD-3-Clause AND ZPL-2.1",
    "qttranslations-opensource-src": "GPL-3.0-only WITH Qt-GPL-exception-1.0",
    "wine": "LGPL-2.1-or-later",
}
# Files of the program itself: it, its Group Policy templates and these notices.
OWN = re.compile(r"^(ParvelBIM\.exe|policies/.*|NOTICE\.txt|licenses/.*|ParvelBIM-.*\.cdx\.json)$")


def read_source_txt(qt):
    """The Debian version, Debian's patches and ours that the Qt prefix's SOURCE.txt lists."""
    lines = (qt / "SOURCE.txt").read_text().splitlines()
    version = re.match(r"qtbase (\S+) \(Debian 13 source package", lines[0]).group(1)
    sections, current = [[], []], 0
    for line in lines[1:]:
        if line.startswith("  "):
            sections[current].append(line.strip())
        elif line.startswith("ParvelBIM's patches"):
            current = 1
    return version, sections[0], sections[1]


def attributions(source):
    found = {}
    for path in sorted(source.glob("src/**/qt_attribution.json")):
        if "/tests/" in str(path):
            continue
        entries = json.loads(path.read_text(), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            entry["folder"] = path.parent
            found[entry["Id"]] = entry
    return found


def licence_field(expression):
    """A CycloneDX licence choice for an SPDX identifier or expression; anything else by name."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression):
        return [{"license": {"id": expression}}]
    if re.search(r" (AND|OR|WITH) ", expression):
        return [{"expression": expression}]
    return [{"license": {"name": expression}}]


def debian_package_of(path):
    """(binary package, version, architecture, source package, source version) of an installed file."""
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if owner.returncode != 0:
        owner = subprocess.run(["dpkg", "-S", str(path)], capture_output=True, text=True, check=True)
    package = owner.stdout.split(":")[0]
    fields = subprocess.run(["dpkg-query", "-W", "-f=${Version}\t${Architecture}\t${source:Package}\t${source:Version}",
                             package], capture_output=True, text=True, check=True).stdout.split("\t")
    return (package, *fields)


class Component:
    def __init__(self, key, name, version, licence, source_text):
        self.key, self.name, self.version, self.licence, self.source_text = key, name, version, licence, source_text
        self.files = []  # staged paths, relative, with "/"
        self.texts = []  # (file name under licenses/key/, source path)
        self.third_party = []  # Qt's attribution entries
        self.purl = None
        self.pedigree = None

    def add_text(self, name, path):
        if all(name != existing for existing, _ in self.texts):
            self.texts.append((name, Path(path)))


def debian_component(path, key, description):
    package, version, arch, source, source_version = debian_package_of(path)
    component = Component(key, description, version, DEBIAN_LICENCES[source],
                          f"Debian 12 package {package} {version}, built from Debian's source package "
                          f"{source} {source_version} (https://snapshot.debian.org/package/{source}/{source_version}/)")
    component.purl = f"pkg:deb/debian/{package}@{urllib.parse.quote(version, safe='')}?arch={arch}&distro=debian-12"
    copyright_file = Path("/usr/share/doc") / package / "copyright"
    component.add_text("copyright", copyright_file)
    found = re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9+])", copyright_file.read_text())
    for common in sorted(set(found)):
        if Path("/usr/share/common-licenses", common).is_file():
            component.add_text(common, Path("/usr/share/common-licenses", common))
    return component


def components_of(args):
    stage, qt, source = Path(args.stage), Path(args.qt), Path(args.qt_source)
    version, debian_patches, own_patches = read_source_txt(qt)
    upstream = version.split("+")[0]
    qtbase = Component("qtbase", "Qt (qtbase)", upstream, "LGPL-3.0-only",
                       f"Debian's source package qtbase-opensource-src {version} "
                       f"(https://snapshot.debian.org/package/qtbase-opensource-src/{version}/) with Debian's "
                       f"patches (debian/patches/series)"
                       + (" and then ParvelBIM's (in licenses/qtbase/patches/)" if own_patches else ""))
    qtbase.purl = f"pkg:deb/debian/qtbase-opensource-src@{urllib.parse.quote(version, safe='')}?arch=source&distro=debian-13"
    qtbase.debian_version, qtbase.debian_patches, qtbase.own_patches = version, debian_patches, own_patches
    for name in ("LICENSE.LGPL3", "LICENSE.GPL3"):
        qtbase.add_text(name, source / name)
    qtbase.add_text("debian-copyright", source / "debian/copyright")
    for patch in own_patches:
        qtbase.add_text(f"patches/{patch}", Path(args.patches) / patch)
    known = attributions(source)

    by_key = {"qtbase": qtbase}
    own = []
    runtime_folders = [Path(folder) for folder in args.runtime]
    for path in sorted(p for p in stage.rglob("*") if p.is_file()):
        relative = path.relative_to(stage).as_posix()
        if OWN.match(relative):
            own.append(relative)
            continue
        if (qt / "bin" / relative).is_file() or (qt / "plugins" / relative).is_file():
            qtbase.files.append(relative)
            for key in QT_THIRD_PARTY.get(relative, []):
                if all(entry["Id"] != key for entry in qtbase.third_party):
                    qtbase.third_party.append(known[key])
            continue
        origin = None
        if relative.startswith("translations/") and (Path(args.translations) / path.name).is_file():
            origin = Path(args.translations) / path.name
        for folder in runtime_folders:
            if "/" not in relative and (folder / relative).is_file():
                origin = folder / relative
        if origin is None:
            sys.exit(f"{relative}: a staged file of unknown origin; say where it comes from in {__file__}")
        source_package = debian_package_of(origin)[3]
        if source_package not in by_key:
            names = {"gcc-mingw-w64": "GCC runtime (libstdc++, libgcc) for mingw-w64",
                     "mingw-w64": "mingw-w64 runtime (winpthreads; the start-up code linked into every program file)",
                     "qttranslations-opensource-src": "Qt translations"}
            by_key[source_package] = debian_component(origin, source_package, names.get(source_package, source_package))
        by_key[source_package].files.append(relative)
    for entry in qtbase.third_party:
        for name in entry.get("LicenseFile", "").split(",") if entry.get("LicenseFile") else []:
            text = (entry["folder"] / name.strip()).resolve()
            qtbase.add_text(f"3rdparty/{entry['Id']}-{text.name}", text)
    # The tablet headers Qt's Windows plugin is built with: Debian's source lacks Qt's copy, so the
    # recipe takes Wine's, which declare the same interface.
    if "platforms/qwindows.dll" in qtbase.files:
        wine = debian_component("/usr/share/doc/libwine/copyright", "wine",
                                "Wine's tablet headers wintab.h and pktdef.h, compiled into platforms/qwindows.dll")
        by_key["wine"] = wine
    return own, list(by_key.values())


def licence_text(component):
    return ", ".join(f"licenses/{component.key}/{name}" for name, _ in component.texts)


def write_notices(args):
    stage = Path(args.stage)
    own, components = components_of(args)
    shutil.rmtree(stage / "licenses", ignore_errors=True)
    out = [f"ParvelBIM {args.version} for Windows (x64): the components shipped beside the program",
           "",
           "Each component below names its version, its licence and the exact source it was built from;",
           "the licence texts are in the folder licenses beside this file. The bill of materials",
           f"ParvelBIM-{args.version}-x64.cdx.json lists every file with its SHA-256.", ""]
    for component in components:
        for name, path in component.texts:
            target = stage / "licenses" / component.key / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(path, target)
        out += [f"{component.name} {component.version}",
                f"  Licence: {component.licence}",
                f"  Source: {component.source_text}",
                f"  Files: {', '.join(component.files) or '(none of its own)'}",
                f"  Licence texts: {licence_text(component)}"]
        if component.key == "qtbase":
            out.append(f"  Debian's patches ({len(component.debian_patches)}): {', '.join(component.debian_patches)}")
            out.append(f"  ParvelBIM's patches, applied after Debian's: {', '.join(component.own_patches) or 'none'}")
            out.append("  Third-party code compiled into the Qt files above (from Qt's qt_attribution.json):")
            for entry in component.third_party:
                licence = entry.get("LicenseId") or entry.get("License")
                version = f" {entry['Version']}" if entry.get("Version") else ""
                out.append(f"    {entry['Name']}{version}: {licence}; {' '.join(entry['Copyright'].split())}")
        out.append("")
    (stage / "NOTICE.txt").write_text("\r\n".join(out), encoding="utf-8")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def file_component(stage, relative):
    return {"type": "file", "bom-ref": f"file:{relative}", "name": relative,
            "hashes": [{"alg": "SHA-256", "content": sha256(stage / relative)}]}


def write_bom(args):
    stage = Path(args.stage)
    own, components = components_of(args)
    listed = []
    for component in components:
        entry = {"type": "library", "bom-ref": component.key, "name": component.name, "version": component.version,
                 "licenses": licence_field(component.licence), "description": component.source_text,
                 "purl": component.purl,
                 "components": [file_component(stage, f) for f in component.files]}
        if component.key == "qtbase":
            entry["pedigree"] = {
                "ancestors": [{"type": "library", "name": "qtbase", "version": component.version,
                               "supplier": {"name": "The Qt Company"}}],
                "patches": [debian_patch(component.debian_version, name) for name in component.debian_patches]
                + [{"type": "unofficial",
                    "diff": {"text": {"content": (Path(args.patches) / name).read_text()}}}
                   for name in component.own_patches]}
            entry["components"] += [third_party(e, component.debian_version) for e in component.third_party]
        listed.append(entry)
    listed += [file_component(stage, f) for f in own if not f.endswith(".cdx.json")]
    bom = {"bomFormat": "CycloneDX", "specVersion": "1.5", "version": 1,
           "metadata": {"component": {"type": "application", "bom-ref": "ParvelBIM", "name": "ParvelBIM",
                                      "version": args.version, "supplier": {"name": "Parvel-Dalvex"}}},
           "components": listed}
    Path(args.output).write_text(json.dumps(bom, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def debian_patch(version, name):
    patch = {"type": "backport" if name.startswith("CVE-") else "unofficial",
             "diff": {"url": f"https://sources.debian.org/src/qtbase-opensource-src/{version}/debian/patches/{name}/"}}
    cve = re.match(r"(CVE-\d+-\d+)", name)
    if cve:
        patch["resolves"] = [{"type": "security", "id": cve.group(1),
                              "source": {"name": "NVD", "url": f"https://nvd.nist.gov/vuln/detail/{cve.group(1)}"}}]
    return patch


def third_party(entry, qtbase_version):
    # Code Qt states no version of is the copy in that qtbase source.
    return {"type": "library", "bom-ref": f"qtbase/{entry['Id']}", "name": entry["Name"],
            "version": entry.get("Version") or f"as in qtbase {qtbase_version}",
            "licenses": licence_field(entry.get("LicenseId") or entry.get("License")),
            "copyright": entry["Copyright"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=["notices", "bom"])
    parser.add_argument("--stage", required=True, help="the staged distribution folder")
    parser.add_argument("--version", required=True, help="the program's version")
    parser.add_argument("--qt", required=True, help="the Qt prefix, with its SOURCE.txt")
    parser.add_argument("--qt-source", required=True, help="Debian's qtbase source the prefix was built from")
    parser.add_argument("--patches", required=True, help="the folder of our Qt patches")
    parser.add_argument("--translations", required=True, help="the folder Qt's .qm files came from")
    parser.add_argument("--runtime", action="append", default=[], help="a folder the compiler's DLLs came from")
    parser.add_argument("--output", help="the bill of materials to write")
    args = parser.parse_args()
    write_notices(args) if args.action == "notices" else write_bom(args)


if __name__ == "__main__":
    main()
