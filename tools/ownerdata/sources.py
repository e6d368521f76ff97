"""Reading the authored sources of the program data (data/sources).

The sources are indented text: every line is a statement of tokens, and a line indented deeper than
the one before it belongs to it. Tokens are separated by blanks; a value may be quoted ("a b"),
key=value pairs, {condition} groups and @role(arguments) are single tokens.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from pathlib import Path


class SourceError(Exception):
    """A mistake in a source file; the message names the file and line."""


@dataclass
class Line:
    file: str
    number: int
    indent: int
    tokens: list[str]
    children: list["Line"] = field(default_factory=list)

    def where(self) -> str:
        return f"{self.file}:{self.number}"

    def fail(self, message: str) -> "SourceError":
        return SourceError(f"{self.where()}: {message}")

    @property
    def head(self) -> str:
        return self.tokens[0]

    def options(self) -> tuple[dict[str, str], list[str]]:
        """key=value tokens and the remaining plain tokens (after the head), in order."""
        values: dict[str, str] = {}
        plain: list[str] = []
        for token in self.tokens[1:]:
            m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)=(.*)", token)
            if m and not token.startswith("@"):
                values[m.group(1)] = unquote(m.group(2))
            else:
                plain.append(token)
        return values, plain


def unquote(text: str) -> str:
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1]
    return text


def tokenize(text: str, where: str) -> list[str]:
    tokens: list[str] = []
    i = 0
    n = len(text)
    while i < n:
        if text[i].isspace():
            i += 1
            continue
        start = i
        depth_paren = 0
        in_quote = False
        while i < n:
            c = text[i]
            if in_quote:
                if c == '"':
                    in_quote = False
            elif c == '"':
                in_quote = True
            elif c in "({":
                depth_paren += 1
            elif c in ")}":
                depth_paren -= 1
            elif c.isspace() and depth_paren == 0:
                break
            i += 1
        if in_quote or depth_paren != 0:
            raise SourceError(f"{where}: unbalanced quote or bracket")
        tokens.append(text[start:i])
    return tokens


def read_lines(path: Path) -> list[Line]:
    """The statements of one file as a forest, by indentation."""
    roots: list[Line] = []
    stack: list[Line] = []
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        stripped = raw.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if "\t" in raw[: len(raw) - len(raw.lstrip())]:
            raise SourceError(f"{path.name}:{number}: indent with blanks, not tabs")
        indent = len(raw) - len(raw.lstrip(" "))
        line = Line(path.name, number, indent, tokenize(stripped, f"{path.name}:{number}"))
        while stack and stack[-1].indent >= indent:
            stack.pop()
        (stack[-1].children if stack else roots).append(line)
        stack.append(line)
    return roots


# ---- conditions -----------------------------------------------------------------------------------

def parse_condition(token: str | None, line: Line) -> list[tuple[bool, str]]:
    """{a,!b} -> [(True, "a"), (False, "b")]; None -> no terms (always holds)."""
    if token is None:
        return []
    body = token[1:-1].strip()
    terms = []
    for term in body.split(","):
        term = term.strip()
        if not term:
            raise line.fail(f"empty term in condition {token}")
        if term.startswith("!"):
            terms.append((False, term[1:]))
        else:
            terms.append((True, term))
    return terms


def holds(condition: list[tuple[bool, str]], features: set[str]) -> bool:
    return all((name in features) == wanted for wanted, name in condition)


def split_condition(tokens: list[str], line: Line) -> tuple[list[str], list[tuple[bool, str]]]:
    rest = [t for t in tokens if not t.startswith("{")]
    conds = [t for t in tokens if t.startswith("{")]
    if len(conds) > 1:
        raise line.fail("more than one condition")
    return rest, parse_condition(conds[0] if conds else None, line)
