#!/usr/bin/env python3
"""The Debian package and the installed layout.

Builds the package from the build tree with CPack, checks its control fields and its contents (every
program, every file of the build's program data folder, desktop entries, icons, manuals, completion,
licences, and nothing else), asks lintian and apt about it where they are installed, installs it with
dpkg into a scratch root (and removes it again, leaving nothing) and the tree with
`cmake --install` into a scratch prefix, and runs the installed programs there:
veritan-cli owners, read and tree of the bundled sample give the same output as from the build folder,
the window program reads the sample, and nothing is written below the prefix. Hiding the installed data
makes the installed programs fail, which shows that they never fell back on the build folder."""
import argparse
import os
import selectors
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
PROGRAMS = ("veritan", "veritan-cli", "veritan-gen", "veritan-photoview")


class Check:
    def __init__(self):
        self.failures = []

    def fail(self, text: str):
        self.failures.append(text)
        print("FAIL:", text, flush=True)

    def expect(self, condition: bool, text: str):
        if not condition:
            self.fail(text)


def run(args, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)


def clean_env(work_root: pathlib.Path) -> dict:
    """An environment that names neither the build tree nor the program data."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("VERITAN_")}
    env["VERITAN_WORK_ROOT"] = str(work_root)
    env["HOME"] = str(work_root / "home")
    env["XDG_CONFIG_HOME"] = str(work_root / "config")
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def snapshot(folder: pathlib.Path) -> dict:
    return {str(p.relative_to(folder)): p.stat().st_mtime_ns for p in folder.rglob("*")}


def build_package(check: Check, build: pathlib.Path, out: pathlib.Path) -> pathlib.Path | None:
    made = run(["cpack", "-G", "DEB", "--config", build / "CPackConfig.cmake", "-B", out], cwd=build)
    debs = sorted(out.glob("veritan_*.deb"))
    if made.returncode != 0 or len(debs) != 1:
        check.fail(f"cpack made {debs}: exit {made.returncode}\n{made.stdout[-3000:]}{made.stderr[-3000:]}")
        return None
    return debs[0]


def check_control(check: Check, deb: pathlib.Path, version: str):
    fields = {}
    for field in ("Package", "Version", "Architecture", "Depends", "Description", "Maintainer", "Section"):
        fields[field] = run(["dpkg-deb", "-f", deb, field]).stdout.strip()
    check.expect(fields["Package"] == "veritan", f"package name {fields['Package']!r}")
    check.expect(fields["Version"] == version, f"package version {fields['Version']!r}, not {version}")
    check.expect(deb.name == f"veritan_{version}_{fields['Architecture']}.deb", f"file name {deb.name}")
    depends = fields["Depends"]
    # dpkg-shlibdeps found the libraries that the programs link.
    for library in ("libc6", "libstdc++6", "libqt6widgets6", "libpugixml1v5", "libjpeg62-turbo", "libtiff6"):
        check.expect(library in depends, f"Depends lacks {library}: {depends}")
    check.expect("fonts-noto-cjk" in depends, f"Depends lacks the Japanese fonts: {depends}")
    description = fields["Description"]
    check.expect("inspection" in description and "電子納品" in description,
                 f"the description is not in English and Japanese:\n{description}")


def check_contents(check: Check, deb: pathlib.Path, build: pathlib.Path):
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    entries = {}
    for line in listing:
        parts = line.split(None, 5)
        path = parts[5].split(" -> ")[0].removeprefix("./").rstrip("/")
        entries[path] = parts[0]
    files = {p for p, mode in entries.items() if not mode.startswith("d")}

    wanted = {f"usr/bin/{p}" for p in PROGRAMS} | {
        "usr/share/applications/jp.varnel.Veritan.desktop",
        "usr/share/applications/jp.varnel.Veritan.PhotoView.desktop",
        "usr/share/metainfo/jp.varnel.Veritan.metainfo.xml",
        "usr/share/bash-completion/completions/veritan-cli",
        "usr/share/zsh/vendor-completions/_veritan-cli",
        "usr/share/doc/veritan/copyright",
        "usr/share/doc/veritan/changelog.gz",
        "usr/share/veritan/translations/qtbase_ja.qm",
    }
    wanted |= {f"usr/share/man/man1/{p}.1.gz" for p in PROGRAMS}
    for icon in ("veritan", "veritan-photoview"):
        wanted.add(f"usr/share/icons/hicolor/scalable/apps/{icon}.svg")
        wanted |= {f"usr/share/icons/hicolor/{s}x{s}/apps/{icon}.png" for s in (16, 22, 24, 32, 48, 64, 128, 256)}
    # Every file of the program data folder that the build made and the programs read from it.
    data = build / "bin" / "Veritan"
    wanted |= {f"usr/share/veritan/{p.relative_to(data)}" for p in data.rglob("*") if p.is_file()}
    for path in sorted(wanted - files):
        check.fail(f"the package lacks {path} (or the build folder keeps it from an earlier build)")

    # Nothing else: no tests, benchmarks or build files, nothing outside /usr.
    allowed = ("usr/bin/", "usr/share/veritan/", "usr/share/applications/", "usr/share/metainfo/",
               "usr/share/icons/hicolor/", "usr/share/man/man1/", "usr/share/bash-completion/",
               "usr/share/zsh/vendor-completions/", "usr/share/doc/veritan/")
    for path in sorted(files):
        if not path.startswith(allowed) or (path.startswith("usr/bin/") and path not in wanted):
            check.fail(f"the package holds {path}, which it should not")
    for path, mode in entries.items():
        if path.startswith("usr/bin/") and path in files:
            check.expect(mode == "-rwxr-xr-x", f"{path} has mode {mode}")
        elif path.startswith("usr/share/") and path in files:
            check.expect(mode == "-rw-r--r--", f"{path} has mode {mode}: the data is read-only for everyone")


def check_lintian(check: Check, deb: pathlib.Path):
    if not shutil.which("lintian"):
        print("lintian not installed: the package was not checked by it")
        return
    # Errors fail; warnings are shown. A package built outside Debian's archive has no source package.
    result = run(["lintian", "--no-tag-display-limit", "--suppress-tags",
                  "no-copyright-file,unknown-section", deb])
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    for line in result.stdout.splitlines():
        print("lintian:", line)
    check.expect(not errors, "lintian errors:\n" + "\n".join(errors))


def check_apt(check: Check, deb: pathlib.Path):
    if not shutil.which("apt-get"):
        return
    if not any(pathlib.Path("/var/lib/apt/lists").glob("*_Packages*")):
        print("apt has no package lists (apt-get update never ran): the dependencies were not simulated")
        return
    # The dependencies can be met from this system's archive (a simulation: nothing is installed).
    result = run(["apt-get", "install", "--simulate", "-q", "-y", "--no-install-recommends", deb.resolve()],
                 env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if result.returncode != 0 and "lock" in result.stderr.lower():
        print("apt-get busy: the dependencies were not simulated")
        return
    check.expect(result.returncode == 0 and "Inst veritan" in result.stdout,
                 f"apt-get cannot install the package:\n{result.stdout[-2000:]}{result.stderr[-2000:]}")


DPKG_IN_ROOT = ["--log=/dev/null", "--force-depends", "--force-not-root", "--force-script-chrootless"]


def install_into_root(check: Check, deb: pathlib.Path, root: pathlib.Path) -> bool:
    """Installs the package with dpkg into a throw-away root of its own (its own package database; the
    libraries come from this system), as an administrator's dpkg would install it under /."""
    admin = root / "var" / "lib" / "dpkg"
    (admin / "info").mkdir(parents=True)
    (admin / "updates").mkdir()
    (admin / "status").write_text("")
    installed = run(["dpkg", f"--root={root}", *DPKG_IN_ROOT, "-i", deb])
    status = run(["dpkg", f"--root={root}", "-s", "veritan"]).stdout
    ok = installed.returncode == 0 and "Status: install ok installed" in status
    check.expect(ok, f"dpkg -i into a scratch root: exit {installed.returncode}\n{installed.stdout}{installed.stderr}")
    return ok


def remove_from_root(check: Check, root: pathlib.Path):
    """Removing the package leaves nothing of it behind."""
    removed = run(["dpkg", f"--root={root}", *DPKG_IN_ROOT, "-r", "veritan"])
    check.expect(removed.returncode == 0, f"dpkg -r: {removed.stdout}{removed.stderr}")
    left = [str(p.relative_to(root)) for p in (root / "usr").rglob("*")] if (root / "usr").exists() else []
    check.expect(not left, f"dpkg -r left files behind: {left[:10]}")


def check_man_finds_pages(check: Check, man_dir: pathlib.Path):
    """man finds each installed page by the program's name and shows it."""
    if not shutil.which("man"):
        return
    for program in PROGRAMS:
        found = run(["man", f"--manpath={man_dir}", "-w", program]).stdout.strip()
        check.expect(found == str(man_dir / "man1" / f"{program}.1.gz"), f"man -w {program}: {found!r}")
        shown = run(["man", f"--manpath={man_dir}", program], env=dict(os.environ, MANPAGER="cat", PAGER="cat"))
        check.expect(shown.returncode == 0 and program in shown.stdout, f"man {program}: {shown.stderr}")


def compare_runs(check: Check, label: str, installed_bin: pathlib.Path, build: pathlib.Path,
                 sample: pathlib.Path, scratch: pathlib.Path):
    commands = [["owners"], ["read", sample], ["tree", sample], ["standards", sample]]
    for args in commands:
        name = " ".join(str(a) for a in args[:1])
        reference = run([build / "bin" / "veritan-cli", *args], env=clean_env(scratch / "work-build"),
                        cwd=scratch)
        got = run([installed_bin / "veritan-cli", *args], env=clean_env(scratch / f"work-{label}"), cwd=scratch)
        check.expect(reference.returncode == 0, f"build folder: veritan-cli {name} failed: {reference.stderr}")
        check.expect(got.returncode == 0, f"{label}: veritan-cli {name} failed: {got.stderr}")
        check.expect(got.stdout == reference.stdout and got.stdout.strip() not in ("", "[]"),
                     f"{label}: veritan-cli {name} differs from the build folder's "
                     f"({len(got.stdout)} against {len(reference.stdout)} characters)")

    # The window program reads the sample from the installed data (driven, without a screen).
    env = clean_env(scratch / f"work-{label}")
    env["VERITAN_DRIVE_READ"] = str(sample)
    lines = drive_until_ready(installed_bin / "veritan", env, scratch)
    check.expect("ready" in lines, f"{label}: veritan did not read the sample:\n" + "\n".join(lines[-30:]))
    check.expect(not any(line.startswith("message:") for line in lines),
                 f"{label}: veritan said:\n" + "\n".join(lines[-30:]))


def drive_until_ready(program: pathlib.Path, env: dict, cwd: pathlib.Path, seconds: float = 120) -> list:
    """Starts the window program driven by the environment, collects its output lines up to "ready"
    (it then goes on as for a user), and ends it."""
    lines = []
    with subprocess.Popen([str(program)], env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True) as process:
        with selectors.DefaultSelector() as selector:
            selector.register(process.stdout, selectors.EVENT_READ)
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                if not selector.select(timeout=max(0.0, deadline - time.monotonic())):
                    break
                line = process.stdout.readline()
                if not line:
                    break
                lines.append(line.rstrip("\n"))
                if lines[-1] == "ready":
                    break
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
    return lines


def check_needs_installed_data(check: Check, label: str, prefix: pathlib.Path, scratch: pathlib.Path):
    data = prefix / "share" / "veritan"
    hidden = prefix / "share" / "veritan.hidden"
    data.rename(hidden)
    try:
        got = run([prefix / "bin" / "veritan-cli", "owners"], env=clean_env(scratch / f"work-{label}"), cwd=scratch)
        check.expect(got.returncode != 0 or got.stdout.strip() == "[]",
                     f"{label}: veritan-cli owners still found data without share/veritan: {got.stdout[:300]}")
    finally:
        hidden.rename(data)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=pathlib.Path)
    parser.add_argument("--source-dir", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    missing = [tool for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps") if not shutil.which(tool)]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (packages cmake, dpkg-dev)")
        return SKIP
    build = args.build_dir.resolve()
    sample = (args.source_dir / "samples" / "construction").resolve()
    check = Check()

    with tempfile.TemporaryDirectory(prefix="veritan-package-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        deb = build_package(check, build, scratch / "out")
        if deb:
            print(f"built {deb.name} ({deb.stat().st_size // 1024} KiB)", flush=True)
            check_control(check, deb, args.version)
            check_contents(check, deb, build)
            check_lintian(check, deb)
            check_apt(check, deb)

            root = scratch / "root"
            if install_into_root(check, deb, root):
                before = snapshot(root / "usr")
                compare_runs(check, "package", root / "usr" / "bin", build, sample, scratch)
                check.expect(snapshot(root / "usr") == before,
                             "running the programs wrote below the installed prefix")
                check_needs_installed_data(check, "package", root / "usr", scratch)
                check_man_finds_pages(check, root / "usr" / "share" / "man")
                remove_from_root(check, root)

        # The same rules with cmake --install to a prefix of the user's choice.
        prefix = scratch / "prefix"
        installed = run(["cmake", "--install", build, "--prefix", prefix])
        check.expect(installed.returncode == 0, f"cmake --install: {installed.stderr}")
        if installed.returncode == 0:
            before = snapshot(prefix)
            compare_runs(check, "cmake --install", prefix / "bin", build, sample, scratch)
            check.expect(snapshot(prefix) == before, "running the programs wrote below the install prefix")
            check_needs_installed_data(check, "cmake --install", prefix, scratch)

    if check.failures:
        print(f"{len(check.failures)} failure(s)")
        return 1
    print("the package and the installed layout are complete and run as the build folder does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
