#!/usr/bin/env python3
"""Checks a generated OwnerDat folder as the program meets it: every file parses (Shift_JIS, as
declared), every code that an organisation lists has its standard folder, FolderStructure.xml has the
tree of every folder-structure entry, each standard folder holds what applying its code loads (the
folder properties, the structure files with their variants, the ElmtProp table with a row for every
field) and OutPutInfo.xml names the construction header of every code that has one.

    check_ownerdata.py BUILD/bin/Veritan/OwnerDat
"""

from __future__ import annotations

import re
import sqlite3
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from routines import KINDS, OUTPUT_CODES, ROUTINES, VARIANT_SUFFIX, output_attr  # noqa: E402

OWNER_TYPES = {"Zarad": 1, "Agri": 2, "Harbor": 3}


class Checker:
    def __init__(self):
        self.errors: list[str] = []

    def fail(self, where, message: str):
        self.errors.append(f"{where}: {message}")

    # ---- files ---------------------------------------------------------------------------------------

    def load(self, path: Path) -> ET.Element | None:
        if not path.is_file():
            self.fail(path, "missing")
            return None
        data = path.read_bytes()
        m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
        if not m or m.group(1).decode().lower() not in ("shift_jis", "windows-31j"):
            self.fail(path, "does not declare Shift_JIS")
            return None
        try:
            text = data.decode("cp932")
        except UnicodeDecodeError as e:
            self.fail(path, f"not Shift_JIS at byte {e.start}")
            return None
        text = re.sub(r"^<\?xml[^>]*\?>", "", text)
        try:
            return ET.fromstring(text)
        except ET.ParseError as e:
            self.fail(path, f"not well-formed: {e}")
            return None

    @staticmethod
    def child_text(element: ET.Element, name: str) -> str:
        child = element.find(name)
        return (child.text or "").strip() if child is not None and len(child) == 0 else ""

    # ---- an organisation -----------------------------------------------------------------------------

    def owner(self, folder: Path):
        owner_data = self.load(folder / "OwnerData.xml")
        if owner_data is None:
            return
        info = owner_data[0] if len(owner_data) else None
        if info is None or info.tag != "Info" or not self.child_text(info, "Name"):
            self.fail(folder / "OwnerData.xml", "first element must be Info with a Name")
        elif self.child_text(info, "OwnerType") != str(OWNER_TYPES.get(folder.name, -1)):
            self.fail(folder / "OwnerData.xml", f"OwnerType does not match the folder {folder.name}")
        std = owner_data.find("STD")
        standards: dict[int, Path] = {}
        if std is None:
            self.fail(folder / "OwnerData.xml", "no STD list")
        else:
            for entry in std:
                code = int(entry.get("Attr", "-1"))
                path = folder / (entry.text or "")
                if not (path / "FolderProperty.XML").is_file():
                    self.fail(folder / "OwnerData.xml", f"code {code}: no standard folder {entry.text}")
                standards[code] = path
        if folder.name == "Zarad" and sorted(standards) != list(range(1, 75)):
            self.fail(folder / "OwnerData.xml", "the ministry's data must list every code 1 to 74")
        if len(owner_data) >= 2:
            for entry in owner_data[1]:
                code = int(entry.get("Attr", "-1"))
                if code not in standards:
                    self.fail(folder / "OwnerData.xml", f"DTD {entry.text} names code {code} without standard folder")
                if not (entry.text or "").upper().endswith(".DTD"):
                    self.fail(folder / "OwnerData.xml", f"DTD list entry {entry.text!r} is not a DTD name")
                for p in filter(None, entry.get("ParentAttrs", "").split(",")):
                    if not p.isdigit():
                        self.fail(folder / "OwnerData.xml", f"ParentAttrs {p!r} is not a number")
        dtd_codes = {int(e.get("Attr", "-1")) for e in owner_data[1]} if len(owner_data) >= 2 else set()
        for code in standards:
            if code not in dtd_codes:
                self.fail(folder / "OwnerData.xml", f"no DTD leads to code {code}")
        self.folder_structure(folder / "FolderStructure.xml", standards)
        self.output_info(folder / "OutPutInfo.xml")
        for code, path in sorted(standards.items()):
            self.standard(code, path)

    def folder_structure(self, path: Path, standards: dict[int, Path]):
        root = self.load(path)
        if root is None:
            return
        entries = {e.get("Attr"): e for e in root}
        for code in standards:
            entry = KINDS[code][0]
            if entry is None:
                continue
            tree = entries.get(entry)
            if tree is None or tree.find("Root") is None:
                self.fail(path, f"no tree for {entry} (code {code})")
                continue
            for folder in tree.iter("Folder"):
                if self.child_text(folder, "FolderType") not in ("0", "1", "2"):
                    self.fail(path, f"{entry}: folder {self.child_text(folder, 'Name')} has a bad FolderType")
                if not self.child_text(folder, "JPNName"):
                    self.fail(path, f"{entry}: a folder without JPNName")

    def output_info(self, path: Path):
        root = self.load(path)
        if root is None:
            return
        entries = {e.get("Attr"): e for e in root}
        for code in OUTPUT_CODES:
            entry = entries.get(output_attr(code))
            if entry is None:
                self.fail(path, f"no entry {output_attr(code)}")
                continue
            for tag in ("Number", "Name", "LineName", "StartDate", "EndDate"):
                if not self.child_text(entry, tag):
                    self.fail(path, f"{output_attr(code)} has no {tag}")

    # ---- a standard folder ---------------------------------------------------------------------------

    def standard(self, code: int, folder: Path):
        props = self.load(folder / "FolderProperty.XML")
        if props is None:
            return
        if not props.get("Name") or not props.get("History"):
            self.fail(folder, "FolderProperty.XML needs Name and History")
        entries = list(props)
        by_name = {}
        for entry in entries:
            name = entry.get("NAME")
            if not name:
                self.fail(folder, "a folder property without NAME")
                continue
            by_name.setdefault(name, entry)
            for tag in ("ViewType", "ReaderType", "StructureType"):
                if not self.child_text(entry, tag).isdigit():
                    self.fail(folder, f"{name}: {tag} is not a number")
            if not 0 <= int(self.child_text(entry, "ViewType") or 0) <= 9:
                self.fail(folder, f"{name}: ViewType out of range")
            if self.child_text(entry, "UseRelation") not in ("TRUE", "FALSE"):
                self.fail(folder, f"{name}: UseRelation must be TRUE or FALSE")
            for key_list in ("FolderKeyInfoList", "FileKeyInfoList"):
                for info in entry.findall(f"{key_list}/KeyInfo"):
                    if not self.child_text(info, "Key") or not self.child_text(info, "NameKey"):
                        self.fail(folder, f"{name}: a key without Key or NameKey")
            reader = int(self.child_text(entry, "ReaderType") or 0) & 0x7F
            if reader in (1, 3, 4, 5, 6, 7, 8, 9, 10) and not self.child_text(entry, "XMLName"):
                self.fail(folder, f"{name}: reader {reader} needs an XMLName")
            if reader in (3, 4, 5, 8, 10) and entry.find("DocKeyInfo") is None:
                self.fail(folder, f"{name}: reader {reader} needs DocKeyInfo")
        rows = self.elmtprop(folder / "ElmtProp.db")
        routine = ROUTINES[KINDS[code][1]]
        needed: dict[str, set[str]] = {}
        if routine["prologue"]:
            if not entries or not self.child_text(entries[0], "Attr"):
                self.fail(folder, "the first folder property needs an Attr (the root's structure)")
            else:
                needed[self.child_text(entries[0], "Attr")] = {"Base"}
                if self.child_text(entries[0], "Attr") not in rows:
                    self.fail(folder, "ElmtProp has no rows for the root's structure")
        for name, variants in routine["structures"]:
            needed.setdefault(name, set()).update(variants)
        for name in routine["attrs"]:
            if name not in rows:
                self.fail(folder, f"ElmtProp has no rows for {name}")
        for name in routine["sub_properties"]:
            entry = by_name.get(name)
            if entry is None:
                self.fail(folder, f"no folder property {name}")
            else:
                needed.setdefault(self.child_text(entry, "Attr"), set()).add("Base")
        for name, variants in needed.items():
            self.structure(folder, name, variants, rows)
        if not any(name in by_name for name in routine["take"]):
            self.fail(folder, "none of the folders the set-up routine takes has a property")

    def elmtprop(self, path: Path) -> dict[str, set[str]]:
        groups: dict[str, set[str]] = {}
        if not path.is_file():
            self.fail(path, "missing")
            return groups
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            columns = [r[1] for r in db.execute("PRAGMA table_info(ElmtProp)")]
            if columns[:5] != ["Name", "FolderName", "DataType", "Length", "Need"]:
                self.fail(path, f"ElmtProp has columns {columns}")
                return groups
            for name, folder_name, data_type, length, need in db.execute(
                    "SELECT Name, FolderName, DataType, Length, Need FROM ElmtProp ORDER BY rowid"):
                if need not in (1, 2, 3, 5) or not 1 <= data_type <= 5 or length <= 0:
                    self.fail(path, f"{folder_name}/{name}: bad Need, DataType or Length")
                if name in groups.setdefault(folder_name, set()):
                    self.fail(path, f"{folder_name}/{name} twice")
                groups[folder_name].add(name)
        finally:
            db.close()
        return groups

    def structure(self, folder: Path, name: str, variants: set[str], rows: dict[str, set[str]]):
        root = self.load(folder / f"{name}.XML")
        if root is None:
            return
        found = {e.get("Attr"): e for e in root}
        for variant in variants:
            element = found.get(variant)
            if element is None or len(element) == 0:
                self.fail(folder / f"{name}.XML", f"no variant {variant}")
                continue
            top = element[0] if len(element) == 1 else element
            group = rows.get(name + VARIANT_SUFFIX[variant], set())
            for field in top.iter():
                if len(field) == 0 and field.text is None and field.tag not in group:
                    self.fail(folder / f"{name}.XML", f"{variant}: field {field.tag} has no ElmtProp row")


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(argv[1])
    checker = Checker()
    for name in OWNER_TYPES:
        if (root / name).is_dir():
            checker.owner(root / name)
        else:
            checker.fail(root, f"no organisation folder {name}")
    for error in checker.errors:
        print(error)
    if checker.errors:
        print(f"check_ownerdata: {len(checker.errors)} problem(s)", file=sys.stderr)
        return 1
    print("check_ownerdata: OwnerDat is complete")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
