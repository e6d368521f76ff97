#!/usr/bin/env python3
"""Generates the program data of the ordering organisations (OwnerDat) from the authored sources in
data/sources: OwnerData.xml, FolderStructure.xml and OutPutInfo.xml per organisation, and one folder
per standard with FolderProperty.XML, the structure files and ElmtProp.db. It also writes the layout
table from which the deliverable generator (tools/delivgen) makes deliverables of every standard.

    ownerdata.py --sources data/sources --out build/bin/Veritan [--layouts build/gen/LayoutData.cpp]
"""

from __future__ import annotations

import argparse
import os
import shutil
import sqlite3
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from model import (NEEDS, TYPES, Element, Family, Folder, MFile, Owner, Property, Revision, Sources,  # noqa: E402
                   evaluate, find_path, load)
from routines import KINDS, OUTPUT_CODES, ROUTINES, VARIANT_SUFFIX, output_attr  # noqa: E402
from sources import SourceError, holds  # noqa: E402
from checks import Checks, load_checks, write_check_rules  # noqa: E402

ENCODING = "cp932"
DECLARATION = '<?xml version="1.0" encoding="Shift_JIS"?>\n'


# ---- XML text ---------------------------------------------------------------------------------------

def esc(text: str) -> str:
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


class Xml:
    """A small writer for indented XML; every name and value must be encodable in CP932."""

    def __init__(self):
        self.lines: list[str] = []
        self.depth = 0

    def open(self, name: str, attrs: dict[str, str] | None = None):
        self.lines.append("  " * self.depth + "<" + name + self._attrs(attrs) + ">")
        self.depth += 1

    def close(self, name: str):
        self.depth -= 1
        self.lines.append("  " * self.depth + "</" + name + ">")

    def text(self, name: str, value: str, attrs: dict[str, str] | None = None):
        self.lines.append("  " * self.depth + f"<{name}{self._attrs(attrs)}>{esc(value)}</{name}>")

    def empty(self, name: str, attrs: dict[str, str] | None = None):
        self.lines.append("  " * self.depth + f"<{name}{self._attrs(attrs)}/>")

    @staticmethod
    def _attrs(attrs: dict[str, str] | None) -> str:
        return "".join(f' {k}="{esc(v)}"' for k, v in (attrs or {}).items())

    def save(self, path: Path):
        text = DECLARATION + "\n".join(self.lines) + "\n"
        try:
            data = text.encode(ENCODING)
        except UnicodeEncodeError as e:
            raise SourceError(f"{path.name}: {text[e.start:e.end]!r} cannot be written in Shift_JIS") from None
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data.replace(b"\n", b"\r\n"))


def bool_text(value: bool) -> str:
    return "TRUE" if value else "FALSE"


# ---- standards --------------------------------------------------------------------------------------

class Standard:
    """One code as an organisation ships it."""

    def __init__(self, sources: Sources, code: int, owner: Owner):
        self.sources = sources
        self.code = code
        self.family, self.revision = sources.by_code(code)
        entry, routine = KINDS[code]
        if (self.revision.entry or None) != entry or self.revision.routine != routine:
            raise SourceError(f"{self.revision.where}: code {code} must have entry {entry} and routine {routine}")
        renamed = owner.renames.get(code)
        self.name = renamed[0] if renamed else self.revision.name
        self.history = (renamed[1] if renamed and renamed[1] else None) or self.revision.history
        self.uses = sources.uses(self.family, self.revision)
        self.folder = f"{code:02d}_" + (self.revision.entry or f"{self.family.id}_{self.revision.id}")

    def properties(self) -> list[Property]:
        return [self.sources.properties[pid] for pid in self.family.property_ids(self.revision.features)]

    def property_named(self, name: str) -> Property | None:
        return next((p for p in self.properties() if p.name == name), None)

    def mfile_of(self, structure: str) -> tuple[MFile, str] | None:
        if structure not in self.uses:
            return None
        mfile_id, version = self.uses[structure]
        return self.sources.mfiles[mfile_id], version

    def structures(self) -> dict[str, list[str]]:
        """Structure name -> variants to ship: what the routine loads, and every structure that a folder
        property names (so that the information views find it)."""
        routine = ROUTINES[self.revision.routine]
        wanted: dict[str, list[str]] = {}
        props = self.properties()
        if routine["prologue"]:
            if not props:
                raise SourceError(f"{self.revision.where}: routine {self.revision.routine} needs a first property")
            wanted[props[0].attr] = ["Base"]
        for name, variants in routine["structures"]:
            wanted.setdefault(name, [])
            wanted[name] += [v for v in variants if v not in wanted[name]]
        for name in routine["sub_properties"]:
            prop = self.property_named(name)
            if prop and prop.attr:
                wanted.setdefault(prop.attr, ["Base"])
        required = {k: list(v) for k, v in wanted.items()}
        for prop in props:
            if prop.attr and prop.attr not in wanted and prop.attr in self.uses:
                wanted[prop.attr] = ["Base", "Org"]
        result = {}
        for name, variants in wanted.items():
            found = self.mfile_of(name)
            if found is None:
                raise SourceError(f"{self.revision.where}: code {self.code} needs structure {name}: add it to uses")
            mfile, version = found
            features = mfile.version(version).features
            tree = evaluate(mfile.tree, features)
            present = [kind for kind, path in mfile.variants
                       if path == "." or find_path(tree, path) is not None]
            for v in required.get(name, []):
                if v not in present:
                    raise SourceError(f"{mfile.where}: {mfile.id}@{version} lacks variant {v} that code "
                                      f"{self.code} loads for {name}")
            result[name] = [v for v in present if v in variants or name not in required]
        return result


def variant_element(mfile: MFile, version: str, kind: str) -> Element:
    """The element a structure variant is built from: the element at the variant's path, or, for the
    whole file, an element named like the root that holds the root's children."""
    features = mfile.version(version).features
    tree = evaluate(mfile.tree, features)
    path = dict(mfile.variants)[kind]
    if path == ".":
        return Element(mfile.root if "*" not in mfile.root else "data", True, children=tree)
    found = find_path(tree, path)
    assert found is not None
    return found


def structure_fields(element: Element) -> list[Element]:
    """The fields of a structure built from this variant element, in document order (a single child
    is the structure itself)."""
    top = element.children[0] if len(element.children) == 1 else element

    def walk(e: Element):
        for c in e.children:
            if c.group:
                yield from walk(c)
            else:
                yield c

    return list(walk(top)) if top.group else [top]


def write_structure(path: Path, name: str, mfile: MFile, version: str, variants: list[str]):
    xml = Xml()
    xml.open("Structure", {"Name": name})

    def put(e: Element):
        if e.group:
            xml.open(e.name)
            for c in e.children:
                put(c)
            xml.close(e.name)
        else:
            xml.empty(e.name)

    for kind in variants:
        element = variant_element(mfile, version, kind)
        if dict(mfile.variants)[kind] == ".":
            xml.open(element.name, {"Attr": kind})
            for c in element.children:
                put(c)
            xml.close(element.name)
        else:
            xml.open("Variant", {"Attr": kind})
            put(element)
            xml.close("Variant")
    xml.close("Structure")
    xml.save(path)


def elmtprop_rows(standard: Standard, structures: dict[str, list[str]]) -> list[tuple[str, str, int, int, int]]:
    rows = []
    for name, variants in structures.items():
        mfile, version = standard.mfile_of(name)
        for kind in variants:
            folder_name = name + VARIANT_SUFFIX[kind]
            seen = set()
            for f in structure_fields(variant_element(mfile, version, kind)):
                if f.name in seen:
                    continue
                seen.add(f.name)
                rows.append((f.name, folder_name, TYPES[f.type], f.length, NEEDS[f.need]))
    return rows


def write_elmtprop(path: Path, rows):
    if path.exists():
        path.unlink()
    # Written to a temporary name first, so that an interrupted build leaves no half table.
    tmp = path.with_suffix(".tmp")
    if tmp.exists():
        tmp.unlink()
    db = sqlite3.connect(tmp)
    try:
        db.execute("CREATE TABLE ElmtProp (Name TEXT NOT NULL, FolderName TEXT NOT NULL, "
                   "DataType INTEGER NOT NULL, Length INTEGER NOT NULL, Need INTEGER NOT NULL)")
        db.executemany("INSERT INTO ElmtProp (Name, FolderName, DataType, Length, Need) VALUES (?, ?, ?, ?, ?)", rows)
        db.commit()
    finally:
        db.close()
    os.replace(tmp, path)


def write_keyinfos(xml: Xml, element: str, infos):
    xml.open(element)
    for info in infos:
        xml.open("KeyInfo")
        xml.text("Key", info.key)
        xml.text("NameKey", info.name_key)
        if info.jpn_name_key:
            xml.text("JPNNameKey", info.jpn_name_key)
        xml.text("Visible", bool_text(info.visible))
        xml.close("KeyInfo")
    xml.close(element)


def write_folder_property(path: Path, standard: Standard):
    xml = Xml()
    xml.open("FolderProperties", {"Name": standard.name, "History": standard.history})
    for prop in standard.properties():
        xml.open("FolderProperty", {"NAME": prop.name})
        if prop.folderkeys:
            write_keyinfos(xml, "FolderKeyInfoList", prop.folderkeys)
        if prop.doc:
            xml.open("DocKeyInfo")
            xml.text("Key", prop.doc.key)
            xml.text("NameKey", prop.doc.name_key)
            xml.close("DocKeyInfo")
        if prop.files:
            write_keyinfos(xml, "FileKeyInfoList", prop.files)
        if prop.columns:
            xml.open("Column")
            for caption in prop.columns:
                xml.text("Caption", caption)
            xml.close("Column")
        xml.text("ViewType", str(prop.view))
        if prop.xml:
            xml.text("XMLName", prop.xml)
        if prop.attr:
            xml.text("Attr", prop.attr)
        xml.text("ReaderType", str(prop.reader))
        xml.text("StructureType", str(prop.setter))
        xml.text("UseRelation", bool_text(prop.relation))
        xml.close("FolderProperty")
    xml.close("FolderProperties")
    xml.save(path)


def write_standard(folder: Path, standard: Standard):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    write_folder_property(folder / "FolderProperty.XML", standard)
    structures = standard.structures()
    for name, variants in structures.items():
        mfile, version = standard.mfile_of(name)
        write_structure(folder / f"{name}.XML", name, mfile, version, variants)
    write_elmtprop(folder / "ElmtProp.db", elmtprop_rows(standard, structures))


# ---- organisation files -------------------------------------------------------------------------------

def dtd_entries(sources: Sources, accepted: set[int]):
    """(dtd, code, parents, search) in list order: per DTD name, the entries with parents or search
    files in source order, then the unrestricted ones newest first; every DTD also in lower case."""
    groups: dict[str, list] = {}
    order: list[str] = []
    for index, (family, revision) in enumerate(sources.revisions()):
        if revision.code not in accepted:
            continue
        parents = [p for p in revision.parents if p in accepted]
        if revision.parents and not parents and not revision.fallback:
            continue
        for dtd in revision.dtds:
            if dtd not in groups:
                groups[dtd] = []
                order.append(dtd)
            groups[dtd].append((index, revision, parents))
    entries = []
    for dtd in order:
        filtered = [(i, r, p) for i, r, p in groups[dtd] if p or r.search]
        free = sorted([(i, r, p) for i, r, p in groups[dtd] if r.fallback or not (r.parents or r.search)],
                      key=lambda t: -t[0])
        for _, revision, parents in filtered:
            entries.append((dtd, revision.code, parents, revision.search))
        for _, revision, _ in free:
            entries.append((dtd, revision.code, [], []))
    return entries + [(d.lower(), c, p, s) for d, c, p, s in entries]


def write_owner_data(path: Path, sources: Sources, owner: Owner, standards: dict[int, Standard]):
    xml = Xml()
    xml.open("OwnerData")
    xml.open("Info")
    xml.text("Name", owner.name)
    xml.text("OwnerType", str(owner.type))
    xml.text("SortIndex", str(owner.sort))
    xml.close("Info")
    xml.open("DTDList")
    for dtd, code, parents, search in dtd_entries(sources, set(standards)):
        attrs = {"Attr": str(code)}
        if parents:
            attrs["ParentAttrs"] = ",".join(str(p) for p in parents)
            attrs["BelongMultiParentAttrs"] = "1"
        if search:
            attrs["SearchAttrs"] = ",".join(search)
        xml.text("DTD", dtd, attrs)
    xml.close("DTDList")
    xml.open("STD")
    for code in sorted(standards):
        xml.text("Folder", standards[code].folder, {"Attr": str(code)})
    xml.close("STD")
    xml.close("OwnerData")
    xml.save(path)


def write_folder_tree(xml: Xml, folder: Folder, is_root: bool):
    xml.open("Root" if is_root else "Folder")
    if folder.name:
        xml.text("Name", folder.name)
    xml.text("JPNName", folder.jpn)
    xml.text("Visible", bool_text(folder.visible))
    if not is_root:
        xml.text("FolderType", str(folder.type))
    for child in folder.children:
        write_folder_tree(xml, child, False)
    xml.close("Root" if is_root else "Folder")


def write_folder_structure(path: Path, standards: dict[int, Standard]):
    xml = Xml()
    xml.open("FolderStructure")
    for code in sorted(standards):
        entry = KINDS[code][0]
        standard = standards[code]
        if entry is None:
            continue
        tree = standard.family.folder_tree(standard.revision.features)
        if tree is None:
            raise SourceError(f"{standard.family.where}: family has no tree for {entry}")
        xml.open("Structure", {"Attr": entry})
        write_folder_tree(xml, tree, True)
        xml.close("Structure")
    xml.close("FolderStructure")
    xml.save(path)


def write_output_info(path: Path, sources: Sources):
    xml = Xml()
    xml.open("OutPutInfo")
    for code in OUTPUT_CODES:
        family, revision = sources.by_code(code)
        names = revision.output or family.output
        if not names or len(names) != 5:
            raise SourceError(f"{revision.where}: output= needs five element names")
        xml.open("Standard", {"Attr": output_attr(code)})
        for tag, value in zip(("Number", "Name", "LineName", "StartDate", "EndDate"), names):
            xml.text(tag, value)
        xml.close("Standard")
    xml.close("OutPutInfo")
    xml.save(path)


def write_owner(root: Path, sources: Sources, owner: Owner):
    codes = sorted(owner.accept) if owner.accept is not None else list(range(1, 75))
    standards = {code: Standard(sources, code, owner) for code in codes}
    folder = root / owner.folder
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for standard in standards.values():
        write_standard(folder / standard.folder, standard)
        write_check_rules(folder / standard.folder / "CheckRules.XML", standard, owner.folder,
                          getattr(sources, "checks", Checks()), Xml)
    write_owner_data(folder / "OwnerData.xml", sources, owner, standards)
    write_folder_structure(folder / "FolderStructure.xml", standards)
    write_output_info(folder / "OutPutInfo.xml", sources)


# ---- main ---------------------------------------------------------------------------------------------

def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sources", required=True, type=Path)
    parser.add_argument("--out", type=Path, help="program data folder (OwnerDat is written into it)")
    parser.add_argument("--layouts", type=Path, help="C++ source with the generator's layout table")
    parser.add_argument("--table", action="store_true", help="print the codes as a Markdown table")
    args = parser.parse_args(argv)
    try:
        sources = load(args.sources)
        sources.checks = load_checks(args.sources / "checks.txt")
        if args.table:
            print("| Code | Family | Entry | Routine | Name | Revision | DTD files (parents, files) |")
            print("|---|---|---|---|---|---|---|")
            for code in range(1, 75):
                family, revision = sources.by_code(code)
                where = []
                if revision.parents:
                    where.append("parents " + ",".join(str(p) for p in revision.parents))
                if revision.search:
                    where.append("with " + ",".join(revision.search))
                if revision.fallback:
                    where.append("any other")
                dtds = ", ".join(revision.dtds) + (f" ({'; '.join(where)})" if where else "")
                print(f"| {code} | {family.id} | {revision.entry or '-'} | {revision.routine} | {revision.name} "
                      f"| {revision.history} | {dtds} |")
        if args.out:
            owner_root = args.out / "OwnerDat"
            owner_root.mkdir(parents=True, exist_ok=True)
            for owner in sources.owners:
                write_owner(owner_root, sources, owner)
        if args.layouts:
            import layouts
            layouts.write(args.layouts, sources)
    except SourceError as e:
        print(f"ownerdata: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
