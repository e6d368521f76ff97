"""The layout table of the deliverable generator: for every code, the deliverable that shows it (the
code's own for a main standard, a parent's for a drawing, photograph, survey or geology standard),
with every folder's management file, DTD and element template.

The table is plain text, one record per line, fields separated by tabs:
    L code main-code                      a layout begins
    F depth name disc jpn folder-type reader setter xml mfile root dtd label std-code
                                          a folder (depth 0 is the deliverable's root)
    G path mfile root dtd label           a further file (path from the deliverable's root)
    E                                     the layout ends
    M ref root attrs                      a management-file template (attrs: name=value;...)
    N depth G|F name need type length repeat roles value
Empty fields are written as "-".
"""

from __future__ import annotations

from pathlib import Path

from model import Element, Family, Folder, MFile, Owner, Revision, Sources, evaluate
from ownerdata import Standard
from routines import KINDS
from sources import SourceError, holds

_ZARAD = Owner("Zarad", 1, 1, "", None, {})


def resolve(pattern: str, xml: str) -> str:
    base = xml.rsplit(".", 1)[0]
    if pattern == "*data":
        return base.lower() + "data"
    return pattern.replace("*", base[:4])


class Builder:
    def __init__(self, sources: Sources):
        self.sources = sources
        self.lines: list[str] = []
        self.templates: dict[str, tuple[MFile, str, Standard]] = {}

    @staticmethod
    def field(value) -> str:
        text = str(value) if value not in (None, "") else "-"
        if "\t" in text or "\n" in text:
            raise SourceError(f"tab or line break in {text!r}")
        return text

    def emit(self, *fields):
        self.lines.append("\t".join(self.field(f) for f in fields))

    def template(self, standard: Standard, structure: str) -> tuple[str, MFile, str] | None:
        found = standard.mfile_of(structure)
        if found is None:
            return None
        mfile, version = found
        ref = f"{mfile.id}@{version}"
        self.templates[ref] = (mfile, version, standard)
        return ref, mfile, version

    def choose(self, family_id: str, main: int, forced: tuple[str, Revision] | None) -> Revision | None:
        if forced and forced[0] == family_id:
            return forced[1]
        family = next(f for f in self.sources.families if f.id == family_id)
        for revision in family.revisions:
            if main in revision.gen_for:
                return revision
        for revision in family.revisions:
            if main in revision.parents:
                return revision
        return None

    def folder_line(self, depth: int, folder: Folder, standard: Standard | None, name_for_property: str):
        prop = standard.property_named(name_for_property) if standard else None
        reader = prop.reader if prop else 0
        setter = prop.setter if prop else 0
        xml = prop.xml if prop else ""
        ref = root = dtd = ""
        if prop and prop.xml and prop.attr:
            found = self.template(standard, prop.attr)
            if found:
                ref, mfile, version = found
                root = resolve(mfile.root, xml)
                dtd = resolve(mfile.version(version).dtd, xml)
        self.emit("F", depth, folder.name, folder.disc or folder.name, folder.jpn, folder.type, reader, setter,
                  xml, ref, root, dtd, standard.revision.label if standard else "",
                  standard.code if standard else "")

    def walk(self, depth: int, folder: Folder, main: Standard, forced, path: str):
        standard = main
        if folder.sub:
            revision = self.choose(folder.sub, main.code, forced)
            if revision is not None:
                standard = Standard(self.sources, revision.code, _ZARAD)
                sub_family = standard.family
                if sub_family.kind == "subtree":
                    tree = sub_family.folder_tree(revision.features)
                    if tree.name != folder.name:
                        raise SourceError(f"{sub_family.where}: sub-tree root {tree.name} placed on {folder.name}")
                    merged = Folder(folder.name, tree.jpn, tree.visible, folder.type, "", folder.disc)
                    merged.children = tree.children
                    self.subtree(depth, merged, standard, path)
                    return
            elif not main.property_named(folder.name):
                standard = None
        self.folder_line(depth, folder, standard, folder.name)
        for child in folder.children:
            self.walk(depth + 1, child, main, forced, path + (child.disc or child.name) + "/")

    def subtree(self, depth: int, folder: Folder, standard: Standard, path: str):
        # The geology tree's root has no property of its own: the entry BORING is the boring folder's.
        own = "" if any(c.type == 1 for c in folder.children) else folder.name
        self.folder_line(depth, folder, standard, own)
        self.subtree_children(depth, folder, standard, path)
        for gen_path, structure, condition in standard.family.genfiles:
            if not holds(condition, standard.revision.features):
                continue
            ref = root = dtd = ""
            if structure:
                found = self.template(standard, structure)
                if found is None:
                    raise SourceError(f"{standard.family.where}: genfile {gen_path} names unknown {structure}")
                ref, mfile, version = found
                name = gen_path.rsplit("/", 1)[-1]
                root = resolve(mfile.root, name)
                dtd = resolve(mfile.version(version).dtd, name)
            self.emit("G", path + gen_path, ref, root, dtd, standard.revision.label)

    def subtree_children(self, depth: int, folder: Folder, standard: Standard, path: str):
        for child in folder.children:
            # The boring folder has no name of its own: its property is the entry BORING.
            name = child.name or ("BORING" if child.type == 1 else "")
            self.folder_line(depth + 1, child, standard, name)
            child_path = path + (child.name + "/" if child.name else "")
            self.subtree_children(depth + 1, child, standard, child_path)

    def has_sub_folder(self, code: int, family_id: str) -> bool:
        family, revision = self.sources.by_code(code)
        if family.kind != "main":
            return False
        tree = family.folder_tree(revision.features)

        def walk(folder: Folder) -> bool:
            return folder.sub == family_id or any(walk(c) for c in folder.children)

        return tree is not None and walk(tree)

    def layout(self, code: int):
        family, revision = self.sources.by_code(code)
        forced = None
        if family.kind == "main":
            main_code = code
        else:
            # The first deliverable named by parents= or for= that has a folder of this family.
            candidates = revision.parents + revision.gen_for + ([family.genparent] if family.genparent else [])
            main_code = next((c for c in candidates if self.has_sub_folder(c, family.id)), 0)
            if not main_code:
                raise SourceError(f"{revision.where}: no deliverable shows code {code}: give parents= or for=")
            forced = (family.id, revision)
        main = Standard(self.sources, main_code, _ZARAD)
        tree = main.family.folder_tree(main.revision.features)
        self.emit("L", code, main_code)
        root_prop = main.properties()[0]
        self.folder_line(0, tree, main, root_prop.name)
        for child in tree.children:
            self.walk(1, child, main, forced, (child.disc or child.name) + "/")
        self.emit("E")

    def file_role(self, role: str, standard: Standard) -> str:
        """file(DIR,PATTERN,STRUCTURE) names a template by structure: the generator gets its reference."""
        if not role.startswith("file(") or role.count(",") < 2:
            return role
        head, structure = role[:-1].rsplit(",", 1)
        found = self.template(standard, structure)
        if found is None:
            raise SourceError(f"{standard.family.where}: a file role names unknown structure {structure}")
        return f"{head},{found[0]})"

    def templates_out(self):
        done: set[str] = set()
        while len(done) < len(self.templates):
            for ref in sorted(set(self.templates) - done):
                done.add(ref)
                mfile, version, standard = self.templates[ref]
                for e in evaluate(mfile.tree, mfile.version(version).features):
                    stack = [e]
                    while stack:
                        node = stack.pop()
                        for role in node.roles:
                            self.file_role(role, standard)
                        stack.extend(node.children)
        for ref in sorted(self.templates):
            mfile, version, standard = self.templates[ref]
            features = mfile.version(version).features
            attrs = ";".join(f"{n}={v}" for n, v, cond in mfile.attrs if holds(cond, features))
            self.emit("M", ref, mfile.root, attrs)

            def put(depth: int, e: Element):
                roles = [self.file_role(r, standard) for r in e.roles]
                self.emit("N", depth, "G" if e.group else "F", e.name, e.need, e.type, e.length or "",
                          e.repeat, " ".join(roles), e.value)
                for c in e.children:
                    put(depth + 1, c)

            for e in evaluate(mfile.tree, features):
                put(0, e)


def write(path: Path, sources: Sources):
    builder = Builder(sources)
    for code in range(1, 75):
        builder.layout(code)
    builder.templates_out()
    text = "\n".join(builder.lines) + "\n"
    chunks, current = [], []
    size = 0
    for line in text.splitlines(keepends=True):
        if size + len(line.encode()) > 30000 and current:
            chunks.append("".join(current))
            current, size = [], 0
        current.append(line)
        size += len(line.encode())
    chunks.append("".join(current))
    out = ["// Generated by tools/ownerdata/ownerdata.py from data/sources. Do not edit.",
           '#include "LayoutData.h"', "", "namespace veritan::gen {", "",
           "const char* const kLayoutChunks[] = {"]
    for chunk in chunks:
        if ")LAYOUT\"" in chunk:
            raise SourceError("layout text holds the raw-string delimiter")
        out.append('    R"LAYOUT(' + chunk + ')LAYOUT",')
    out += ["    nullptr,", "};", "", "} // namespace veritan::gen", ""]
    path.parent.mkdir(parents=True, exist_ok=True)
    new = "\n".join(out)
    if not path.exists() or path.read_text(encoding="utf-8") != new:
        path.write_text(new, encoding="utf-8")
