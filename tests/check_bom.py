"""Checks the distribution's bill of materials: it validates against the official CycloneDX 1.5 JSON
schema (the folder named by PARVEL_CYCLONEDX_SCHEMAS, which scripts/test-windows.sh fills from the
npm package @cyclonedx/cyclonedx-library), it is the one packed into the zip, and it lists every
file of the zip, and only those, with the SHA-256 of the packed bytes; every component has a
version and a licence, and Qt names its Debian source package and the patches applied to it.
Usage: python3 check_bom.py ZIP BOM
"""
import hashlib
import json
import os
import sys
import zipfile
from pathlib import Path

import jsonschema


def fail(message):
    sys.exit(f"FAIL: {message}")


def validate(bom):
    folder = Path(os.environ.get("PARVEL_CYCLONEDX_SCHEMAS", ""))
    if not (folder / "bom-1.5.SNAPSHOT.schema.json").is_file():
        fail(f"no CycloneDX schema in '{folder}': run scripts/test-windows.sh, which fetches it")
    store = {}
    for path in folder.glob("*.schema.json"):
        schema = json.loads(path.read_text())
        store[f"http://cyclonedx.org/schema/{path.name}"] = schema
        store[schema["$id"]] = schema
    schema = json.loads((folder / "bom-1.5.SNAPSHOT.schema.json").read_text())
    resolver = jsonschema.RefResolver.from_schema(schema, store=store)
    validator = jsonschema.Draft7Validator(schema, resolver=resolver, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(bom), key=lambda e: list(e.path))
    for error in errors[:10]:
        print(f"{'/'.join(map(str, error.path))}: {error.message[:300]}", file=sys.stderr)
    if errors:
        fail(f"{len(errors)} schema errors")


def walk(components):
    for component in components:
        yield component
        yield from walk(component.get("components", []))


def main():
    zip_path, bom_path = sys.argv[1], Path(sys.argv[2])
    bom = json.loads(bom_path.read_text())
    validate(bom)
    if bom["specVersion"] != "1.5":
        fail(f"specVersion {bom['specVersion']}")

    listed = {}
    for component in walk(bom["components"]):
        if component["type"] == "file":
            hashes = {h["alg"]: h["content"] for h in component.get("hashes", [])}
            if component["name"] in listed:
                fail(f"{component['name']} is listed twice")
            listed[component["name"]] = hashes.get("SHA-256")
        elif not component.get("version") or not component.get("licenses"):
            fail(f"component {component['name']} lacks a version or a licence")

    packed, bom_packed = {}, False
    with zipfile.ZipFile(zip_path) as archive:
        for info in archive.infolist():
            if info.is_dir():
                continue
            name = info.filename.removeprefix("ParvelBIM/")
            data = archive.read(info)
            if name == bom_path.name:
                if data != bom_path.read_bytes():
                    fail("the bill of materials in the zip differs from the one beside the installer")
                bom_packed = True
                continue
            packed[name] = hashlib.sha256(data).hexdigest()
    if not bom_packed:
        fail(f"{bom_path.name} is not in the zip")
    for name, digest in sorted(packed.items()):
        if name not in listed:
            fail(f"{name} is in the zip but not in the bill of materials")
        if listed[name] != digest:
            fail(f"{name}: SHA-256 {listed[name]} listed, {digest} packed")
    for name in sorted(set(listed) - set(packed)):
        fail(f"{name} is listed but not in the zip")

    qt = [c for c in bom["components"] if c.get("bom-ref") == "qtbase"]
    if not qt or "qtbase-opensource-src" not in qt[0].get("purl", ""):
        fail("Qt does not name its Debian source package")
    patches = qt[0].get("pedigree", {}).get("patches", [])
    if not any("CVE-2024-39936" in json.dumps(p) for p in patches):
        fail("Qt's patch list lacks Debian's security patches")
    print(f"{len(packed)} packed files listed with their SHA-256; {len(patches)} Qt patches; schema valid")


if __name__ == "__main__":
    main()
