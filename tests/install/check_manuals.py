#!/usr/bin/env python3
"""Every program answers --help and --version (the project's version, without a display), has a manual
page that man renders without a warning, and veritan-cli's page names every command, option and exit
code that its usage names."""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

SKIP = 77
PROGRAMS = ("veritan", "veritan-cli", "veritan-photoview", "veritan-gen")


def render(page: pathlib.Path) -> tuple[int, str, str]:
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="0")
    run = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True, text=True, env=env)
    return run.returncode, run.stdout, run.stderr


def without_display() -> dict:
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--man-dir", required=True, type=pathlib.Path)
    parser.add_argument("--bin-dir", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    if not shutil.which("man"):
        print("SKIPPED: man is not installed (package man-db)")
        return SKIP

    failures = []
    rendered = {}
    for program in PROGRAMS:
        exe = args.bin_dir / program
        if not exe.exists():
            continue  # a build without the windows
        page = args.man_dir / f"{program}.1"
        if not page.is_file():
            failures.append(f"{program}: no manual page {page}")
            continue
        code, text, warnings = render(page)
        if code != 0 or warnings.strip():
            failures.append(f"man -l {page.name}: exit {code}\n{warnings}")
        plain = re.sub(r".\x08", "", text)
        rendered[program] = plain
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"):
            if not re.search(rf"^{section}$", plain, re.M):
                failures.append(f"{page.name}: no {section} section")
        if f"Veritan {args.version}" not in plain:
            failures.append(f"{page.name}: the footer does not carry version {args.version}")
        if shutil.which("lexgrog"):
            whatis = subprocess.run(["lexgrog", str(page)], capture_output=True, text=True)
            if whatis.returncode != 0 or program not in whatis.stdout:
                failures.append(f"{page.name}: man -k would not find it: {whatis.stdout}{whatis.stderr}")

        version = subprocess.run([str(exe), "--version"], capture_output=True, text=True, env=without_display(),
                                 timeout=60)
        if version.returncode != 0 or version.stdout.strip() != f"{program} {args.version}":
            failures.append(f"{program} --version: exit {version.returncode}, {version.stdout!r} {version.stderr!r}")
        usage = subprocess.run([str(exe), "--help"], capture_output=True, text=True, env=without_display(),
                               timeout=60)
        if usage.returncode != 0 or not usage.stdout.strip():
            failures.append(f"{program} --help: exit {usage.returncode}, {usage.stdout!r} {usage.stderr!r}")
        for option in sorted(set(re.findall(r"--[a-z][a-z-]*", usage.stdout))):
            if option not in plain:
                failures.append(f"{page.name} does not name {option}, which {program} --help names (data/man/{page.name})")

    cli = rendered.get("veritan-cli")
    if cli is not None:
        usage = subprocess.run([str(args.bin_dir / "veritan-cli"), "--help"], capture_output=True, text=True).stdout
        commands = re.findall(r"^  ([a-z]+)\b", usage.split("commands:", 1)[1], re.M)
        if len(commands) < 5:
            failures.append(f"could not read the commands from veritan-cli --help:\n{usage}")
        commands_section = cli.split("\nCOMMANDS\n", 1)[-1].split("\nOPTIONS\n", 1)[0]
        for command in commands:
            if not re.search(rf"^       {command}\b", commands_section, re.M):
                failures.append(f"veritan-cli.1 does not describe the command {command} (add it to data/man/veritan-cli.1)")
        codes = re.findall(r"\b(\d+) [a-z]", usage.split("exit codes:", 1)[-1])
        exit_section = cli.split("\nEXIT STATUS\n", 1)[-1].split("\nENVIRONMENT\n", 1)[0]
        for code in codes:
            if not re.search(rf"^       {code}\b", exit_section, re.M):
                failures.append(f"veritan-cli.1 does not explain exit code {code}")
        if not codes:
            failures.append("veritan-cli --help names no exit codes")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{len(rendered)} manual pages render and agree with their programs")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
