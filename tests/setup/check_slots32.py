#!/usr/bin/env python3
"""Compiles Slots32Probe.cpp for the 32-bit targets with clang and checks the
virtual-table offset each probe_slot_N function loads from (4 * N bytes).

usage: check_slots32.py CLANGXX PROBE INCLUDE...
"""
import re, subprocess, sys

clang, probe, includes = sys.argv[1], sys.argv[2], sys.argv[3:]
TARGETS = {
    'armv7-linux-gnueabi': lambda off: re.compile(r'ldr\s+r\d+, \[r\d+, #%d\]' % off),
    'mipsel-linux-gnu': lambda off: re.compile(r'lw\s+\$\d+, %d\(\$\d+\)' % off),
}
# Every probe of the source must appear in the assembly.
expected = len(re.findall(r'\bprobe_slot_\d+\(', open(probe).read()))
failed = False
for target, pattern in TARGETS.items():
    cmd = [clang, '--target=' + target, '-std=c++17', '-ffreestanding', '-O2', '-S', '-o', '-', probe]
    cmd += ['-I' + i for i in includes]
    asm = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    bodies = re.findall(r'^(probe_slot_(\d+)):(.*?)(?=^\S+:|\Z)', asm, re.S | re.M)
    if len(bodies) < expected:
        print('%s: probes not found' % target); failed = True; continue
    for _, slot, body in bodies:
        off = 4 * int(slot)
        ok = pattern(off).search(body) is not None
        print('%s slot %s: offset %d %s' % (target, slot, off, 'ok' if ok else 'MISSING'))
        failed |= not ok
sys.exit(1 if failed else 0)
