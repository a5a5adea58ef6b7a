#!/usr/bin/env python3
# Writes the keyboard's dictionaries ("UTF8-pinyin.map", "UTF8-pinyinSCH.map",
# "UTF8-pinyinwithtone.map") from Debian's Rime data packages.
#
# usage: gen_dictionaries.py RIME_DATA_DIR OUT_DIR
#
# The layouts read the files with fixed line buffers and fixed tables, so the
# generator keeps every line and count inside them: pinyin lines below 350
# bytes, toned lines below 1024, keys of at most 7 letters (pinyin) or 9 bytes
# (toned), at most 2000 toned entries, only 3-byte UTF-8 characters, the 23
# initial blocks all present and in alphabetical order.
import collections
import os
import re
import sys

INITIALS = "abcdefghjklmnopqrstwxyz"
PINYIN_LINE_MAX = 349  # bytes of a line, newline included (350-byte buffer)
TONED_LINE_MAX = 1023  # (1024-byte buffer)
PINYIN_KEY_MAX = 7
TONED_KEY_MAX = 9
TONED_ENTRIES_MAX = 2000
# The toned layout spells the dipping tone "4" and the falling tone "3"; the
# first tone has no digit and the neutral tone cannot be typed.
TONE_DIGIT = {"1": "", "2": "2", "3": "4", "4": "3"}


def read_rime_dict(path):
    """(character, reading, weight text) of every single-character line."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    body = text.split("\n...\n", 1)[1] if "\n...\n" in text else text
    rows = []
    for line in body.splitlines():
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) < 2 or len(parts[0]) != 1:
            continue
        rows.append((parts[0], parts[1].strip(), parts[2].strip() if len(parts) > 2 else ""))
    return rows


def read_essay(path):
    freq = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 2 and len(parts[0]) == 1 and parts[1].isdigit():
                freq[parts[0]] = int(parts[1])
    return freq


def share(weight):
    """A reading's share of its character's use ("97%" -> 0.97; none -> 1)."""
    m = re.fullmatch(r"([0-9.]+)%", weight)
    return float(m.group(1)) / 100.0 if m else 1.0


def usable(ch):
    return len(ch.encode("utf-8")) == 3


def toned_key(reading):
    """terra_pinyin's "xue2" in the layout's spelling ("xue:2"), or None."""
    m = re.fullmatch(r"([a-z]+)([1-5])", reading)
    if not m or m.group(2) not in TONE_DIGIT:
        return None
    letters = m.group(1)
    # The symbol of the final ê spells "e:" (ie, üe, and ye: i with ê).
    if len(letters) >= 2 and letters.endswith("e") and letters[-2] in "iuvy":
        letters += ":"
    return letters + TONE_DIGIT[m.group(2)]


def build(rows_scored, key_max, line_max):
    """{key: [characters by falling score]} with each line cut to line_max."""
    table = collections.defaultdict(dict)
    for ch, key, score in rows_scored:
        if not usable(ch) or len(key.encode()) > key_max or key[0] not in INITIALS:
            continue
        table[key][ch] = table[key].get(ch, 0.0) + score
    out = {}
    for key, chars in table.items():
        ordered = sorted(chars, key=lambda c: (-chars[c], c))
        room = (line_max - len(key.encode()) - 2) // 3  # TAB and newline
        out[key] = ordered[:room]
    return out


def write_map(path, table):
    """Blocks by initial, alphabetical; within a block the keys sorted."""
    keys = sorted(table, key=lambda k: (INITIALS.index(k[0]), k))
    missing = set(INITIALS) - {k[0] for k in keys}
    if missing:
        sys.exit("gen_dictionaries: no entry begins with " + "".join(sorted(missing)))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for key in keys:
            f.write(key + "\t" + "".join(table[key]) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_dictionaries.py RIME_DATA_DIR OUT_DIR")
    rime, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    essay = read_essay(os.path.join(rime, "essay.txt"))

    luna = read_rime_dict(os.path.join(rime, "luna_pinyin.dict.yaml"))
    rows = [(c, r, essay.get(c, 0) * share(w) + 1e-6)
            for c, r, w in luna if re.fullmatch(r"[a-z]{1,%d}" % PINYIN_KEY_MAX, r)]
    write_map(os.path.join(out, "UTF8-pinyin.map"), build(rows, PINYIN_KEY_MAX, PINYIN_LINE_MAX))

    simp = read_rime_dict(os.path.join(rime, "pinyin_simp.dict.yaml"))
    rows = [(c, r, float(w) if w.isdigit() else 0.0)
            for c, r, w in simp if re.fullmatch(r"[a-z]{1,%d}" % PINYIN_KEY_MAX, r)]
    write_map(os.path.join(out, "UTF8-pinyinSCH.map"), build(rows, PINYIN_KEY_MAX, PINYIN_LINE_MAX))

    terra = read_rime_dict(os.path.join(rime, "terra_pinyin.dict.yaml"))
    rows = []
    for c, r, w in terra:
        key = toned_key(r)
        if key:
            rows.append((c, key, essay.get(c, 0) * share(w) + 1e-6))
    table = build(rows, TONED_KEY_MAX, TONED_LINE_MAX)
    if len(table) > TONED_ENTRIES_MAX:
        # Keep the syllables in most use.
        use = {k: sum(essay.get(c, 0) for c in v) for k, v in table.items()}
        keep = sorted(table, key=lambda k: -use[k])[:TONED_ENTRIES_MAX]
        table = {k: table[k] for k in keep}
    write_map(os.path.join(out, "UTF8-pinyinwithtone.map"), table)


if __name__ == "__main__":
    main()
