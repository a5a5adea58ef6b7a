#!/usr/bin/env python3
# Writes the keyboard's dictionaries ("UTF8-pinyin.map", "UTF8-pinyinSCH.map",
# "UTF8-pinyinwithtone.map") from Debian's Rime data packages.
#
# usage: gen_dictionaries.py RIME_DATA_DIR FONT OPENCC_DATA_DIR OUT_DIR CHECK...
#
# CHECK... is the command of kbd_dict_reach (the build's program, behind an
# emulator in a cross build): every dictionary is checked with it before it
# replaces the old one, and an entry the layout reading it cannot bring up
# fails the run.
#
# The layouts read the files with fixed line buffers and fixed tables, so the
# generator keeps every line and count inside them: pinyin lines below 350
# bytes, toned lines below 1024, keys of at most 7 letters (pinyin) or 9 bytes
# (toned), at most 2000 toned entries, only 3-byte UTF-8 characters, the 23
# initial blocks all present and in alphabetical order.
#
# A candidate is a Han ideograph the keyboard's font (FONT, the assembled
# "font/LCUIL.ttf") draws, of the dictionary's own script form: OpenCC's
# character tables tell which characters only simplified (or only
# traditional) text uses. Candidates come most used first: a character's
# frequency (the essay's) is split among its readings by Rime's percentages;
# what they leave goes to the readings without one in proportion to how the
# dictionary's own phrases, weighted by the essay, read the character, evenly
# where no phrase does. Each reading the layouts cannot spell with a tone key
# (the light tone) is filed under the key without a digit; the few other
# readings the layouts cannot spell are placed by UNTYPABLE.
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("gen_dictionaries: fontTools is missing (install python3-fonttools; scripts/deps installs it)")

INITIALS = "abcdefghjklmnopqrstwxyz"
PINYIN_LINE_MAX = 349  # bytes of a line, newline included (350-byte buffer)
TONED_LINE_MAX = 1023  # (1024-byte buffer)
PINYIN_KEY_MAX = 7
TONED_KEY_MAX = 9
TONED_ENTRIES_MAX = 2000
# The toned layout spells the dipping tone "4" and the falling tone "3"; the
# first tone has no digit, and the light tone, which no key enters, goes with it.
TONE_DIGIT = {"1": "", "2": "2", "3": "4", "4": "3", "5": ""}

# Readings of each dictionary that its layout cannot spell (kbd_dict_reach
# finds them), and where each goes: the spelling the layout enters for the
# same sound, or None, left out, where the characters are kept under their
# other readings.
UNTYPABLE = {
    # The layouts look up no second letter m: 噷 goes where it is also read.
    "UTF8-pinyinSCH.map": {"hm": "hen"},
    "UTF8-pinyinwithtone.map": {
        "eh": "e:",  # ê (欸) is the symbol the layout spells e:
        "r": "er",  # the erhua 兒 in the light tone: the symbol er
        "lo": None,  # the layout takes no o after l; 咯 is also ge and luo3
        # The layout takes ㄚ after 一 only behind ㄐ, ㄑ, ㄒ or ㄌ, and after ㄨ
        # only behind ㄓ, ㄔ, ㄕ, ㄍ, ㄎ or ㄏ: these symbols typed one by one
        # come in as the input without the 一 (or ㄨ) before the ㄚ.
        "pia": "pa",  # ㄆ一ㄚ comes in as ㄆㄚ, where 啪 is also read
        "dia4": "da4",  # ㄉ一ㄚˇ comes in as ㄉㄚˇ; 嗲 has no other reading
        "rua2": None,  # ㄖㄨㄚˊ comes to no key; 挼 is also ruo2, sui and luo3
    },
}

# Why a candidate is left out, in the order the reasons are tried.
NOT_HAN = "not Han"
FOUR_BYTES = "outside the 3-byte format"
OTHER_FORM = "other script form"
NO_GLYPH = "no glyph"
REASONS = (NOT_HAN, FOUR_BYTES, OTHER_FORM, NO_GLYPH)


def read_rime_dict(path):
    """(text, reading, weight text) of every entry line, phrases included."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    body = text.split("\n...\n", 1)[1] if "\n...\n" in text else text
    rows = []
    for line in body.splitlines():
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) < 2 or not parts[0]:
            continue
        rows.append((parts[0], parts[1].strip(), parts[2].strip() if len(parts) > 2 else ""))
    return rows


def read_essay(path):
    freq = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 2 and parts[1].isdigit():
                freq[parts[0]] = int(parts[1])
    return freq


def percentage(weight):
    """Rime's share of a reading ("97%" -> 0.97), or None where it gives none."""
    m = re.fullmatch(r"([0-9.]+)%", weight)
    return float(m.group(1)) / 100.0 if m else None


def phrase_readings(rows, essay):
    """{(character, syllable): how much the phrases read it so}. A phrase
    listed with several readings shares its essay frequency among them."""
    lines = collections.Counter(text for text, reading, _ in rows if len(text) > 1)
    use = collections.Counter()
    for text, reading, _ in rows:
        syllables = reading.split()
        if len(text) < 2 or len(syllables) != len(text):
            continue
        weight = essay.get(text, 0) / lines[text]
        if weight:
            for ch, syllable in zip(text, syllables):
                use[(ch, syllable)] += weight
    return use


def split_by_reading(rows, essay):
    """[(character, reading, score)]: each single character's essay frequency
    split among its readings (see the head of this file)."""
    readings = collections.defaultdict(dict)  # character -> {reading: percentage or None}
    for text, reading, weight in rows:
        if len(text) == 1 and reading not in readings[text]:
            readings[text][reading] = percentage(weight)
    phrases = phrase_readings(rows, essay)
    out = []
    for ch, shares in readings.items():
        left = max(0.0, 1.0 - sum(p for p in shares.values() if p is not None))
        open_readings = [r for r, p in shares.items() if p is None]
        heard = sum(phrases[(ch, r)] for r in open_readings)
        for r, p in shares.items():
            if p is None:
                p = left * phrases[(ch, r)] / heard if heard else left / len(open_readings)
            # The small constant keeps characters the essay lacks in code point order.
            out.append((ch, r, essay.get(ch, 0) * p + 1e-6))
    return out


def is_han(ch):
    name = unicodedata.name(ch, "")
    return name.startswith(("CJK UNIFIED IDEOGRAPH", "CJK COMPATIBILITY IDEOGRAPH")) or ch == "\u3007"


def drawable_characters(font_path):
    """Characters the font maps to a glyph with an outline."""
    font = TTFont(font_path, fontNumber=0, lazy=True)
    glyf = font["glyf"]
    out = set()
    for cp, name in font.getBestCmap().items():
        glyph = glyf.glyphs.get(name)
        if glyph is None:
            continue
        if len(glyph.data) if hasattr(glyph, "data") else glyph.numberOfContours:
            out.add(chr(cp))
    return out


def one_form_only(opencc_dir, table):
    """Characters an OpenCC character table (STCharacters: simplified to
    traditional; TSCharacters the other way) always changes: those only the
    source form uses."""
    tool = shutil.which("opencc_dict")
    if not tool:
        sys.exit("gen_dictionaries: opencc_dict is missing (scripts/deps installs opencc)")
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, table + ".txt")
        subprocess.run([tool, "-i", os.path.join(opencc_dir, table + ".ocd2"), "-o", text,
                        "-f", "ocd2", "-t", "text"], check=True)
        out = set()
        with open(text, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 2 and len(parts[0]) == 1 and parts[0] not in parts[1].split():
                    out.add(parts[0])
    return out


class Filter:
    """Keeps a dictionary's candidates to those the layouts can show, and
    counts what it leaves out and why."""

    def __init__(self, drawable, other_form):
        self.drawable, self.other_form = drawable, other_form
        self.dropped = {r: set() for r in REASONS}

    def reason(self, ch):
        if not is_han(ch):
            return NOT_HAN
        if len(ch.encode("utf-8")) != 3:
            return FOUR_BYTES
        if ch in self.other_form:
            return OTHER_FORM
        if ch not in self.drawable:
            return NO_GLYPH
        return None

    def keep(self, ch, key):
        why = self.reason(ch)
        if why:
            self.dropped[why].add((key, ch))
        return why is None


def toned_key(reading):
    """terra_pinyin's "xue2" in the layout's spelling ("xue:2"), or None."""
    m = re.fullmatch(r"([a-z]+)([1-5])", reading)
    if not m:
        return None
    letters = m.group(1)
    # The symbol of the final ê spells "e:" (ie, üe, and ye: i with ê).
    if len(letters) >= 2 and letters.endswith("e") and letters[-2] in "iuvy":
        letters += ":"
    return letters + TONE_DIGIT[m.group(2)]


def build(rows_scored, key_max, line_max, keep, untypable):
    """{key: [characters by falling score]} with each line cut to line_max;
    a character listed once under a key (its readings' scores added). A key
    of untypable is replaced by its spelling there, or left out."""
    table = collections.defaultdict(dict)
    for ch, key, score in rows_scored:
        key = untypable.get(key, key)
        if key is None or len(key.encode()) > key_max or key[0] not in INITIALS or not keep(ch, key):
            continue
        table[key][ch] = table[key].get(ch, 0.0) + score
    out = {}
    for key, chars in table.items():
        ordered = sorted(chars, key=lambda c: (-chars[c], c))
        room = (line_max - len(key.encode()) - 2) // 3  # TAB and newline
        out[key] = ordered[:room]
    return out


def map_text(table):
    """Blocks by initial, alphabetical; within a block the keys sorted."""
    keys = sorted(table, key=lambda k: (INITIALS.index(k[0]), k))
    missing = set(INITIALS) - {k[0] for k in keys}
    if missing:
        sys.exit("gen_dictionaries: no entry begins with " + "".join(sorted(missing)))
    return "".join(key + "\t" + "".join(table[key]) + "\n" for key in keys)


class Unreachable(Exception):
    pass


def check_reach(command, paths):
    """Runs kbd_dict_reach on the dictionaries written: raises Unreachable
    naming the entries no key sequence of their layout brings up."""
    found = []
    for mode, path in paths:
        r = subprocess.run(command + [mode, path], capture_output=True, text=True, errors="replace")
        # The layouts' loaders talk on standard output too: only its own lines count.
        keys = [line[len(path) + 2:] for line in r.stdout.splitlines() if line.startswith(path + ": ")]
        if r.returncode not in (0, 1) or (r.returncode == 1) != bool(keys):
            raise OSError("kbd_dict_reach failed on %s (exit %d): %s" % (path, r.returncode, r.stderr.strip()))
        if keys:
            found.append("%s: %s" % (os.path.basename(path)[:-len(".tmp")], " ".join(keys)))
    if found:
        raise Unreachable("entries the layout cannot type (place them in UNTYPABLE): " + "; ".join(found))


def write_maps(out, texts, check):
    """Each dictionary written whole beside its place (NAME.tmp), then, once
    all are made and check (given the paths written) passes, renamed over
    it: a failure leaves every file as it was. The
    first is renamed last: the build's rule lists it first, and make judges
    the rule by that file alone, so a run stopped between the renames leaves
    it older than the inputs and the next build runs the rule again."""
    written = []
    try:
        for name, text in texts:
            tmp = os.path.join(out, name + ".tmp")
            written.append(tmp)
            try:
                with open(tmp, "w", encoding="utf-8", newline="\n") as f:
                    f.write(text)
            except OSError as e:
                # A write's error (a full disk) names no file: name the output.
                raise OSError(e.errno, e.strerror, os.path.join(out, name)) from e
        check(written)
        for name, _ in reversed(texts):
            os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))
    finally:
        for tmp in written:
            if os.path.exists(tmp):
                os.remove(tmp)


# The Debian package of each input, for the message when one is missing.
RIME_INPUTS = {
    "luna_pinyin.dict.yaml": "rime-data-luna-pinyin",
    "pinyin_simp.dict.yaml": "rime-data-pinyin-simp",
    "terra_pinyin.dict.yaml": "rime-data-terra-pinyin",
    "essay.txt": "rime-essay",
}
OPENCC_INPUTS = {"STCharacters.ocd2": "libopencc-data", "TSCharacters.ocd2": "libopencc-data"}


def check_inputs(rime, font, opencc):
    """Ends the run with one line naming the package when an input is missing."""
    wanted = [(os.path.join(rime, f), p) for f, p in RIME_INPUTS.items()]
    wanted += [(os.path.join(opencc, f), p) for f, p in OPENCC_INPUTS.items()]
    wanted.append((font, "the build's keyboard font, from fonts-wqy-microhei and fonts-dejavu-core"))
    for path, package in wanted:
        if not os.path.isfile(path):
            sys.exit("gen_dictionaries: %s is missing (install %s; scripts/deps installs it)" % (path, package))


def report(name, table, flt):
    kept = sum(len(v) for v in table.values())
    parts = ["%s %d (%d characters)" % (r, len(flt.dropped[r]), len({c for _, c in flt.dropped[r]}))
             for r in REASONS]
    print("gen_dictionaries: %s: %d keys, %d candidates; left out: %s" %
          (name, len(table), kept, ", ".join(parts)))


def main():
    if len(sys.argv) < 6:
        sys.exit("usage: gen_dictionaries.py RIME_DATA_DIR FONT OPENCC_DATA_DIR OUT_DIR CHECK...")
    rime, font, opencc, out = sys.argv[1:5]
    reach = sys.argv[5:]
    check_inputs(rime, font, opencc)
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        sys.exit("gen_dictionaries: cannot make the output folder: %s" % e)
    texts = []
    essay = read_essay(os.path.join(rime, "essay.txt"))
    drawable = drawable_characters(font)
    simplified_only = one_form_only(opencc, "STCharacters")
    traditional_only = one_form_only(opencc, "TSCharacters")
    pinyin = re.compile(r"[a-z]{1,%d}" % PINYIN_KEY_MAX)

    luna = read_rime_dict(os.path.join(rime, "luna_pinyin.dict.yaml"))
    rows = [(c, r, s) for c, r, s in split_by_reading(luna, essay) if pinyin.fullmatch(r)]
    flt = Filter(drawable, simplified_only)
    table = build(rows, PINYIN_KEY_MAX, PINYIN_LINE_MAX, flt.keep, UNTYPABLE.get("UTF8-pinyin.map", {}))
    texts.append(("UTF8-pinyin.map", map_text(table)))
    report("UTF8-pinyin.map", table, flt)

    # pinyin_simp weighs each reading of a character itself.
    simp = read_rime_dict(os.path.join(rime, "pinyin_simp.dict.yaml"))
    rows = [(c, r, float(w) if w.isdigit() else 0.0)
            for c, r, w in simp if len(c) == 1 and pinyin.fullmatch(r)]
    flt = Filter(drawable, traditional_only)
    table = build(rows, PINYIN_KEY_MAX, PINYIN_LINE_MAX, flt.keep, UNTYPABLE.get("UTF8-pinyinSCH.map", {}))
    texts.append(("UTF8-pinyinSCH.map", map_text(table)))
    report("UTF8-pinyinSCH.map", table, flt)

    terra = read_rime_dict(os.path.join(rime, "terra_pinyin.dict.yaml"))
    rows = []
    for c, r, s in split_by_reading(terra, essay):
        key = toned_key(r)
        if key:
            rows.append((c, key, s))
    flt = Filter(drawable, simplified_only)
    table = build(rows, TONED_KEY_MAX, TONED_LINE_MAX, flt.keep, UNTYPABLE.get("UTF8-pinyinwithtone.map", {}))
    if len(table) > TONED_ENTRIES_MAX:
        # Keep the syllables in most use.
        use = {k: sum(essay.get(c, 0) for c in v) for k, v in table.items()}
        keep = sorted(table, key=lambda k: -use[k])[:TONED_ENTRIES_MAX]
        table = {k: table[k] for k in keep}
    texts.append(("UTF8-pinyinwithtone.map", map_text(table)))
    report("UTF8-pinyinwithtone.map", table, flt)
    layouts = {"UTF8-pinyin.map": "pinyin", "UTF8-pinyinSCH.map": "pinyin", "UTF8-pinyinwithtone.map": "zhuyin"}

    def check(paths):
        check_reach(reach, [(layouts[os.path.basename(p)[:-len(".tmp")]], p) for p in paths])

    try:
        write_maps(out, texts, check)
    except Unreachable as e:
        sys.exit("gen_dictionaries: %s" % e)
    except OSError as e:
        sys.exit("gen_dictionaries: cannot write the dictionaries: %s" % e)


if __name__ == "__main__":
    main()
