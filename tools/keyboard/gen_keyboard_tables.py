#!/usr/bin/env python3
"""Expands the keyboard's static tables (libVelquin2/keyboard/data) into C++.

Usage: gen_keyboard_tables.py <data dir> <output dir>
Writes KeyboardTables.h and KeyboardTables.cpp: the button records of the
four layout tables, the kind of factory of every control, the navigation
table every keyboard style moves with (padded to the 70 controls of a layout
with empty rows) and the hint bar records; KeyboardWndTables.h and KeyboardWndTables.cpp:
the control tables (WND_DATA) of the layouts, the hint bar and the start menu,
which name the factory of every row; and KeyboardLabels.h and
KeyboardLabels.cpp: the exported key label tables of the Latin and symbol
layouts.
"""
import json
import os
import re
import sys

CONTROLS = 70
RECORD_WORDS = 26  # x, y, w, h and words 4..25


def fail(msg):
    sys.stderr.write("gen_keyboard_tables: %s\n" % msg)
    sys.exit(1)


def lines(path):
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if line and not line.startswith("#"):  # comments are whole lines
                yield n, line


def controls(spec):
    out = []
    for part in spec.split(","):
        part = part.strip()
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def apply_edits(words, edits, where):
    for e in edits:
        if not e.startswith("w") or "=" not in e:
            fail("%s: bad replacement %r" % (where, e))
        k, v = e[1:].split("=")
        k = int(k)
        if k < 4 or k >= RECORD_WORDS:
            fail("%s: word %d outside 4..25" % (where, k))
        words[k] = int(v, 0)


def read_buttons(path):
    records = [None] * CONTROLS
    kinds = [None] * CONTROLS
    for n, line in lines(path):
        where = "%s:%d" % (os.path.basename(path), n)
        cols = [c.strip() for c in line.split("|")]
        if len(cols) != 4:
            fail("%s: four columns expected" % where)
        ctl = controls(cols[0])
        kind = cols[1]
        if kind not in ("text", "rolling", "editbox"):
            fail("%s: unknown factory %r" % (where, kind))
        x, xstep, y, w, h = (int(v, 0) for v in cols[2].split())
        further = cols[3].split()
        if further[0] == "like":
            base = records[int(further[1])]
            if base is None:
                fail("%s: control %s not defined yet" % (where, further[1]))
            tail = list(base[4:])
            words = [0] * 4 + tail
            apply_edits(words, further[2:], where)
            tail = words[4:]
        else:
            tail = [int(v, 0) for v in further]
        want = 6 - 4 if kind == "editbox" else RECORD_WORDS - 4
        if len(tail) != want:
            fail("%s: %d further words, %d expected" % (where, len(tail), want))
        for i, c in enumerate(ctl):
            if records[c] is not None:
                fail("%s: control %d given twice" % (where, c))
            records[c] = [x + xstep * i, y, w, h] + tail
            kinds[c] = kind
    missing = [i for i in range(CONTROLS) if records[i] is None]
    if missing:
        fail("controls without a record: %s" % missing)
    return records, kinds


def read_variants(path, default):
    tables = {i: [list(r) for r in default] for i in (3, 4, 5)}
    for n, line in lines(path):
        where = "%s:%d" % (os.path.basename(path), n)
        cols = [c.strip() for c in line.split("|")]
        if len(cols) != 3:
            fail("%s: three columns expected" % where)
        for layout in controls(cols[0]):
            for c in controls(cols[1]):
                if len(tables[layout][c]) != RECORD_WORDS:
                    fail("%s: control %d has no style words" % (where, c))
                apply_edits(tables[layout][c], cols[2].split(), where)
    return tables


def read_nav(path):
    text = " ".join(line for _, line in lines(path)).rstrip(".")
    rows = []
    for n, entry in enumerate(text.split(";")):
        idx, moves = entry.split(":")
        if int(idx) != n:
            fail("%s: row %s out of order" % (path, idx))
        vals = [-1 if v == "-" else int(v) for v in moves.split()]
        if len(vals) != 4:
            fail("%s: row %d needs four moves" % (path, n))
        for v in vals:
            if v >= CONTROLS:
                fail("%s: row %d moves to %d" % (path, n, v))
        rows.append(vals)
    if len(rows) > CONTROLS:
        fail("%s: more rows than controls" % path)
    return rows


def read_hint(path):
    t1, even, odd = [], None, None
    for n, line in lines(path):
        key, words = [c.strip() for c in line.split("|")]
        vals = [int(v, 0) for v in words.split()]
        if len(vals) != 18:
            fail("hint.txt:%d: 18 words expected" % n)
        if key == "1":
            t1.append(vals)
        elif key == "2 even":
            even = vals
        elif key == "2 odd":
            odd = vals
        else:
            fail("hint.txt:%d: unknown row kind %r" % (n, key))
    if len(t1) != 3 or even is None or odd is None:
        fail("hint.txt: three type-1 rows and both type-2 rows expected")
    return t1, [even if i % 2 == 0 else odd for i in range(14)]


def word(v):
    # Colours above 0x7FFFFFFF are 32-bit words: the same bits on every target.
    if v > 0x7FFFFFFF:
        return "int32_t(0x%XU)" % v
    if v < 0:
        return "%d" % v
    return "0x%X" % v if v > 0xFFFF else "%d" % v


def words_table(name, rows, width):
    out = ["DG_PARAM_WORD %s[%d][%d] = {" % (name, len(rows), width)]
    for i, r in enumerate(rows):
        cells = r + [0] * (width - len(r))
        out.append("    {%s}, // %d" % (", ".join(word(v) for v in cells), i))
    out.append("};")
    return out


def nav_table(name, rows):
    out = ["MSG_TABLE %s[KBD_CONTROL_COUNT] = {" % name]
    for i in range(CONTROLS):
        moves = rows[i] if i < len(rows) else [-1, -1, -1, -1]
        cells = ", ".join("{%d, nullptr}" % v for v in moves + [-1])
        out.append("    {{%s}}, // %d%s" % (cells, i, "" if i < len(rows) else " (no row given: none)"))
    out.append("};")
    return out


LABEL_KEYS = 66
ACCENT_ORDER = [1, 2, 3, 5, 7, 8, 6, 4, 9]  # a, e, i, o, u, y, s, n, z


def read_labels(path):
    tables, current = {}, None
    token = re.compile(r'"(?:[^"\\]|\\.)*"')
    for n, line in lines(path):
        where = "%s:%d" % (os.path.basename(path), n)
        if line.startswith("table "):
            parts = line.split()
            name = parts[1]
            if len(parts) == 4 and parts[2] == "from":
                if parts[3] not in tables:
                    fail("%s: unknown table %s" % (where, parts[3]))
                tables[name] = list(tables[parts[3]])
            elif len(parts) == 2:
                tables[name] = [" "] * LABEL_KEYS
            else:
                fail("%s: bad table line" % where)
            current = tables[name]
            continue
        if current is None or ":" not in line:
            fail("%s: label line outside a table" % where)
        head, rest = line.split(":", 1)
        raised = re.fullmatch(r"\s*upper of (\w+)\s*", rest)
        if raised:
            # The upper case of another table's labels at the same places.
            a, b = (int(v) for v in head.split("-"))
            idx = list(range(a, b + 1))
            labels = [tables[raised.group(1)][i].upper() for i in idx]
        else:
            labels = [json.loads(t) for t in token.findall(rest)]
            if not labels or token.sub("", rest).strip():
                fail("%s: labels must be JSON strings" % where)
            if "-" in head:
                a, b = (int(v) for v in head.split("-"))
                if len(labels) != 1:
                    fail("%s: a range takes one label" % where)
                idx, labels = list(range(a, b + 1)), labels * (b - a + 1)
            else:
                start = int(head)
                idx = list(range(start, start + len(labels)))
        if idx[-1] >= LABEL_KEYS:
            fail("%s: label index beyond %d" % (where, LABEL_KEYS - 1))
        for i, text in zip(idx, labels):
            current[i] = text
    return tables


def c_string(text):
    # UTF-8 source text: the compiler keeps the bytes as they are.
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def label_row(labels):
    return "{" + ", ".join(c_string(t) for t in labels) + "}"


def write_labels(tables, outdir):
    need = ["EngLower%d" % v for v in range(10)] + ["EngUpper%d" % v for v in range(10)] + [
        "AllNumEngLower", "AllNumEngUpper", "Symbol", "Chinese"]
    for name in need:
        if name not in tables:
            fail("labels.txt: table %s missing" % name)
    accents = []
    for v in ACCENT_ORDER:
        accents += tables["EngLower%d" % v][61:66]
    h = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// Key labels of the Latin, symbol and pinyin layouts (UTF-8). Do not edit.",
        "#ifndef KEYBOARD_LABELS_H",
        "#define KEYBOARD_LABELS_H",
        "",
        "enum { KBD_LABEL_KEYS = %d, KBD_LATIN_VARIANTS = 10 };" % LABEL_KEYS,
        "",
        "// Variant 0 the plain keys; variant v (1-9) the accents of one letter at 61-65.",
        "extern const char* EngLowerkbd_string[KBD_LATIN_VARIANTS][KBD_LABEL_KEYS];",
        "extern const char* EngUpperkbd_string[KBD_LATIN_VARIANTS][KBD_LABEL_KEYS];",
        "// Keyboard styles 3 and 4.",
        "extern const char* AllNumEngLowerkbd_string[KBD_LABEL_KEYS];",
        "extern const char* AllNumEngUpperkbd_string[KBD_LABEL_KEYS];",
        "extern const char* Symbolkbd_string[KBD_LABEL_KEYS];",
        "// The pinyin layouts (traditional, simplified): the same texts.",
        "extern const char* TChinesekbd_string[KBD_LABEL_KEYS];",
        "extern const char* SChinesekbd_string[KBD_LABEL_KEYS];",
        "// The accents of a, e, i, o, u, y, s, n and z, five each; those of a.",
        "extern const char* EngLowerkbd_EuropeLanguageSymbol[%d];" % len(accents),
        "extern const char* EuropeLangData[5];",
        "",
        "#endif",
        "",
    ]
    c = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// Key labels of the Latin, symbol and pinyin layouts (UTF-8). Do not edit.",
        '#include "KeyboardLabels.h"',
        "",
        "// clang-format off",
    ]
    for name, prefix in (("EngLowerkbd_string", "EngLower"), ("EngUpperkbd_string", "EngUpper")):
        c.append("const char* %s[KBD_LATIN_VARIANTS][KBD_LABEL_KEYS] = {" % name)
        for v in range(10):
            c.append("    %s," % label_row(tables["%s%d" % (prefix, v)]))
        c += ["};", ""]
    for name, table in (("AllNumEngLowerkbd_string", "AllNumEngLower"), ("AllNumEngUpperkbd_string", "AllNumEngUpper"),
                        ("Symbolkbd_string", "Symbol"), ("TChinesekbd_string", "Chinese"),
                        ("SChinesekbd_string", "Chinese")):
        c += ["const char* %s[KBD_LABEL_KEYS] = %s;" % (name, label_row(tables[table])), ""]
    c += ["const char* EngLowerkbd_EuropeLanguageSymbol[%d] = %s;" % (len(accents), label_row(accents)), ""]
    c += ["const char* EuropeLangData[5] = %s;" % label_row(tables["EngLower1"][61:66])]
    c += ["// clang-format on", ""]
    with open(os.path.join(outdir, "KeyboardLabels.h"), "w") as f:
        f.write("\n".join(h))
    with open(os.path.join(outdir, "KeyboardLabels.cpp"), "w") as f:
        f.write("\n".join(c))


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_keyboard_tables.py <data dir> <output dir>")
    data, outdir = sys.argv[1], sys.argv[2]
    default, kinds = read_buttons(os.path.join(data, "buttons.txt"))
    variants = read_variants(os.path.join(data, "button_variants.txt"), default)
    navs = [("g_KbdNavDefault", read_nav(os.path.join(data, "nav_default.txt")))]
    hint1, hint2 = read_hint(os.path.join(data, "hint.txt"))
    labels = read_labels(os.path.join(data, "labels.txt"))
    os.makedirs(outdir, exist_ok=True)
    write_labels(labels, outdir)
    write_wnd_tables(kinds, outdir)

    kind_names = {"text": "KBD_BTN_TEXT", "rolling": "KBD_BTN_ROLLING", "editbox": "KBD_BTN_EDITBOX"}
    h = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// The keyboard's static button, navigation and hint bar tables. Do not edit.",
        "#ifndef KEYBOARD_TABLES_H",
        "#define KEYBOARD_TABLES_H",
        "",
        '#include "Platform_Lib/Graphics/ContainerMenu.h"',
        "",
        "// Library-internal data: the tables are reached through the keyboard's",
        "// classes, not by the host.",
        '#define KBD_TABLE_DATA __attribute__((visibility("hidden")))',
        "",
        "enum { KBD_CONTROL_COUNT = %d, KBD_RECORD_WORDS = %d, KBD_HINT_RECORD_WORDS = 18 };" % (CONTROLS, RECORD_WORDS),
        "",
        "// The factory that makes each control of a layout.",
        "enum KbdButtonKind { KBD_BTN_TEXT, KBD_BTN_ROLLING, KBD_BTN_EDITBOX };",
        "extern KBD_TABLE_DATA const unsigned char g_KbdButtonKind[KBD_CONTROL_COUNT];",
        "",
        "// Button records: words 0-3 x, y, w, h; then the factory's further words.",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_KbdBtnParamDefault[KBD_CONTROL_COUNT][KBD_RECORD_WORDS];",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_KbdBtnParamZhuyin[KBD_CONTROL_COUNT][KBD_RECORD_WORDS];",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_KbdBtnParamTChinese[KBD_CONTROL_COUNT][KBD_RECORD_WORDS];",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_KbdBtnParamSChinese[KBD_CONTROL_COUNT][KBD_RECORD_WORDS];",
        "",
        "// The navigation table of every keyboard style; rows beyond those given are empty.",
    ]
    for n, rows in navs:
        h.append("extern KBD_TABLE_DATA MSG_TABLE %s[KBD_CONTROL_COUNT]; // %d rows given" % (n, len(rows)))
    h += [
        "",
        "// Hint bar records by menu type.",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_HintParamType1[3][KBD_HINT_RECORD_WORDS];",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_HintParamType2[14][KBD_HINT_RECORD_WORDS];",
        "",
        "#endif",
        "",
    ]
    c = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// The keyboard's static button, navigation and hint bar tables. Do not edit.",
        '#include "KeyboardTables.h"',
        "",
        "// clang-format off",
        "const unsigned char g_KbdButtonKind[KBD_CONTROL_COUNT] = {",
    ]
    for i in range(0, CONTROLS, 5):
        c.append("    %s," % ", ".join(kind_names[k] for k in kinds[i:i + 5]))
    c += ["};", ""]
    c += words_table("g_KbdBtnParamDefault", default, RECORD_WORDS) + [""]
    for name, idx in (("g_KbdBtnParamZhuyin", 3), ("g_KbdBtnParamTChinese", 4), ("g_KbdBtnParamSChinese", 5)):
        c += words_table(name, variants[idx], RECORD_WORDS) + [""]
    for n, rows in navs:
        c += nav_table(n, rows) + [""]
    c += words_table("g_HintParamType1", hint1, 18) + [""]
    c += words_table("g_HintParamType2", hint2, 18)
    c += ["// clang-format on", ""]
    with open(os.path.join(outdir, "KeyboardTables.h"), "w") as f:
        f.write("\n".join(h))
    with open(os.path.join(outdir, "KeyboardTables.cpp"), "w") as f:
        f.write("\n".join(c))


FACTORIES = {
    "text": "DGTextButtonFactory::theFactory",
    "rolling": "DGRollingTextButtonFactory::theFactory",
    "editbox": "ExtraEditBoxFactory::theFactory",
}
LAYOUT_TABLES = (("g_KbdWndDefault", "g_KbdBtnParamDefault"), ("g_KbdWndZhuyin", "g_KbdBtnParamZhuyin"),
                 ("g_KbdWndTChinese", "g_KbdBtnParamTChinese"), ("g_KbdWndSChinese", "g_KbdBtnParamSChinese"))


def wnd_table(name, count, rows):
    out = ["WND_DATA %s[%s] = {" % (name, count)]
    for i, (factory, param) in enumerate(rows):
        out.append("    {&%s, %s, nullptr, nullptr}, // %d" % (factory, param, i))
    out.append("};")
    return out


def write_wnd_tables(kinds, outdir):
    h = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// The control tables of the keyboard's menus: the factory and record of every",
        "// control (no child menus). Do not edit.",
        "#ifndef KEYBOARD_WND_TABLES_H",
        "#define KEYBOARD_WND_TABLES_H",
        "",
        '#include "KeyboardTables.h"',
        "",
        "// The layouts' tables: default (layout indexes 0, 1, 2), Zhuyin (3),",
        "// traditional (4) and simplified pinyin (5).",
    ]
    for name, _ in LAYOUT_TABLES:
        h.append("extern KBD_TABLE_DATA WND_DATA %s[KBD_CONTROL_COUNT];" % name)
    h += [
        "",
        "// The hint bar's tables by menu type.",
        "extern KBD_TABLE_DATA WND_DATA g_HintWndType1[3];",
        "extern KBD_TABLE_DATA WND_DATA g_HintWndType2[14];",
        "",
        "// The start menu's own table: one zero-sized placeholder button.",
        "extern KBD_TABLE_DATA DG_PARAM_WORD g_KbdStartParam[KBD_RECORD_WORDS];",
        "extern KBD_TABLE_DATA WND_DATA g_KbdStartWnd[1];",
        "",
        "#endif",
        "",
    ]
    c = [
        "// Generated by tools/keyboard/gen_keyboard_tables.py from libVelquin2/keyboard/data.",
        "// The control tables of the keyboard's menus. Do not edit.",
        '#include "KeyboardWndTables.h"',
        "",
        '#include "ExtraEditBox.h"',
        '#include "Platform_Lib/Graphics/RollingTextButton.h"',
        '#include "Platform_Lib/Graphics/TextButton.h"',
        "",
        "// clang-format off",
    ]
    for name, params in LAYOUT_TABLES:
        rows = [(FACTORIES[kinds[i]], "%s[%d]" % (params, i)) for i in range(CONTROLS)]
        c += wnd_table(name, "KBD_CONTROL_COUNT", rows) + [""]
    for name, params, n in (("g_HintWndType1", "g_HintParamType1", 3), ("g_HintWndType2", "g_HintParamType2", 14)):
        rows = [(FACTORIES["text"], "%s[%d]" % (params, i)) for i in range(n)]
        c += wnd_table(name, str(n), rows) + [""]
    c += ["// {x, y, w, h, style}: style -1 is no style, so the button has no drawers (the",
          "// words after the five are zero, for any reader of a whole record).",
          "DG_PARAM_WORD g_KbdStartParam[KBD_RECORD_WORDS] = {0, 0, 0, 0, -1};"]
    c += wnd_table("g_KbdStartWnd", "1", [(FACTORIES["text"], "g_KbdStartParam")])
    c += ["// clang-format on", ""]
    with open(os.path.join(outdir, "KeyboardWndTables.h"), "w") as f:
        f.write("\n".join(h))
    with open(os.path.join(outdir, "KeyboardWndTables.cpp"), "w") as f:
        f.write("\n".join(c))


if __name__ == "__main__":
    main()
