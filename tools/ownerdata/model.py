"""The model behind the program data: management files, folder properties, families of standards
and ordering organisations, built from the authored sources."""

from __future__ import annotations

import copy
import re
from dataclasses import dataclass, field
from pathlib import Path

from routines import ROUTINES, VARIANT_SUFFIX
from sources import Line, SourceError, holds, parse_condition, read_lines, split_condition, unquote

NEEDS = {"M": 1, "C": 2, "O": 3}
TYPES = {"J": 1, "A": 2, "X": 3, "N": 4, "D": 5}
REPEATS = {"?", "*", "+"}


# ---- management files -----------------------------------------------------------------------------

@dataclass
class Element:
    name: str
    group: bool
    need: str = ""
    type: str = ""
    length: int = 0
    repeat: str = ""
    roles: list[str] = field(default_factory=list)
    value: str | None = None
    condition: list = field(default_factory=list)
    children: list["Element"] = field(default_factory=list)
    where: str = ""


@dataclass
class Version:
    label: str
    dtd: str
    features: set[str]


@dataclass
class MFile:
    id: str
    root: str = ""
    abstract: bool = False
    versions: list[Version] = field(default_factory=list)
    attrs: list[tuple[str, str, list]] = field(default_factory=list)
    variants: list[tuple[str, str]] = field(default_factory=list)
    tree: list[Element] = field(default_factory=list)
    where: str = ""

    def version(self, label: str) -> Version:
        for v in self.versions:
            if v.label == label:
                return v
        raise SourceError(f"{self.where}: management file {self.id} has no version {label}")


def parse_element(line: Line) -> Element:
    tokens, condition = split_condition(line.tokens, line)
    name = tokens[0]
    rest = tokens[1:]
    if name.endswith(":"):
        element = Element(name[:-1], True, condition=condition, where=line.where())
    else:
        if len(rest) < 3:
            raise line.fail(f"field {name} needs NEED TYPE LENGTH")
        need, type_, length = rest[:3]
        if need not in NEEDS or type_ not in TYPES or not length.isdigit():
            raise line.fail(f"field {name}: bad NEED TYPE LENGTH {need} {type_} {length}")
        element = Element(name, False, need, type_, int(length), condition=condition, where=line.where())
        rest = rest[3:]
    for token in rest:
        if token in REPEATS:
            element.repeat = token
        elif token.startswith("@"):
            element.roles.append(token[1:])
        elif token.startswith("="):
            element.value = unquote(token[1:])
        else:
            raise line.fail(f"unexpected token {token}")
    if element.group:
        element.children = [parse_element(child) for child in line.children]
        if not element.children:
            raise line.fail(f"group {element.name} has no elements")
    elif line.children:
        raise line.fail(f"field {name} cannot hold elements")
    return element


def substitute(element: Element, params: dict[str, str]) -> Element:
    def sub(text: str | None) -> str | None:
        if text is None:
            return None
        for key, value in params.items():
            text = text.replace("$" + key, value)
        return text

    result = copy.copy(element)
    result.name = sub(element.name)
    result.roles = [sub(r) for r in element.roles]
    result.value = sub(element.value)
    result.children = [substitute(c, params) for c in element.children]
    return result


def parse_mfile(line: Line, known: dict[str, MFile]) -> MFile:
    opts, plain = line.options()
    if len(plain) < 1:
        raise line.fail("mfile needs an id")
    mfile = MFile(plain[0], opts.get("root", ""), "abstract" in plain[1:], where=line.where())
    params = {k: v for k, v in opts.items() if k not in ("root", "like")}
    base = None
    if "like" in opts:
        base = known.get(opts["like"])
        if base is None:
            raise line.fail(f"like={opts['like']}: no such management file above")
    for child in line.children:
        copts, cplain = child.options()
        if child.head == "version":
            if not cplain or "dtd" not in copts:
                raise child.fail("version needs a label and dtd=")
            features = set(filter(None, copts.get("features", "").split(",")))
            mfile.versions.append(Version(cplain[0], copts["dtd"], features))
        elif child.head == "attr":
            tokens, condition = split_condition(child.tokens[1:], child)
            if len(tokens) != 1 or "=" not in tokens[0]:
                raise child.fail("attr needs NAME=VALUE")
            name, value = tokens[0].split("=", 1)
            mfile.attrs.append((name, value, condition))
        elif child.head == "variant":
            if len(cplain) != 2 or cplain[0] not in VARIANT_SUFFIX:
                raise child.fail("variant needs a kind (Base, Org, STListTitle, ...) and a path")
            mfile.variants.append((cplain[0], cplain[1]))
        elif child.head == "tree":
            mfile.tree = [parse_element(e) for e in child.children]
        else:
            raise child.fail(f"unknown statement {child.head}")
    if base is not None:
        if not mfile.tree:
            mfile.tree = [substitute(e, params) for e in base.tree]
        if not mfile.variants:
            mfile.variants = [(k, substitute(Element(p, False), params).name) for k, p in base.variants]
        if not mfile.attrs:
            mfile.attrs = list(base.attrs)
    if not mfile.abstract:
        if not mfile.root:
            raise line.fail(f"mfile {mfile.id} needs root=")
        if not mfile.versions:
            raise line.fail(f"mfile {mfile.id} has no version")
        if not mfile.tree:
            raise line.fail(f"mfile {mfile.id} has no tree")
    return mfile


def evaluate(elements: list[Element], features: set[str]) -> list[Element]:
    """The elements present in a version: conditions applied, empty groups dropped."""
    result = []
    for e in elements:
        if not holds(e.condition, features):
            continue
        e2 = copy.copy(e)
        if e.group:
            e2.children = evaluate(e.children, features)
            if not e2.children:
                continue
        result.append(e2)
    return result


def find_path(elements: list[Element], path: str) -> Element | None:
    parts = path.split("/")
    current = elements
    found = None
    for part in parts:
        found = next((e for e in current if e.name == part), None)
        if found is None:
            return None
        current = found.children
    return found


# ---- folder properties ------------------------------------------------------------------------------

@dataclass
class KeyInfo:
    key: str
    name_key: str
    jpn_name_key: str = ""
    visible: bool = True


@dataclass
class Property:
    id: str
    name: str
    view: int = 0
    reader: int = 0
    setter: int = 0
    xml: str = ""
    attr: str = ""
    relation: bool = False
    doc: KeyInfo | None = None
    files: list[KeyInfo] = field(default_factory=list)
    folderkeys: list[KeyInfo] = field(default_factory=list)
    columns: list[str] = field(default_factory=list)
    where: str = ""


def parse_keyinfo(line: Line) -> KeyInfo:
    _, plain = line.options()
    hidden = "hidden" in plain
    plain = [p for p in plain if p != "hidden"]
    if len(plain) < 2 or len(plain) > 3:
        raise line.fail(f"{line.head} needs KEY NAMEKEY [JPNNAMEKEY]")
    return KeyInfo(plain[0], plain[1], plain[2] if len(plain) == 3 else "", not hidden)


def parse_property(line: Line, known: dict[str, Property]) -> Property:
    opts, plain = line.options()
    pid = plain[0]
    if "like" in opts:
        base = known.get(opts["like"])
        if base is None:
            raise line.fail(f"like={opts['like']}: no such property above")
        prop = copy.deepcopy(base)
        prop.id = pid
        prop.name = pid
    else:
        prop = Property(pid, pid)
    prop.where = line.where()
    ints = {"view": "view", "reader": "reader", "setter": "setter"}
    for key, value in opts.items():
        if key in ints:
            setattr(prop, ints[key], int(value))
        elif key in ("name", "xml", "attr"):
            setattr(prop, key, value)
        elif key != "like":
            raise line.fail(f"unknown option {key}")
    if "relation" in plain[1:]:
        prop.relation = True
    for child in line.children:
        if child.head == "doc":
            prop.doc = parse_keyinfo(child)
        elif child.head == "file":
            prop.files.append(parse_keyinfo(child))
        elif child.head == "folderkey":
            prop.folderkeys.append(parse_keyinfo(child))
        elif child.head == "columns":
            prop.columns = child.tokens[1:]
        else:
            raise child.fail(f"unknown statement {child.head}")
    return prop


# ---- families -----------------------------------------------------------------------------------------

@dataclass
class Folder:
    name: str
    jpn: str
    visible: bool = True
    type: int = 0
    sub: str = ""
    disc: str = ""
    condition: list = field(default_factory=list)
    children: list["Folder"] = field(default_factory=list)


@dataclass
class Revision:
    id: str
    code: int
    entry: str
    routine: str
    name: str
    history: str
    label: str
    dtds: list[str]
    features: set[str]
    parents: list[int]
    search: list[str]
    fallback: bool
    gen_for: list[int]
    output: list[str] | None
    uses: dict[str, tuple[str, str]]
    where: str


@dataclass
class Family:
    id: str
    kind: str
    output: list[str] | None = None
    uses: dict[str, tuple[str, str]] = field(default_factory=dict)
    revisions: list[Revision] = field(default_factory=list)
    root: Folder | None = None
    properties: list[tuple[str, list]] = field(default_factory=list)
    genfiles: list[tuple[str, str, list]] = field(default_factory=list)
    genparent: int = 0
    where: str = ""

    def folder_tree(self, features: set[str]) -> Folder | None:
        def keep(folder: Folder) -> Folder:
            f = copy.copy(folder)
            f.children = [keep(c) for c in folder.children if holds(c.condition, features)]
            return f

        return keep(self.root) if self.root else None

    def property_ids(self, features: set[str]) -> list[str]:
        return [pid for pid, cond in self.properties if holds(cond, features)]


def parse_uses(tokens: list[str], line: Line) -> dict[str, tuple[str, str]]:
    uses = {}
    for token in tokens:
        m = re.fullmatch(r"([A-Za-z_0-9]+)(?:=([A-Za-z_0-9]+))?@([A-Za-z_0-9]+)", token)
        if not m:
            raise line.fail(f"uses: {token} is not STRUCTURE@VERSION or STRUCTURE=MFILE@VERSION")
        structure, mfile, version = m.group(1), m.group(2) or m.group(1), m.group(3)
        uses[structure] = (mfile, version)
    return uses


def int_list(text: str, line: Line) -> list[int]:
    try:
        return [int(x) for x in text.split(",") if x]
    except ValueError:
        raise line.fail(f"not a list of numbers: {text}") from None


def parse_folder(line: Line) -> Folder:
    tokens, condition = split_condition(line.tokens, line)
    name = tokens[0]
    opts, plain = Line(line.file, line.number, 0, tokens).options()
    folder = Folder("" if name == "-" else name, opts.get("jpn", ""), "hidden" not in plain,
                    int(opts.get("type", "0")), opts.get("sub", ""), opts.get("disc", ""), condition)
    folder.children = [parse_folder(child) for child in line.children]
    return folder


def parse_family(line: Line) -> Family:
    opts, plain = line.options()
    family = Family(plain[0], opts.get("kind", ""), where=line.where())
    if family.kind not in ("main", "sub", "subtree"):
        raise line.fail("kind must be main, sub or subtree")
    if "output" in opts:
        family.output = opts["output"].split(",")
    family.genparent = int(opts.get("genparent", "0"))
    for child in line.children:
        copts, cplain = child.options()
        if child.head == "uses":
            family.uses.update(parse_uses(child.tokens[1:], child))
        elif child.head == "revision":
            for required in ("code", "routine", "name", "history", "label", "dtds"):
                if required not in copts:
                    raise child.fail(f"revision needs {required}=")
            uses = {}
            for grandchild in child.children:
                if grandchild.head != "uses":
                    raise grandchild.fail("only uses may follow a revision")
                uses.update(parse_uses(grandchild.tokens[1:], grandchild))
            revision = Revision(
                id=cplain[0], code=int(copts["code"]), entry=copts.get("entry", ""),
                routine=copts["routine"], name=copts["name"], history=copts["history"],
                label=copts["label"], dtds=copts["dtds"].split(","),
                features=set(filter(None, copts.get("features", "").split(","))),
                parents=int_list(copts.get("parents", ""), child),
                search=[s for s in copts.get("search", "").split(",") if s],
                fallback="fallback" in cplain[1:],
                gen_for=int_list(copts.get("for", ""), child),
                output=copts["output"].split(",") if "output" in copts else None,
                uses=uses, where=child.where())
            if revision.routine not in ROUTINES:
                raise child.fail(f"unknown routine {revision.routine}")
            family.revisions.append(revision)
        elif child.head == "tree":
            family.root = Folder(copts.get("name", ""), copts.get("jpn", ""), "hidden" not in cplain)
            family.root.children = [parse_folder(f) for f in child.children]
        elif child.head == "properties":
            for token in child.tokens[1:]:
                m = re.fullmatch(r"([A-Za-z_0-9]+)(\{.*\})?", token)
                if not m:
                    raise child.fail(f"bad property reference {token}")
                family.properties.append((m.group(1), parse_condition(m.group(2), child)))
        elif child.head == "genfile":
            tokens, condition = split_condition(child.tokens[1:], child)
            gopts, gplain = Line(child.file, child.number, 0, ["genfile"] + tokens).options()
            family.genfiles.append((gplain[0], gopts.get("mfile", ""), condition))
        else:
            raise child.fail(f"unknown statement {child.head}")
    return family


# ---- organisations ------------------------------------------------------------------------------------

@dataclass
class Owner:
    folder: str
    type: int
    sort: int
    name: str
    accept: set[int] | None  # None: all
    renames: dict[int, tuple[str, str | None]]


def parse_owner(line: Line) -> Owner:
    opts, plain = line.options()
    owner = Owner(plain[0], int(opts["type"]), int(opts["sort"]), opts["name"], None, {})
    for child in line.children:
        copts, cplain = child.options()
        if child.head == "accept":
            owner.accept = None if cplain == ["all"] else set(int_list(cplain[0], child))
        elif child.head == "rename":
            owner.renames[int(cplain[0])] = (copts["name"], copts.get("history"))
        else:
            raise child.fail(f"unknown statement {child.head}")
    return owner


# ---- everything ---------------------------------------------------------------------------------------

@dataclass
class Sources:
    mfiles: dict[str, MFile]
    properties: dict[str, Property]
    families: list[Family]
    owners: list[Owner]

    def revisions(self):
        for family in self.families:
            for revision in family.revisions:
                yield family, revision

    def by_code(self, code: int) -> tuple[Family, Revision]:
        for family, revision in self.revisions():
            if revision.code == code:
                return family, revision
        raise SourceError(f"no standard has code {code}")

    def uses(self, family: Family, revision: Revision) -> dict[str, tuple[str, str]]:
        merged = dict(family.uses)
        merged.update(revision.uses)
        return merged


def load(source_dir: Path) -> Sources:
    mfiles: dict[str, MFile] = {}
    for path in sorted((source_dir / "files").glob("*.txt")):
        for line in read_lines(path):
            if line.head != "mfile":
                raise line.fail("only mfile statements belong here")
            mfile = parse_mfile(line, mfiles)
            if mfile.id in mfiles:
                raise line.fail(f"mfile {mfile.id} defined twice")
            mfiles[mfile.id] = mfile
    properties: dict[str, Property] = {}
    for line in read_lines(source_dir / "properties.txt"):
        if line.head != "property":
            raise line.fail("only property statements belong here")
        prop = parse_property(line, properties)
        if prop.id in properties:
            raise line.fail(f"property {prop.id} defined twice")
        properties[prop.id] = prop
    families = []
    for path in sorted((source_dir / "families").glob("*.txt")):
        for line in read_lines(path):
            if line.head != "family":
                raise line.fail("only family statements belong here")
            families.append(parse_family(line))
    owners = [parse_owner(line) for line in read_lines(source_dir / "owners.txt")]
    sources = Sources(mfiles, properties, families, owners)
    validate(sources)
    return sources


def validate(sources: Sources) -> None:
    codes: dict[int, str] = {}
    for family, revision in sources.revisions():
        if revision.code in codes:
            raise SourceError(f"{revision.where}: code {revision.code} also at {codes[revision.code]}")
        codes[revision.code] = revision.where
        for pid in family.property_ids(revision.features):
            if pid not in sources.properties:
                raise SourceError(f"{family.where}: unknown property {pid}")
        for structure, (mfile_id, version) in sources.uses(family, revision).items():
            mfile = sources.mfiles.get(mfile_id)
            if mfile is None or mfile.abstract:
                raise SourceError(f"{revision.where}: {structure} uses unknown management file {mfile_id}")
            mfile.version(version)
    missing = sorted(set(range(1, 75)) - set(codes))
    if missing:
        raise SourceError(f"no standard for codes {missing}")
