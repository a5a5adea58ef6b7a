#!/usr/bin/env python3
"""Generates the text-button factories' style tables from their data file.

  text_button_styles.tsv  one row per factory and style: the drawers of each
                          state and the record words they read

Output (into OUTDIR): TextButtonStyles.cpp, the rows as DGButtonStyle data
(libVelquin2/widgets/ButtonStyleTable.h).

usage: gen_widgets.py DATADIR OUTDIR
"""
import os, re, sys

DATA, OUT = sys.argv[1], sys.argv[2]

KINDS = {
    'Trivial': 'DGSTYLE_TRIVIAL_BG', 'Tab': 'DGSTYLE_TAB_BG', 'UnFocus': 'DGSTYLE_UNFOCUS_BG',
    'Focus': 'DGSTYLE_FOCUS_BG', 'Input': 'DGSTYLE_INPUT_BG', 'Bmp': 'DGSTYLE_BMP_BG',
    'Partial': 'DGSTYLE_PARTIAL_BG', 'UBg': 'DGSTYLE_UNIVERSAL_BG', 'UBmp': 'DGSTYLE_UNIVERSAL_BMP',
    '3D': 'DGSTYLE_3D_BORDER', 'Lower3D': 'DGSTYLE_LOWER3D_BORDER', 'Text': 'DGSTYLE_TEXT',
    'Title': 'DGSTYLE_TITLE', 'UText': 'DGSTYLE_UNIVERSAL_TEXT',
}
ARGC = {'Trivial': 1, 'Tab': 1, 'UnFocus': 1, 'Focus': 1, 'Input': 1, 'Bmp': 3, 'Partial': 3,
        'UBg': 0, 'UBmp': 0, '3D': 0, 'Lower3D': 0, 'Text': 2, 'Title': 2, 'UText': 0}
TEXT_KINDS = ('Text', 'Title', 'UText')
THEME = {'uB': 'DGTHEME_UNFOCUS_BG', 'uT': 'DGTHEME_UNFOCUS_TEXT', 'fB': 'DGTHEME_FOCUS_BG',
         'fT': 'DGTHEME_FOCUS_TEXT', 'iB': 'DGTHEME_INACTIVE_BG', 'iT': 'DGTHEME_INACTIVE_TEXT'}


def fail(where, msg):
    sys.exit('text_button_styles.tsv: %s: %s' % (where, msg))


def word(tok, where):
    m = re.fullmatch(r'w(\d+)', tok)
    if not m or int(m.group(1)) > 127:
        fail(where, 'bad word %r' % tok)
    return int(m.group(1))


def arg(tok, where):
    theme = 'DGTHEME_NONE'
    if ':' in tok:
        fn, tok = tok.split(':', 1)
        if fn not in THEME:
            fail(where, 'bad theme colour %r' % fn)
        theme = THEME[fn]
    if tok.startswith('#'):
        return ('DGARG_CONST', theme, int(tok[1:]))
    return ('DGARG_WORD', theme, word(tok, where))


def drawer(tok, where):
    m = re.fullmatch(r'(\w+)(\*?)(?:\(([^)]*)\))?', tok)
    if not m or m.group(1) not in KINDS:
        fail(where, 'bad drawer %r' % tok)
    name, star, body = m.groups()
    parts = [p.strip() for p in body.split(',')] if body else []
    inset = -1
    if parts and re.fullmatch(r'i\d+', parts[-1]):
        inset = int(parts.pop()[1:])
    if len(parts) != ARGC[name]:
        fail(where, '%s takes %d arguments' % (name, ARGC[name]))
    return {'name': name, 'kind': KINDS[name], 'extra': 1 if star else 0, 'inset': inset,
            'args': [arg(p, where) for p in parts]}


def state(cell, where):
    if cell in ('-', 'default'):
        return []
    bgs, _, text = cell.partition(';')
    out = [drawer(t, where) for t in bgs.split('+')] if bgs else []
    if text:
        out.append(drawer(text, where))
    for d in out[:-1]:
        if d['name'] in TEXT_KINDS:
            fail(where, 'the text drawer comes last')
    if len(out) > 3:
        fail(where, 'at most three drawers a state')
    return out


tables = {'plain': [], 'theme': []}
for n, line in enumerate(open(os.path.join(DATA, 'text_button_styles.tsv'), encoding='utf-8'), 1):
    line = line.rstrip('\n')
    if not line or line.startswith('#'):
        continue
    cols = line.split('\t')
    where = 'line %d' % n
    if len(cols) != 10:
        fail(where, 'expected 10 columns, found %d' % len(cols))
    fac, style, s0, s1, s2, s3, text, sizes, tstyle, flags = cols[0], int(cols[1]), *cols[2:6], *cols[6:]
    if fac not in tables or style != len(tables[fac]):
        fail(where, 'rows must run 0, 1, 2, ... per factory')
    states = []
    for s, cell in enumerate((s0, s1, s2, s3)):
        if cell.startswith('='):
            ref = int(cell[1:])
            if ref >= s:
                fail(where, 'state %d copies a later state' % s)
            states.append(states[ref])
        else:
            states.append(state(cell, where))
    src, _, tw = text.partition(':')
    if src not in ('str', 'addr'):
        fail(where, 'bad text %r' % text)
    sz = [-1 if t == '-' else int(t) for t in sizes.split(',')]
    if len(sz) != 4:
        fail(where, 'four font-size words')
    fl = set() if flags == '-' else set(flags.split(','))
    tables[fac].append({'style': style, 'states': states, 'src': src, 'textWord': word(tw, where),
                        'sizes': sz, 'tstyle': word('w' + tstyle, where), 'flags': fl})


def c_arg(a):
    return '{%s, %s, %d}' % a


def c_state(drawers):
    items = []
    for d in drawers:
        args = ', '.join(c_arg(a) for a in d['args']) or '{DGARG_WORD, DGTHEME_NONE, 0}'
        items.append('{%s, %d, %d, %d, {%s}}' % (d['kind'], d['extra'], d['inset'], len(d['args']), args))
    return '{%d, {%s}}' % (len(drawers), ', '.join(items))


def c_table(name, count, rows):
    out = ['const DGButtonStyle %s[] = {' % name]
    for r in rows:
        out.append('    // style %d' % r['style'])
        out.append('    {%d, %d, %d, %s, %d, %d, {%s},' % (
            r['style'], int('default' in r['flags']), int('regfirst' in r['flags']),
            'DGTEXT_STRING_ID' if r['src'] == 'str' else 'DGTEXT_ADDRESS', r['textWord'], r['tstyle'],
            ', '.join(str(s) for s in r['sizes'])))
        out.append('     {' + ',\n      '.join(c_state(s) for s in r['states']) + '}},')
    out.append('};')
    out.append('const int %s = %d;' % (count, len(rows)))
    return '\n'.join(out)


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, 'TextButtonStyles.cpp'), 'w', encoding='utf-8') as f:
    f.write('// Generated by tools/widgets/gen_widgets.py from data/text_button_styles.tsv;\n'
            '// do not edit. The looks of the text-button factories.\n'
            '#include "ButtonStyleTable.h"\n\n'
            '// clang-format off\n')
    f.write(c_table('g_DGTextButtonStyles', 'g_DGTextButtonStyleCount', tables['plain']) + '\n\n')
    f.write(c_table('g_DGThemeTextButtonStyles', 'g_DGThemeTextButtonStyleCount', tables['theme']) + '\n')
    f.write('// clang-format on\n')
