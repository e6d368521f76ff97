"""The built-in deliverable check's data (data/sources/checks.txt) and the CheckRules.XML that every
standard folder receives: the level of each rule for the organisation and code, the names rule of the
revision, the DTD names and the label the standard's management files must carry, and the element
names the rules look at (taken from the management-file trees by the roles the generator uses)."""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from pathlib import Path

from model import evaluate, find_path
from sources import SourceError, read_lines

RULES = ["file-missing", "file-unreferenced", "name-rule", "element-required", "element-type", "element-length",
         "character-set", "dtd-version", "standard-label", "date-range", "photo-picture", "coordinate", "pdf",
         "cad-file"]
LEVELS = {"error", "warning", "info", "off"}


@dataclass
class LevelLine:
    levels: dict[str, str]
    owners: set[str] | None
    codes: set[int] | None


@dataclass
class Checks:
    levels: list[LevelLine] = field(default_factory=list)
    long_names: set[int] = field(default_factory=set)
    within: list[str] = field(default_factory=list)
    pixels: tuple[int, int] = (0, 0)
    filenames: list[tuple[str, str]] = field(default_factory=list)
    cad: list[str] = field(default_factory=list)
    coordinates: dict[str, str] = field(default_factory=dict)
    serial: str = ""
    exif_date: str = ""

    def level_of(self, rule: str, owner: str, code: int) -> str:
        level = "error"
        for line in self.levels:
            if rule in line.levels and (line.owners is None or owner in line.owners) and \
                    (line.codes is None or code in line.codes):
                level = line.levels[rule]
        return level


def codes_of(text: str, line) -> set[int]:
    try:
        return {int(c) for c in text.split(",") if c}
    except ValueError:
        raise line.fail(f"codes must be numbers: {text}") from None


def load_checks(path: Path) -> Checks:
    checks = Checks()
    if not path.exists():
        return checks
    for line in read_lines(path):
        opts, plain = line.options()
        if line.head == "level":
            owners = set(opts.pop("owners").split(",")) if "owners" in opts else None
            codes = codes_of(opts.pop("codes"), line) if "codes" in opts else None
            levels = {}
            for token in line.tokens[1:]:
                m = re.fullmatch(r"([a-z-]+)=(\w+)", token)
                if not m or m.group(1) in ("owners", "codes"):
                    continue
                if m.group(1) not in RULES:
                    raise line.fail(f"unknown rule {m.group(1)}")
                if m.group(2) not in LEVELS:
                    raise line.fail(f"unknown level {m.group(2)}")
                levels[m.group(1)] = m.group(2)
            checks.levels.append(LevelLine(levels, owners, codes))
        elif line.head == "names":
            if plain != ["long"] or "codes" not in opts:
                raise line.fail("names long codes=N,... expected")
            checks.long_names |= codes_of(opts["codes"], line)
        elif line.head == "within":
            checks.within += plain
        elif line.head == "photo-pixels":
            checks.pixels = (int(opts.get("min", "0")), int(opts.get("max", "0")))
        elif line.head == "filename":
            if len(plain) != 2:
                raise line.fail("filename FOLDER REGEX expected")
            re.compile(plain[1])
            checks.filenames.append((plain[0], plain[1]))
        elif line.head == "cad":
            checks.cad += plain
        elif line.head == "coordinates":
            for side in ("west", "east", "south", "north"):
                if side not in opts:
                    raise line.fail(f"coordinates needs {side}=")
            checks.coordinates = dict(opts)
        elif line.head in ("serial", "exif-date"):
            if len(plain) != 1:
                raise line.fail(f"{line.head} ELEMENT expected")
            if line.head == "serial":
                checks.serial = plain[0]
            else:
                checks.exif_date = plain[0]
        else:
            raise line.fail(f"unknown statement {line.head}")
    return checks


def role_elements(elements, role: str) -> list[str]:
    found = []
    for e in elements:
        if any(r == role or r.startswith(role + "(") for r in e.roles):
            found.append(e.name)
        found += role_elements(e.children, role)
    return found


def record_groups(mfile, tree) -> list[tuple[str, bool]]:
    """Every group of the record a structure describes (its Base variant), as a path of names from the
    record's element, and whether it must be present: a group that occurs once or more ("" or "+"), not
    one that may be left out ("?" or "*")."""
    base = next((path for variant, path in mfile.variants if variant == "Base"), None)
    if base is None:
        return []
    if base == ".":
        top, elements = mfile.root, tree
    else:
        record = find_path(tree, base)
        if record is None or not record.group:
            return []
        top, elements = record.name, record.children
    found = []

    def walk(prefix: str, children):
        for e in children:
            if e.group:
                path = prefix + "/" + e.name
                found.append((path, e.repeat not in ("?", "*")))
                walk(path, e.children)

    walk(top, elements)
    return found


def write_check_rules(path: Path, standard, owner_folder: str, checks: Checks, xml_class):
    """CheckRules.XML of one standard folder."""
    revision = standard.revision
    xml = xml_class()
    # The newest revision of a family also takes the labels of later editions of its standards (one
    # code stands for them, as it does for their newer DTDs).
    newest = standard.family.revisions[-1] is revision
    xml.open("CheckRules", {"Code": str(standard.code), "Label": revision.label,
                            "LabelNewer": "1" if newest else "0",
                            "Names": "long" if standard.code in checks.long_names else "short"})
    for rule in RULES:
        xml.empty("Rule", {"Id": rule, "Level": checks.level_of(rule, owner_folder, standard.code)})
    for name, (mfile_id, version) in sorted(standard.uses.items()):
        mfile = standard.sources.mfiles[mfile_id]
        v = mfile.version(version)
        tree = evaluate(mfile.tree, v.features)
        # The top management file shows the revision by any of the revision's DTD names.
        dtds = revision.dtds if standard.family.kind == "main" and name == standard.properties()[0].attr \
            else [v.dtd]
        attrs = {"Name": name, "Dtd": ",".join(dtds)}
        for role, key in (("standard", "Label"), ("media_no", "MediaNumber"), ("media_count", "MediaTotal")):
            names = role_elements(tree, role)
            if names:
                attrs[key] = names[0]
        xml.empty("Structure", attrs)
        for group, required in record_groups(mfile, tree):
            xml.empty("Group", {"Structure": name, "Path": group, "Required": "1" if required else "0"})
    output = revision.output or standard.family.output
    if output:
        xml.empty("Period", {"Start": output[3], "End": output[4]})
    for element in checks.within:
        xml.empty("Within", {"Element": element})
    if checks.pixels != (0, 0):
        xml.empty("PhotoPixels", {"Min": str(checks.pixels[0]), "Max": str(checks.pixels[1])})
    for folder, pattern in checks.filenames:
        xml.empty("FileName", {"Folder": folder, "Pattern": pattern})
    for folder in checks.cad:
        xml.empty("CadFolder", {"Name": folder})
    if checks.coordinates:
        xml.empty("Coordinates", {k.capitalize(): v for k, v in checks.coordinates.items()})
    if checks.serial:
        xml.empty("Serial", {"Element": checks.serial})
    if checks.exif_date:
        xml.empty("ExifDate", {"Element": checks.exif_date})
    xml.close("CheckRules")
    xml.save(path)
