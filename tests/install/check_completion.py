#!/usr/bin/env python3
"""Completion of veritan-cli: bash completes commands, each command's options, option values and folder
or file arguments (driven through the completion function as bash calls it); both scripts know every
command and option that veritan-cli --help names, and zsh accepts its script."""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# (command line with the cursor at its end, words that must be offered, words that must not be)
CASES = [
    ("veritan-cli ", {"owners", "read", "merge", "search", "history", "thumbnail"}, {"--owner"}),
    ("veritan-cli re", {"read", "relations", "report"}, {"tree", "owners"}),
    ("veritan-cli --", {"--help", "--version"}, set()),
    ("veritan-cli read --", {"--owner", "--standard", "--medium", "--program-folder", "--help"}, {"--into"}),
    ("veritan-cli merge DISC1 --", {"--into", "--medium"}, {"--layout"}),
    ("veritan-cli report DISC1 --", {"--layout", "--import", "--no-inspector"}, set()),
    ("veritan-cli relations DISC1 --entity MEET/1 --type ", {"meet", "drawing", "photo"}, set()),
    ("veritan-cli history DISC1 --filter ", {"0", "1", "2"}, set()),
    ("veritan-cli read ", {"DISC1", "DISC2"}, {"photo.jpg", "history.csv"}),
    ("veritan-cli read DI", {"DISC1", "DISC2"}, set()),
    ("veritan-cli --owner 2 tree ", {"DISC1"}, {"owners"}),
    ("veritan-cli merge DISC1 --medium ", {"DISC2"}, {"photo.jpg"}),
    ("veritan-cli thumbnail ", {"photo.jpg"}, set()),
    ("veritan-cli history DISC1 --import ", {"history.csv"}, set()),
]


def bash_completion(script: pathlib.Path, line: str, cwd: str) -> set:
    words = line.split(" ")
    program = f"""
source {script!s}
COMP_WORDS=({' '.join(repr(w) for w in words)})
COMP_CWORD={len(words) - 1}
COMP_LINE={line!r}
COMP_POINT={len(line)}
_veritan_cli
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    run = subprocess.run(["bash", "--norc", "-c", program], capture_output=True, text=True, cwd=cwd)
    if run.returncode != 0:
        raise RuntimeError(run.stderr)
    return {w.rstrip("/") for w in run.stdout.split("\n") if w}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--completion-dir", required=True, type=pathlib.Path)
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    bash_script = args.completion_dir / "veritan-cli.bash"
    zsh_script = args.completion_dir / "_veritan-cli"
    failures = []

    usage = subprocess.run([args.cli, "--help"], capture_output=True, text=True).stdout
    commands = set(re.findall(r"^  ([a-z]+)\b", usage.split("commands:", 1)[1], re.M))
    options = set(re.findall(r"--[a-z][a-z-]*", usage))
    for script in (bash_script, zsh_script):
        text = script.read_text(encoding="utf-8")
        for word in sorted(commands | options):
            if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", text):
                failures.append(f"{script.name} does not know {word}, which veritan-cli --help names (data/completion/{script.name})")

    with tempfile.TemporaryDirectory() as scratch:
        for name in ("DISC1", "DISC2"):
            (pathlib.Path(scratch) / name).mkdir()
        for name in ("photo.jpg", "history.csv"):
            (pathlib.Path(scratch) / name).write_text("x")
        for line, wanted, unwanted in CASES:
            try:
                offered = bash_completion(bash_script, line, scratch)
            except RuntimeError as error:
                failures.append(f"bash, {line!r}: {error}")
                continue
            if not wanted <= offered or offered & unwanted:
                failures.append(f"bash, {line!r}: offered {sorted(offered)}; wanted {sorted(wanted)}, "
                                f"not {sorted(unwanted)}")

    zsh_checked = False
    if shutil.which("zsh"):
        run = subprocess.run(["zsh", "-n", str(zsh_script)], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"zsh -n {zsh_script.name}: {run.stderr}")
        if not zsh_script.read_text(encoding="utf-8").startswith("#compdef veritan-cli"):
            failures.append("the zsh script does not declare #compdef veritan-cli")
        zsh_checked = True

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"bash completion: {len(CASES)} cases; zsh script " + ("checked" if zsh_checked else "NOT checked (no zsh)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
