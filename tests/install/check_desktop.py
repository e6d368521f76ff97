#!/usr/bin/env python3
"""The desktop entries and the AppStream metainfo pass the desktop's own validators, and say what the
installation holds: each entry's program and icon exist among the install rules' files."""
import configparser
import pathlib
import shutil
import subprocess
import sys

SKIP = 77


def main() -> int:
    folder = pathlib.Path(sys.argv[1])
    missing = [tool for tool in ("desktop-file-validate", "appstreamcli") if not shutil.which(tool)]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (packages desktop-file-utils, appstream)")
        return SKIP

    failures = []
    entries = sorted(folder.glob("*.desktop"))
    if len(entries) != 2:
        failures.append(f"expected the entries of veritan and veritan-photoview, found {entries}")
    for entry in entries:
        run = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
        # desktop-file-validate prints hints and warnings without failing: any output is a fault here.
        if run.returncode != 0 or run.stdout.strip() or run.stderr.strip():
            failures.append(f"desktop-file-validate {entry.name}:\n{run.stdout}{run.stderr}")
        parser = configparser.RawConfigParser(strict=True)
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        group = parser["Desktop Entry"]
        program = group["Exec"].split()[0]
        if group["Exec"].split()[1:] != ["%f"]:
            failures.append(f"{entry.name}: Exec should take one folder (%f): {group['Exec']}")
        for key in ("Name", "Name[ja]", "Comment", "Comment[ja]", "Categories"):
            if not group.get(key):
                failures.append(f"{entry.name}: no {key}")
        icon = group["Icon"]
        if not (folder / "icons" / f"{icon}.svg").is_file():
            failures.append(f"{entry.name}: no scalable icon {icon}.svg")
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            png = folder / "icons" / str(size) / f"{icon}.png"
            if not png.is_file():
                failures.append(f"{entry.name}: no {size}x{size} icon")
            else:
                data = png.read_bytes()
                width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
                if (width, height) != (size, size):
                    failures.append(f"{png}: {width}x{height}, not {size}x{size}")
        if program not in ("veritan", "veritan-photoview"):
            failures.append(f"{entry.name}: runs {program}, which is not installed")

    metainfo = sorted(folder.glob("*.metainfo.xml"))
    for info in metainfo:
        run = subprocess.run(["appstreamcli", "validate", "--no-net", str(info)], capture_output=True,
                             text=True)
        if run.returncode != 0:
            failures.append(f"appstreamcli validate {info.name}:\n{run.stdout}{run.stderr}")
        launchable = info.name.replace(".metainfo.xml", ".desktop")
        if not (folder / launchable).is_file() or launchable not in info.read_text(encoding="utf-8"):
            failures.append(f"{info.name}: its launchable {launchable} is not among the entries")
    if not metainfo:
        failures.append("no AppStream metainfo")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{len(entries)} desktop entries and {len(metainfo)} metainfo file(s) valid")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
