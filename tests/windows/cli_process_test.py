#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""pellor-cli.exe as a process under Wine, checked from the Linux side.

  cli_process_test.py roundtrip --program-dir DIR --work DIR
  cli_process_test.py rights    --program-dir DIR --work DIR
  cli_process_test.py kill      --program-dir DIR --work DIR

The program folder (pellor-cli.exe and its DLLs) is copied into WORK/program,
so that its "mods" folder is the test's own; the game folder is WORK/game,
named in the prefix's registry as the game names itself there. roundtrip
installs and uninstalls a mod that overlaps the game's files, names that are
no ASCII among them; rights makes the game folder one Wine may not write
into and expects the one message and no change; kill ends installs of a large mod at moments a seed
chooses, by killing the Linux process of the program, and then uninstalls.
Each time the game must come back byte for byte, with its modification
times, and the mod folder as it was. (A saved copy has normal attributes by
design, on both hosts: a read-only game file comes back writable.)

WINEPREFIX names the prefix, made once per build folder; wine and its reg
come from PATH.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys

GAME_KEY = r"HKLM\Software\Activision\Star Trek Armada II\v1.0"
# Whole seconds, so that Windows' 100 ns times hold them exactly.
OLD_TIME = 1_000_000_000
FOLDERS = ["", "odf/ships/", "odf/weapons/", "bitmaps/main/", "sounds/effects/"]
# Wine reads the Linux arguments in the locale's code set.
WINE_ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8")
UMLAUT = "\u00dcberfall.odf"
SHIP = "\u8239.odf"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def windows_path(path):
    # Wine's Z: is the Linux root.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write(path, data, mtime=OLD_TIME, read_only=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (mtime, mtime))
    if read_only:
        os.chmod(path, 0o444)


def snapshot(root):
    """Every file below root: its bytes and its modification time."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            with open(path, "rb") as f:
                data = f.read()
            files[os.path.relpath(path, root)] = (data, st.st_mtime_ns)
    return files


def differences(before, after):
    lines = []
    for rel in sorted(set(before) | set(after)):
        if rel not in after:
            lines.append("missing " + rel)
        elif rel not in before:
            lines.append("left behind " + rel)
        elif before[rel] != after[rel]:
            what = ["bytes", "time"]
            lines.append("changed %s of %s" % (
                "/".join(w for w, a, b in zip(what, before[rel], after[rel]) if a != b), rel))
    return lines


def expect_same(label, before, after):
    diff = differences(before, after)
    if diff:
        fail("%s: %d differences, first %s" % (label, len(diff), "; ".join(diff[:5])))


class Setup:
    def __init__(self, program_dir, work):
        shutil.rmtree(work, ignore_errors=True)
        self.program = os.path.join(work, "program")
        os.makedirs(self.program)
        for name in os.listdir(program_dir):
            if name.lower().endswith((".exe", ".dll")):
                shutil.copy2(os.path.join(program_dir, name), self.program)
        self.exe = os.path.join(self.program, "pellor-cli.exe")
        self.mods = os.path.join(self.program, "mods")
        self.game = os.path.join(work, "game")
        os.makedirs(self.mods)
        os.makedirs(self.game)
        # The 32-bit view, as the 32-bit game writes it and Pellor reads it.
        subprocess.run(["wine", "reg", "add", GAME_KEY, "/v", "INSTALLPATH", "/t", "REG_SZ",
                        "/d", windows_path(self.game), "/reg:32", "/f"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def command(self, *args):
        return ["wine", self.exe] + list(args)

    def run(self, *args):
        r = subprocess.run(self.command(*args), capture_output=True, text=True,
                           encoding="utf-8", errors="replace", env=WINE_ENVIRONMENT)
        return r.returncode, r.stdout, r.stderr

    def fresh(self):
        """Empties the game and the mods folder for the next fixture."""
        for folder in (self.game, self.mods):
            shutil.rmtree(folder)
            os.makedirs(folder)


# A mod whose name is no ASCII: it reaches the program through the wide
# command line, and comes back in UTF-8 on its output.
ROUNDTRIP_MOD = "Refit \u00fcber \u8239"


def roundtrip(setup):
    game, mod = setup.game, os.path.join(setup.mods, ROUNDTRIP_MOD)
    for i, folder in enumerate(FOLDERS):
        write(os.path.join(game, folder + "replaced.dat"), b"game %d " % i * 40, OLD_TIME + i)
        write(os.path.join(game, folder + "untouched.dat"), b"own %d" % i, OLD_TIME + i)
        write(os.path.join(mod, folder + "replaced.dat"), b"mod %d" % i)
        write(os.path.join(mod, folder + "added.dat"), b"added %d" % i)
    write(os.path.join(game, "odf/ships/" + UMLAUT), "Spiel \u00fc".encode(), OLD_TIME + 7)
    write(os.path.join(game, "odf/weapons/locked.odf"), b"read-only", OLD_TIME + 8,
          read_only=True)
    write(os.path.join(mod, "odf/ships/" + UMLAUT), "Mod \u00fc".encode())
    write(os.path.join(mod, "odf/ships/" + SHIP), "\u8239".encode())
    write(os.path.join(mod, "odf/weapons/locked.odf"), b"the mod's")
    write(os.path.join(mod, "ModInfo.txt"), b"Refit\r\n")
    game_before, mod_before = snapshot(game), snapshot(mod)

    code, out, err = setup.run("install", ROUNDTRIP_MOD, "--quiet")
    if code != 0:
        fail("install: exit %d: %s" % (code, err))
    for rel, (data, _) in snapshot(mod).items():
        if not rel.startswith("Backup") and rel != "ModInfo.txt":
            with open(os.path.join(game, rel), "rb") as f:
                if f.read() != data:
                    fail("install: %s is not the mod's" % rel)
    code, out, err = setup.run("list")
    if code != 0 or ROUNDTRIP_MOD not in out:
        fail("list after install: exit %d: %s%s" % (code, out, err))

    code, out, err = setup.run("uninstall", ROUNDTRIP_MOD, "--quiet")
    if code != 0:
        fail("uninstall: exit %d: %s" % (code, err))
    expect_same("the game after uninstall", game_before, snapshot(game))
    expect_same("the mod after uninstall", mod_before, snapshot(mod))

    # No prefix on Windows: said so, not tried.
    code, _, err = setup.run("--prefix", "C:\\x", "list")
    if code != 2 or "no Wine prefixes on Windows" not in err:
        fail("--prefix: exit %d: %s" % (code, err))
    code, _, err = setup.run("prefixes")
    if code != 1 or "no Wine prefixes on Windows" not in err:
        fail("prefixes: exit %d: %s" % (code, err))


ADVICE = ('. Run Pellor as administrator (right-click it, "Run as administrator"), or install '
          'the game outside "Program Files".')
SKIPPED = 77


def rights(setup):
    """A game folder Wine may not write into: the immutable attribute refuses
    even root there, and Wine gives the program "access denied" as Windows
    does below "Program Files" without administrator rights."""
    game, mod = setup.game, os.path.join(setup.mods, "Refit")
    write(os.path.join(game, "odf/ships/" + UMLAUT), b"game's")
    write(os.path.join(mod, "odf/ships/" + UMLAUT), b"mod's")
    write(os.path.join(mod, "odf/ships/" + SHIP), b"new")
    refused = "Pellor may not write into the game's folder " + windows_path(game) + ADVICE

    def refused_while_immutable(verb):
        if subprocess.run(["chattr", "+i", game], stderr=subprocess.DEVNULL).returncode != 0:
            print("skipped: chattr +i is refused here (it needs root and ext4 or the like)")
            sys.exit(SKIPPED)
        try:
            before = snapshot(game), snapshot(mod)
            code, _, err = setup.run(verb, "Refit", "--quiet")
            after = snapshot(game), snapshot(mod)
        finally:
            subprocess.run(["chattr", "-i", game], check=True)
        if code != 1 or refused not in err:
            fail("%s into a game Wine may not write: exit %d: %s" % (verb, code, err))
        expect_same(verb + ": the game", before[0], after[0])
        expect_same(verb + ": the mod", before[1], after[1])

    refused_while_immutable("install")
    if os.path.exists(os.path.join(mod, "Backup")):
        fail("the refused install made a Backup")
    code, _, err = setup.run("install", "Refit", "--quiet")
    if code != 0:
        fail("install: exit %d: %s" % (code, err))
    refused_while_immutable("uninstall")
    code, _, err = setup.run("uninstall", "Refit", "--quiet")
    if code != 0:
        fail("uninstall: exit %d: %s" % (code, err))


GAME_FILES = 800
MOD_FILES = 2000


def big_fixture(setup):
    """A game of GAME_FILES files, a mod of MOD_FILES: the game's all replaced,
    the rest added, over four known folders."""
    mod = os.path.join(setup.mods, "Big")
    for k in range(MOD_FILES):
        rel = FOLDERS[1 + k % 4] + "file%04d.dat" % k
        if k < GAME_FILES:
            write(os.path.join(setup.game, rel), b"game %d " % k * (1 + k % 50),
                  OLD_TIME + k, read_only=(k % 97 == 0))
        write(os.path.join(mod, rel), b"mod %d " % k * (1 + k % 30))
    write(os.path.join(mod, "ModInfo.txt"), b"Big\r\n")
    return mod


def count_files(root):
    return sum(len(names) for _, _, names in os.walk(root))


def kill(setup, rounds=5):
    killed = 0
    for seed in range(1, rounds + 1):
        setup.fresh()
        mod = big_fixture(setup)
        game_before, mod_before = snapshot(setup.game), snapshot(mod)
        rng = random.Random(seed)
        # Ended while the game's files are saved, or while the mod's are copied.
        if rng.random() < 0.5:
            stage, target = "saving", rng.randint(1, GAME_FILES)
            progress = lambda: count_files(os.path.join(mod, "Backup"))
        else:
            stage, target = "copying", rng.randint(1, MOD_FILES - GAME_FILES)
            progress = lambda: count_files(setup.game) - GAME_FILES
        process = subprocess.Popen(setup.command("install", "Big", "--quiet"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=WINE_ENVIRONMENT)
        # The folders are watched, never waited on with a timer.
        while process.poll() is None:
            if progress() >= target:
                os.kill(process.pid, signal.SIGKILL)
                break
        code = process.wait()
        print("round %d: %s at %d, %s" % (seed, stage, target,
                                          "killed" if code == -signal.SIGKILL else "finished"))
        if code == -signal.SIGKILL:
            killed += 1
        elif code != 0:
            fail("round %d: install ended with exit %d before the kill" % (seed, code))
        label = "round %d, killed while %s at %d" % (seed, stage, target)
        code, _, err = setup.run("uninstall", "Big", "--quiet")
        # A mod the kill left without Backup is refused as not installed.
        if code != 0 and not err.startswith("pellor-cli: Big is not installed"):
            fail("%s: uninstall: exit %d: %s" % (label, code, err))
        expect_same(label + ": the game", game_before, snapshot(setup.game))
        expect_same(label + ": the mod", mod_before, snapshot(mod))
    if killed < rounds // 2 + 1:
        fail("only %d of %d installs were ended before they finished" % (killed, rounds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=["roundtrip", "rights", "kill"])
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not os.environ.get("WINEPREFIX"):
        fail("WINEPREFIX names no prefix")
    setup = Setup(args.program_dir, args.work)
    {"roundtrip": roundtrip, "rights": rights, "kill": kill}[args.test](setup)
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
