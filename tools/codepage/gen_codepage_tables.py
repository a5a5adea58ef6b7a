#!/usr/bin/env python3
"""Generates codepage_tables.cpp (libVelquin2/text/generated) from glibc's iconv converters.

Every table is read from the C library's own converters through iconv(3)
(ctypes), so the tables are those of glibc's gconv modules on this machine:
CP950, CP936, CP932 and CP949 for the double-byte code pages, CP1256 and CP874
for the single-byte ones. The system's own rules are applied on top:

  * decodes into the private use area (U+E000..U+F8FF) are dropped;
  * every single-byte row (lead 0) holds all 256 bytes, 0x00..0x7F mapping to
    themselves; bytes without a character give 0;
  * GBK: the single byte 0x80 gives U+20AC;
  * Shift-JIS: the single bytes 0x80, 0xA0 and 0xFD..0xFF give 0;
  * Korean: single bytes 0x80..0xFF map to themselves except 0x8B, 0x97,
    0x98, 0x9B, 0x9E and 0xA0, which give 0;
  * Thai and Arabic: bytes without a character give 0.

Where these rules say nothing (for example Big5's single bytes 0x80..0xFF)
glibc's answer is taken as it is.

Usage: gen_codepage_tables.py OUTDIR   (writes OUTDIR/codepage_tables.cpp)
"""

import ctypes
import ctypes.util
import os
import sys

PUA_FIRST, PUA_LAST = 0xE000, 0xF8FF

# name, glibc converter, converter function, expected leads, expected entries
DOUBLE_BYTE = [
    ("big5", "CP950", "big52unicode", 88, 13759),
    ("gbk", "CP936", "gbk2unicode", 127, 22047),
    ("sjis", "CP932", "sjis2unicode", 46, 7980),
    ("korean", "CP949", "korean2unicode", 125, 17304),
]
SINGLE_BYTE = [
    ("arabic", "CP1256", "arabic2unicode"),
    ("thai", "CP874", "thai2unicode"),
]
# Tables left out of flashpane's reduced build.
NOT_IN_FLASHPANE = {"sjis", "arabic", "thai"}

KOREAN_SINGLE_ZERO = {0x8B, 0x97, 0x98, 0x9B, 0x9E, 0xA0}
SJIS_SINGLE_ZERO = {0x80, 0xA0, 0xFD, 0xFE, 0xFF}


class Iconv:
    """One glibc iconv descriptor decoding to UCS-4LE."""

    def __init__(self, charset):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p,
                                    ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                                    ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]
        self.cd = self.libc.iconv_open(b"UCS-4LE", charset.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value, 2**64 - 1, 2**32 - 1):
            sys.exit("glibc has no iconv converter for " + charset)
        self.inbuf = ctypes.create_string_buffer(8)
        self.outbuf = ctypes.create_string_buffer(64)

    def decode(self, data):
        """The code points of data, or None unless it decodes whole."""
        self.libc.iconv(self.cd, None, None, None, None)
        ctypes.memmove(self.inbuf, data, len(data))
        ip = ctypes.c_char_p(ctypes.addressof(self.inbuf))
        il = ctypes.c_size_t(len(data))
        op = ctypes.c_char_p(ctypes.addressof(self.outbuf))
        ol = ctypes.c_size_t(len(self.outbuf))
        r = self.libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        if r == ctypes.c_size_t(-1).value or il.value != 0:
            return None
        n = len(self.outbuf) - ol.value
        raw = self.outbuf.raw[:n]
        return [int.from_bytes(raw[i:i + 4], "little") for i in range(0, n, 4)]

    def close(self):
        self.libc.iconv_close(self.cd)


def glibc_single(conv, b):
    """glibc's character for the single byte b outside the private use area, else 0."""
    cps = conv.decode(bytes([b]))
    if cps and len(cps) == 1 and not PUA_FIRST <= cps[0] <= PUA_LAST:
        return cps[0]
    return 0


def ranges(values):
    """0x81-0x9F 0xA1 style text of a sorted byte list."""
    parts, i = [], 0
    while i < len(values):
        j = i
        while j + 1 < len(values) and values[j + 1] == values[j] + 1:
            j += 1
        parts.append("0x%02X" % values[i] if i == j else "0x%02X-0x%02X" % (values[i], values[j]))
        i = j + 1
    return " ".join(parts) or "none"


def single_row(name, conv, notes):
    row, ruled, from_glibc = [], [], []
    for b in range(256):
        g = glibc_single(conv, b)
        if b < 0x80:
            v = b
        elif name == "gbk" and b == 0x80:
            v = 0x20AC
        elif name == "sjis" and b in SJIS_SINGLE_ZERO:
            v = 0
        elif name == "korean":
            v = 0 if b in KOREAN_SINGLE_ZERO else b
        else:
            v = g  # the rules are silent: glibc's answer
            if b >= 0x80:
                from_glibc.append(b)
        if v != g:
            ruled.append(b)
        row.append((b, v))
    notes.append("%s single bytes set by rule against glibc: %s" % (name, ranges(ruled)))
    mapped = [b for b in from_glibc if row[b][1]]
    notes.append("%s single bytes taken from glibc: %s (with a character: %s)" % (
        name, ranges(from_glibc), ranges(mapped)))
    return row


def double_byte_table(name, charset, notes):
    conv = Iconv(charset)
    rows = {0: single_row(name, conv, notes)}
    dropped = 0
    for b0 in range(0x80, 0x100):
        if conv.decode(bytes([b0])):
            continue  # a character by itself: never a lead
        for b1 in range(0x100):
            cps = conv.decode(bytes([b0, b1]))
            if not cps or len(cps) != 1:
                continue
            if PUA_FIRST <= cps[0] <= PUA_LAST:
                dropped += 1
                continue
            rows.setdefault(b0, []).append((b1, cps[0]))
    conv.close()
    notes.append("%s: %d private-use decodes dropped" % (name, dropped))
    return rows


def single_byte_table(name, charset, notes):
    conv = Iconv(charset)
    pairs = [(b, glibc_single(conv, b)) for b in range(256)]
    conv.close()
    missing = [b for b, v in pairs if v == 0 and b != 0]
    notes.append("%s: bytes without a character (0): %s" % (name, ranges(missing)))
    return pairs


def emit_array(out, ctype, name, values, fmt, per_line):
    out.append("static const %s %s[%d] = {" % (ctype, name, len(values)))
    for i in range(0, len(values), per_line):
        out.append("  " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    out.append("};")


def emit_list(out, values, fmt, per_line, indent):
    for i in range(0, len(values), per_line):
        out.append(indent + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")


def direct_index(rows, leads):
    """The direct index derived from the four arrays: per lead byte its first
    trail, the span of trails its row covers and where that dense row starts
    in one values array (0 where the row has no character)."""
    first, span, base, values = [0] * 256, [0] * 256, [0] * 256, []
    for lead in leads:
        row = rows[lead]
        lo, hi = row[0][0], row[-1][0]
        dense = [0] * (hi - lo + 1)
        for b1, v in row:
            dense[b1 - lo] = v
        first[lead], span[lead], base[lead] = lo, len(dense), len(values)
        values += dense
    return first, span, base, values


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    notes = []
    out = [
        "// Generated by tools/codepage/gen_codepage_tables.py from glibc's iconv",
        "// converters. Do not edit: run the generator (a test compares its output).",
        "",
        '#include "codepage.h"',
        "",
        "namespace codepage {",
    ]
    counts = []
    for name, charset, func, want_leads, want_entries in DOUBLE_BYTE:
        rows = double_byte_table(name, charset, notes)
        leads = sorted(rows)
        starts, trails, values = [], [], []
        for lead in leads:
            starts.append(len(trails))
            for b1, v in rows[lead]:
                trails.append(b1)
                values.append(v)
        starts.append(len(trails))
        if len(leads) != want_leads or len(trails) != want_entries:
            sys.exit("%s: %d leads, %d entries; expected %d and %d" %
                     (name, len(leads), len(trails), want_leads, want_entries))
        counts.append("%s: %d leads (0x%02X to 0x%02X), %d entries" %
                      (name, len(leads), leads[0], leads[-1], len(trails)))
        guard = name in NOT_IN_FLASHPANE
        out.append("")
        if guard:
            out.append("#ifndef VQ_FLASHPANE")
        out.append("// %s: glibc \"%s\", read by %s." % (name, charset, func))
        emit_array(out, "uint8_t", name + "_leads", leads, "0x%02X", 16)
        emit_array(out, "uint16_t", name + "_row_starts", starts, "%d", 12)
        emit_array(out, "uint8_t", name + "_trails", trails, "0x%02X", 16)
        emit_array(out, "uint16_t", name + "_values", values, "0x%04X", 12)
        out.append("const DoubleByteTable %s = {%s_leads, %d, %s_row_starts, %s_trails, %s_values};"
                   % (name, name, len(leads), name, name, name))
        first, span, base, direct = direct_index(rows, leads)
        out.append("// Direct index of %s, derived from the four arrays above." % name)
        emit_array(out, "uint16_t", name + "_direct_values", direct, "0x%04X", 12)
        out.append("const DirectIndex %s_direct = {" % name)
        out.append("  {")
        emit_list(out, first, "0x%02X", 16, "    ")
        out.append("  },")
        out.append("  {")
        emit_list(out, span, "%d", 16, "    ")
        out.append("  },")
        out.append("  {")
        emit_list(out, base, "%d", 12, "    ")
        out.append("  },")
        out.append("  %s_direct_values," % name)
        out.append("};")
        if guard:
            out.append("#endif")
    for name, charset, func in SINGLE_BYTE:
        pairs = single_byte_table(name, charset, notes)
        out.append("")
        out.append("#ifndef VQ_FLASHPANE")
        out.append("// %s: glibc \"%s\", read by %s: {byte, code} sorted by byte." % (name, charset, func))
        # The converters index the pairs by byte: one pair per byte, in order.
        assert [b for b, _ in pairs] == list(range(256))
        out.append("const BytePair %s[256] = {" % name)
        for i in range(0, 256, 8):
            out.append("  " + ", ".join("{0x%02X, 0x%04X}" % p for p in pairs[i:i + 8]) + ",")
        out.append("};")
        out.append("#endif")
    out.append("")
    out.append("}  // namespace codepage")
    out.append("")
    with open(os.path.join(sys.argv[1], "codepage_tables.cpp"), "w") as f:
        f.write("\n".join(out))
    for line in counts + notes:
        print(line)


if __name__ == "__main__":
    main()
