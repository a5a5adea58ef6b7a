#!/usr/bin/env python3
"""Assembles the keyboard's font ("font/LCUIL.ttf") from Debian font packages.

usage: gen_font.py OUT BASE FILL

BASE (WenQuanYi Micro Hei: the CJK body, Latin and bopomofo) is written out
whole; each character it maps to an empty glyph that FILL (DejaVu Sans) draws
gets FILL's outline and advance instead, so the tone marks of the Zhuyin keys
show. Whitespace stays empty in both. Glyph order and every other table stay
as BASE has them, so the characters BASE already draws keep their pixels.
"""
import os
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont


def open_font(path):
    # A collection's first face is its regular one.
    # Glyphs left alone stay undecoded and are written back byte for byte.
    return TTFont(path, fontNumber=0, recalcTimestamp=False, recalcBBoxes=False)


def drawn(font, name):
    """True when the glyph has an outline."""
    glyph = font['glyf'].glyphs[name]  # without decoding it
    if hasattr(glyph, 'data'):
        return len(glyph.data) > 0
    return glyph.numberOfContours != 0


def fill(base, donor):
    """Gives BASE's empty glyphs FILL's outlines; returns the characters filled."""
    base_cmap, donor_cmap = base.getBestCmap(), donor.getBestCmap()
    donor_glyphs = donor.getGlyphSet()
    scale = base['head'].unitsPerEm / donor['head'].unitsPerEm
    filled = []
    for cp in sorted(base_cmap):
        name = base_cmap[cp]
        if drawn(base, name) or cp not in donor_cmap or not drawn(donor, donor_cmap[cp]):
            continue
        recording = DecomposingRecordingPen(donor_glyphs)
        donor_glyphs[donor_cmap[cp]].draw(recording)
        pen = TTGlyphPen(None)
        recording.replay(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        glyph = pen.glyph()
        glyph.recalcBounds(None)
        base['glyf'][name] = glyph
        # The rasteriser sizes its glyph zone by these maxima.
        maxp = base['maxp']
        maxp.maxPoints = max(maxp.maxPoints, len(glyph.coordinates))
        maxp.maxContours = max(maxp.maxContours, glyph.numberOfContours)
        advance, _ = donor['hmtx'][donor_cmap[cp]]
        base['hmtx'][name] = (round(advance * scale), glyph.xMin)
        filled.append(cp)
    return filled


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, base_path, donor_path = sys.argv[1:]
    base, donor = open_font(base_path), open_font(donor_path)
    filled = fill(base, donor)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    # An older build tree may hold a link to the package's font here: never
    # write through it.
    if os.path.lexists(out):
        os.remove(out)
    tmp = out + '.tmp'
    base.save(tmp)
    os.replace(tmp, out)
    print('gen_font: %s, %d glyphs filled: %s' %
          (os.path.basename(out), len(filled), ' '.join('U+%04X' % cp for cp in filled)))


if __name__ == '__main__':
    main()
