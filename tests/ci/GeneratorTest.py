#!/usr/bin/env python3
"""The build-time generators: what they read, what a missing input says, what a
failed run leaves behind.

  GeneratorTest.py resource SRCDIR WORKDIR FONTROOT INPUT...
      gen_resource.py directory reads no file of SRCDIR that is not among
      INPUT (the build rule's inputs: a change to another would not rerun it);
      an output folder it cannot make is one line; on a disk that fills up
      (a small tmpfs in a namespace of its own) the run fails with one line
      naming the file it could not write, and leaves only whole files
  GeneratorTest.py dictionaries SRCDIR WORKDIR RIME FONT OPENCC CHECK...
      gen_dictionaries.py (CHECK... the command of kbd_dict_reach): each
      missing input ends the run with one line
      naming its package and nothing written; a write that fails part way
      is one line naming the dictionary, and leaves every dictionary as it
      was and no file of its own behind; a
      rename that fails leaves the rule's first output as it was; an output
      folder it cannot make is one line; a reading the layout cannot type
      fails the run in one line naming it, and writes nothing
Each case prints "ok" or "FAILED"; the last line counts them.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

results = {"passed": 0, "failed": 0}


def check(name, good, detail=""):
    results["passed" if good else "failed"] += 1
    print(("ok      " if good else "FAILED  ") + name + ("" if good else ": " + detail))


def one_line(r):
    """The run failed with one line on standard error, not a traceback."""
    lines = r.stderr.strip().splitlines()
    return r.returncode != 0 and len(lines) == 1 and "Traceback" not in r.stderr


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


# Runs a generator in a child interpreter that records every file it opens
# for reading (an audit hook), printed one a line after "#opened".
READS = r"""
import os, runpy, sys
opened = set()
def hook(event, args):
    if event == "open" and isinstance(args[0], str):
        mode = args[1] or "r"
        flags = args[2] or 0
        if "w" not in mode and "a" not in mode and "x" not in mode and not (flags & (os.O_WRONLY | os.O_RDWR)):
            opened.add(os.path.realpath(args[0]))
sys.addaudithook(hook)
sys.argv = sys.argv[1:]
code = 0
try:
    runpy.run_path(sys.argv[0], run_name="__main__")
except SystemExit as e:
    code = e.code
print("#opened")
for p in sorted(opened):
    print(p)
sys.exit(code)
"""


def resource(src, work, font_root, inputs):
    out = fresh(os.path.join(work, "Resource"))
    generator = os.path.join(src, "tools", "resource", "gen_resource.py")
    r = subprocess.run([sys.executable, "-c", READS, generator, "directory", src, out, font_root],
                       capture_output=True, text=True)
    check("resource: the generator runs", r.returncode == 0, r.stderr[-2000:])
    opened = r.stdout.split("#opened\n", 1)[-1].split()
    top = os.path.realpath(src) + "/"
    declared = {os.path.realpath(p) for p in inputs}
    read = {p for p in opened if p.startswith(top) and not p.startswith(os.path.realpath(work) + "/")}
    check("resource: it reads some of the source tree", bool(read), "no file of %s read" % src)
    undeclared = sorted(read - declared)
    check("resource: every file it reads is an input of its rule", not undeclared,
          "read but not an input: " + ", ".join(undeclared))

    # An output folder that cannot be made (a file is in the way).
    blocked = os.path.join(work, "blocked")
    with open(blocked, "w") as f:
        f.write("a file\n")
    for args in (["directory", src, os.path.join(blocked, "Resource"), font_root],
                 ["tables", src, os.path.join(blocked, "generated", "resource_tables.cpp")]):
        r = subprocess.run([sys.executable, generator] + args, capture_output=True, text=True)
        check("resource: %s into a folder that cannot be made is told in one line" % args[0], one_line(r),
              repr(r.stderr[-1500:]))

    full_disk(generator, src, out, font_root, os.path.join(work, "small-disk"))


# Runs a command with a tmpfs of SIZE over DISK (in a mount namespace of its
# own, gone when it ends), then lists each file left there with its SHA-256
# after "#left".
ON_SMALL_DISK = r'''
size="$1" disk="$2"
shift 2
mount -t tmpfs -o size="$size" tmpfs "$disk" || exit 125
rc=0
"$@" || rc=$?
echo "#left"
(cd "$disk" && find . -type f -exec sha256sum {} +)
exit $rc
'''


def full_disk(generator, src, whole, font_root, disk):
    """The resource directory written onto a disk too small for it (a third
    of its size): the disk really fills part way through a file."""
    fresh(disk)
    size = sum(os.lstat(os.path.join(d, f)).st_size for d, _, files in os.walk(whole) for f in files
               if not os.path.islink(os.path.join(d, f)))
    r = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", ON_SMALL_DISK, "-",
                        str(size // 3), disk, sys.executable, generator, "directory", src, disk, font_root],
                       capture_output=True, text=True)
    if r.returncode == 125 or "#left" not in r.stdout:
        check("resource: a full disk: the small disk is made", False, r.stderr[-1500:])
        return
    check("resource: a full disk fails the run", r.returncode != 0, "exit 0")
    check("resource: a full disk is told in one line", one_line(r), repr(r.stderr[-1500:]))
    message = r.stderr.strip()
    check("resource: the line says the disk is full", "No space left on device" in message, repr(message))
    named = [p for p in message.split("'") if p.startswith(disk + "/")]
    check("resource: the line names the file it could not write", len(named) == 1 and
          os.path.isfile(os.path.join(whole, os.path.relpath(named[0], disk))), repr(message))
    left = {}
    for line in r.stdout.split("#left\n", 1)[1].splitlines():
        digest, name = line.split(None, 1)
        left[os.path.normpath(name)] = digest
    tmp = sorted(n for n in left if n.endswith(".tmp"))
    check("resource: a full disk leaves no temporary file", not tmp, ", ".join(tmp))
    check("resource: a full disk leaves some files written", bool(left) and len(left) > len(tmp),
          "nothing written: the disk is too small for the check")
    broken = []
    for name, digest in sorted(left.items()):
        if name in tmp:
            continue
        with open(os.path.join(whole, name), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != digest:
                broken.append(name)
    check("resource: a full disk leaves every file it wrote whole", not broken, ", ".join(broken))


MAPS = ("UTF8-pinyin.map", "UTF8-pinyinSCH.map", "UTF8-pinyinwithtone.map")


def sentinels(out):
    for name in MAPS:
        with open(os.path.join(out, name), "w") as f:
            f.write("kept " + name + "\n")


def unchanged(out):
    """What differs in out from the sentinel files: changed or extra files."""
    wrong = []
    for name in MAPS:
        with open(os.path.join(out, name)) as f:
            if f.read() != "kept " + name + "\n":
                wrong.append(name + " changed")
    wrong += [n + " left behind" for n in sorted(set(os.listdir(out)) - set(MAPS))]
    return wrong


# A failing disk: writes into OUT fail once 1000 bytes of a file are written
# there, on the second file opened.
FAILING_WRITES = r"""
import builtins, errno, os, runpy, sys
out = os.path.realpath(sys.argv[1])
real_open = builtins.open
count = [0]
class Failing:
    def __init__(self, f):
        self.f, self.n = f, 0
    def write(self, s):
        if self.n + len(s) > 1000:
            self.f.write(s[:1000 - self.n])
            self.f.flush()
            raise OSError(errno.ENOSPC, "No space left on device")
        self.n += len(s)
        return self.f.write(s)
    def __enter__(self):
        return self
    def __exit__(self, *a):
        self.f.close()
    def __getattr__(self, name):
        return getattr(self.f, name)
def failing_open(path, mode="r", *a, **k):
    f = real_open(path, mode, *a, **k)
    if "w" in mode and os.path.dirname(os.path.realpath(path)) == out:
        count[0] += 1
        if count[0] == 2:
            return Failing(f)
    return f
builtins.open = failing_open
sys.argv = sys.argv[2:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


# Renames into OUT fail from the second on (a run stopped between them).
FAILING_RENAMES = r"""
import errno, os, runpy, sys
real_replace = os.replace
count = [0]
def failing_replace(a, b, *args, **kw):
    count[0] += 1
    if count[0] == 2:
        raise OSError(errno.EIO, "Input/output error", b)
    return real_replace(a, b, *args, **kw)
os.replace = failing_replace
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


def dictionaries(src, work, rime, font, opencc, reach):
    generator = os.path.join(src, "tools", "keyboard", "gen_dictionaries.py")
    # Inputs by where they come from: (the missing file, folder, package named).
    cases = [("luna_pinyin.dict.yaml", "rime", "rime-data-luna-pinyin"),
             ("pinyin_simp.dict.yaml", "rime", "rime-data-pinyin-simp"),
             ("terra_pinyin.dict.yaml", "rime", "rime-data-terra-pinyin"),
             ("essay.txt", "rime", "rime-essay"),
             ("STCharacters.ocd2", "opencc", "libopencc-data"),
             ("TSCharacters.ocd2", "opencc", "libopencc-data"),
             ("LCUIL.ttf", "font", "fonts-wqy-microhei")]
    for missing, where, package in cases:
        # Stand-in folders holding links to every real input but the missing one.
        dirs = {}
        for kind, real in (("rime", rime), ("opencc", opencc)):
            d = fresh(os.path.join(work, "in-" + kind))
            for f in os.listdir(real):
                if f != missing:
                    os.symlink(os.path.join(real, f), os.path.join(d, f))
            dirs[kind] = d
        font_path = os.path.join(work, "absent", "LCUIL.ttf") if where == "font" else font
        out = fresh(os.path.join(work, "out"))
        sentinels(out)
        r = subprocess.run([sys.executable, generator, dirs["rime"], font_path, dirs["opencc"], out] + reach,
                           capture_output=True, text=True)
        lines = r.stderr.strip().splitlines()
        name = "dictionaries: without %s" % missing
        check(name + ": fails", r.returncode != 0, "exit 0")
        check(name + ": one line naming " + package,
              len(lines) == 1 and package in lines[0] and missing in lines[0], repr(r.stderr[-1500:]))
        wrong = unchanged(out)
        check(name + ": writes nothing", not wrong, ", ".join(wrong))

    out = fresh(os.path.join(work, "out"))
    sentinels(out)
    r = subprocess.run([sys.executable, "-c", FAILING_WRITES, out, generator, rime, font, opencc, out] + reach,
                       capture_output=True, text=True)
    check("dictionaries: a failing write fails the run", r.returncode != 0, "exit 0")
    wrong = unchanged(out)
    check("dictionaries: a failing write leaves the dictionaries as they were", not wrong, ", ".join(wrong))
    check("dictionaries: a failing write is told in one line", one_line(r), repr(r.stderr[-1500:]))
    check("dictionaries: the line names the dictionary it could not write",
          os.path.join(out, MAPS[1]) in r.stderr, repr(r.stderr[-1500:]))

    # make judges the rule by its first output: a run stopped between the
    # renames must leave that one as it was, so that the next build reruns.
    out = fresh(os.path.join(work, "out"))
    sentinels(out)
    r = subprocess.run([sys.executable, "-c", FAILING_RENAMES, generator, rime, font, opencc, out] + reach,
                       capture_output=True, text=True)
    check("dictionaries: a failing rename fails the run", r.returncode != 0, "exit 0")
    with open(os.path.join(out, MAPS[0])) as f:
        first = f.read()
    check("dictionaries: a failing rename leaves %s, the rule's first output, as it was" % MAPS[0],
          first == "kept " + MAPS[0] + "\n", "it was replaced")

    # An output folder that cannot be made (a file is in the way).
    blocked = os.path.join(work, "blocked")
    with open(blocked, "w") as f:
        f.write("a file\n")
    r = subprocess.run([sys.executable, generator, rime, font, opencc, os.path.join(blocked, "out")] + reach,
                       capture_output=True, text=True)
    check("dictionaries: an output folder that cannot be made is told in one line", one_line(r),
          repr(r.stderr[-1500:]))

    # A toned reading the Zhuyin layout cannot spell (ㄌㄛˊ: it takes no ㄛ
    # after ㄌ), beside the real data: the run fails and names it.
    fixture = fresh(os.path.join(work, "in-rime"))
    for f in os.listdir(rime):
        if f != "terra_pinyin.dict.yaml":
            os.symlink(os.path.join(rime, f), os.path.join(fixture, f))
    with open(os.path.join(rime, "terra_pinyin.dict.yaml"), encoding="utf-8") as f:
        terra = f.read()
    with open(os.path.join(fixture, "terra_pinyin.dict.yaml"), "w", encoding="utf-8") as f:
        f.write(terra.rstrip("\n") + "\n\u54af\tlo2\n")
    out = fresh(os.path.join(work, "out"))
    sentinels(out)
    r = subprocess.run([sys.executable, generator, fixture, font, opencc, out] + reach, capture_output=True,
                       text=True)
    check("dictionaries: a reading the layout cannot type fails the run", r.returncode != 0, "exit 0")
    check("dictionaries: the unreachable reading is named in one line",
          one_line(r) and "UTF8-pinyinwithtone.map: lo2" in r.stderr, repr(r.stderr[-1500:]))
    wrong = unchanged(out)
    check("dictionaries: an unreachable reading writes nothing", not wrong, ", ".join(wrong))

    # The check itself: "FILE: KEY" for each entry it cannot type (exit 1),
    # exit 2 for a file it cannot read or a wrong use, which the generator
    # takes for a failure, not for a pass.
    bad = os.path.join(work, "bad.map")
    with open(bad, "w", encoding="utf-8") as f:
        f.write("".join("%sa\t\u554a\n" % c for c in "abcdefghjklmnopqrstwxyz") + "zm\t\u554a\n")
    r = subprocess.run(reach + ["pinyin", bad], capture_output=True, text=True)
    check("kbd_dict_reach: an entry it cannot type is named, exit 1",
          r.returncode == 1 and bad + ": zm" in r.stdout.splitlines(), "exit %d: %r" % (r.returncode, r.stdout))
    absent = os.path.join(work, "absent.map")
    for name, args, said in (("an unreadable file", ["zhuyin", absent], "kbd_dict_reach: cannot read " + absent),
                             ("a wrong use", ["tones", bad], "usage: kbd_dict_reach pinyin|zhuyin FILE...")):
        r = subprocess.run(reach + args, capture_output=True, text=True)
        check("kbd_dict_reach: %s exits 2 and says so" % name, r.returncode == 2 and said in r.stderr.splitlines(),
              "exit %d: %r" % (r.returncode, r.stderr[-500:]))
    out = fresh(os.path.join(work, "out"))
    sentinels(out)
    r = subprocess.run([sys.executable, generator, rime, font, opencc, out, "false"], capture_output=True, text=True)
    check("dictionaries: a check that fails without naming entries fails the run in one line",
          one_line(r) and "kbd_dict_reach failed" in r.stderr, repr(r.stderr[-1500:]))
    wrong = unchanged(out)
    check("dictionaries: a failing check writes nothing", not wrong, ", ".join(wrong))

    out = fresh(os.path.join(work, "out"))
    sentinels(out)
    r = subprocess.run([sys.executable, generator, rime, font, opencc, out] + reach, capture_output=True, text=True)
    check("dictionaries: a whole run replaces all three", r.returncode == 0 and
          all(os.path.getsize(os.path.join(out, m)) > 10000 for m in MAPS) and
          sorted(os.listdir(out)) == sorted(MAPS), r.stderr[-1500:] + " " + str(os.listdir(out)))


def main():
    group, src, work = sys.argv[1:4]
    # A folder of this run's own, beside the others of WORKDIR (two runs of a
    # tree's suites at once share no file), removed once every check passed.
    os.makedirs(os.path.dirname(os.path.abspath(work)), exist_ok=True)
    work = tempfile.mkdtemp(prefix=os.path.basename(work) + ".",
                            dir=os.path.dirname(os.path.abspath(work)))
    if group == "resource":
        resource(src, work, sys.argv[4], sys.argv[5:])
    elif group == "dictionaries":
        dictionaries(src, work, *sys.argv[4:7], sys.argv[7:])
    else:
        sys.exit("unknown group " + group)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    if results["failed"] == 0 and results["passed"] > 0:
        shutil.rmtree(work, ignore_errors=True)
        sys.exit(0)
    print("the checks' files: " + work)
    sys.exit(1)


if __name__ == "__main__":
    main()
