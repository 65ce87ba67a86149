#!/usr/bin/env python3
"""Prepares a demo machine for the hub: stand-in programs for a few catalogued modules and
components, and a registry export file that marks them as installed.

    python3 scripts/make_demo_registry.py DEMO_FOLDER [CATALOG]

CATALOG defaults to res/info.json, the catalog compiled into the hub. Everything is written
below DEMO_FOLDER (stand-ins in one folder per module, DEMO_FOLDER/registry.reg); nothing else
is touched. Prints the path of the registry file; start the hub with PARVELBIM_REGISTRY set to it.

Each stand-in is a small shell script named like the module's executable: when the hub starts
it, it appends a line to DEMO_FOLDER/started.log and shows a short message with xmessage if
that is there.
"""

import json
import os
import shlex
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Modules marked as installed: from all three families, some as new as the catalog offers
# (grey in the available list), some older (an update is offered).
AS_NEW, OLDER = "as new", "older"
DEMO_APPS = [
    ("frame", AS_NEW),
    ("foundation", OLDER),
    ("steel", AS_NEW),
    ("slab", OLDER),
    ("beam", AS_NEW),
    ("truss", OLDER),
    ("profiles", AS_NEW),
]
# Components linked from those modules.
DEMO_COMPONENTS = ["graph", "report", "materials"]

STAND_IN = """#!/bin/sh
# Demo stand-in for "{name}" {version}, written by scripts/make_demo_registry.py.
echo "$(date '+%Y-%m-%d %H:%M:%S') {app_id} {version} started" >> {log}
if command -v xmessage >/dev/null 2>&1; then
  xmessage -center -timeout 10 {message} >/dev/null 2>&1 &
fi
exit 0
"""


def older_version(version):
    """The version with its last field lowered by about a tenth (at least by one)."""
    fields = version.split(".")
    last = int(fields[-1])
    if last == 0:
        sys.exit(f"make_demo_registry.py: cannot make a version older than {version}")
    lowered = str(last - max(1, last // 10))
    fields[-1] = lowered.zfill(len(fields[-1]))
    return ".".join(fields)


def reg_text(text):
    """A quoted .reg string: backslashes and quotes escaped."""
    if "\n" in text or "\r" in text:
        sys.exit(f"make_demo_registry.py: a line break cannot stand in a registry value: {text!r}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_stand_in(folder, app, version, log):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, app["exe_name"])
    message = f"Demo stand-in for {app['app_id']} {version} was started by the hub."
    with open(path, "w", encoding="utf-8") as file:
        file.write(STAND_IN.format(name=app["app_name"], app_id=app["app_id"], version=version,
                                   log=shlex.quote(log), message=shlex.quote(message)))
    os.chmod(path, 0o755)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    demo = os.path.abspath(sys.argv[1])
    catalog_path = sys.argv[2] if len(sys.argv) == 3 else os.path.join(ROOT, "res", "info.json")
    with open(catalog_path, encoding="utf-8-sig") as file:
        catalog = json.load(file)

    families = {family["family"]: family for family in catalog["families"]}
    apps = {app["app_id"]: app for app in catalog["apps"]}
    components = {app["app_id"]: app for app in catalog["additional_apps"]}

    installed = []  # (app, version)
    for app_id, age in DEMO_APPS:
        app = apps[app_id]
        offered = app["available_version"]
        installed.append((app, offered if age == AS_NEW else older_version(offered)))
    for component_id in DEMO_COMPONENTS:
        # A component comes with the first demo module that links it, in that module's version.
        version = next(version for app, version in installed if component_id in app.get("linked_apps", []))
        installed.append((components[component_id], version))

    log = os.path.join(demo, "started.log")
    exe_values = {}  # family -> [(value name, folder)]
    version_keys = []  # (key, version)
    for app, version in installed:
        family = families[app["family"]]
        folder = os.path.join(demo, "programs", app["family"], app["reg_exe_key"])
        write_stand_in(folder, app, version, log)
        exe_values.setdefault(app["family"], []).append((app["reg_exe_key"], folder))
        key = family["reg_version_path"]
        if app["reg_version_folder"]:
            key += "\\" + app["reg_version_folder"]
        version_keys.append((key, version))

    lines = ["REGEDIT4", ""]
    for family_name, values in exe_values.items():
        lines.append(f"[HKEY_LOCAL_MACHINE\\{families[family_name]['reg_exe_path']}]")
        lines += [f"{reg_text(name)}={reg_text(folder)}" for name, folder in values]
        lines.append("")
    for key, version in version_keys:
        lines += [f"[HKEY_LOCAL_MACHINE\\{key}]", f'"Version"={reg_text(version)}', ""]

    registry = os.path.join(demo, "registry.reg")
    with open(registry, "w", encoding="utf-8", newline="\r\n") as file:
        file.write("\n".join(lines))
    print(registry)


if __name__ == "__main__":
    main()
