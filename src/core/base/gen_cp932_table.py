#!/usr/bin/env python3
"""Writes Cp932Table.cpp: the CP932 double-byte decoding table of the core.

Run once on a machine with ICU (libicuuc) and glibc; the output is committed, so neither the build nor
the program needs ICU. The table is ICU's "windows-932" mapping (round-trip and to-Unicode entries,
with a stop callback so unassigned codes stay unassigned). The script also checks that

  * glibc iconv "CP932" decodes every double-byte code the same way, and
  * the encoder rule of Text.cpp (first code in code order wins, except that the NEC-selected IBM
    extensions 0xED40-0xEEFC lose to any other code) gives exactly ICU's from-Unicode mapping,

and fails otherwise.

    python3 src/core/base/gen_cp932_table.py > src/core/base/Cp932Table.cpp
"""
import ctypes
import ctypes.util
import glob
import re
import sys

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = list(range(0x40, 0xFD))


def load_icu():
    path = sorted(glob.glob("/usr/lib/*/libicuuc.so.*[0-9]"))[0]
    lib = ctypes.CDLL(path)
    ver = re.search(r"\.so\.(\d+)", path).group(1)
    return lib, ver


icu, ver = load_icu()


def fn(name, restype, *argtypes):
    f = getattr(icu, name + "_" + ver)
    f.restype = restype
    f.argtypes = list(argtypes)
    return f


P = ctypes.c_void_p
PERR = ctypes.POINTER(ctypes.c_int)
ucnv_open = fn("ucnv_open", P, ctypes.c_char_p, PERR)
ucnv_reset = fn("ucnv_reset", None, P)
ucnv_toUChars = fn("ucnv_toUChars", ctypes.c_int32, P, P, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, PERR)
ucnv_fromUChars = fn("ucnv_fromUChars", ctypes.c_int32, P, ctypes.c_char_p, ctypes.c_int32, P, ctypes.c_int32, PERR)
ucnv_setToUCallBack = fn("ucnv_setToUCallBack", None, P, P, P, P, P, PERR)
ucnv_setFromUCallBack = fn("ucnv_setFromUCallBack", None, P, P, P, P, P, PERR)

err = ctypes.c_int(0)
cnv = ucnv_open(b"windows-932", ctypes.byref(err))
assert err.value <= 0 and cnv
ucnv_setToUCallBack(cnv, ctypes.cast(getattr(icu, "UCNV_TO_U_CALLBACK_STOP_" + ver), P), None, None, None,
                    ctypes.byref(err))
ucnv_setFromUCallBack(cnv, ctypes.cast(getattr(icu, "UCNV_FROM_U_CALLBACK_STOP_" + ver), P), None, None,
                      None, ctypes.byref(err))
assert err.value <= 0


def icu_decode(b):
    buf = (ctypes.c_uint16 * 8)()
    e = ctypes.c_int(0)
    n = ucnv_toUChars(cnv, buf, 8, b, len(b), ctypes.byref(e))
    ucnv_reset(cnv)
    if e.value > 0 or n != 1:
        return 0
    return buf[0]


def icu_encode(cp):
    src = (ctypes.c_uint16 * 1)(cp)
    out = ctypes.create_string_buffer(8)
    e = ctypes.c_int(0)
    n = ucnv_fromUChars(cnv, out, 8, src, 1, ctypes.byref(e))
    ucnv_reset(cnv)
    if e.value > 0 or n == 0:
        return None
    return out.raw[:n]


libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.iconv_open.restype = P
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [P, P, P, P, P]
cd = libc.iconv_open(b"UTF-16LE", b"CP932")


def iconv_decode(b):
    inbuf = ctypes.create_string_buffer(b, len(b))
    outbuf = ctypes.create_string_buffer(16)
    pin = ctypes.c_char_p(ctypes.addressof(inbuf))
    pout = ctypes.c_char_p(ctypes.addressof(outbuf))
    nin = ctypes.c_size_t(len(b))
    nout = ctypes.c_size_t(16)
    libc.iconv(cd, None, None, None, None)
    r = libc.iconv(cd, ctypes.byref(pin), ctypes.byref(nin), ctypes.byref(pout), ctypes.byref(nout))
    if r == ctypes.c_size_t(-1).value or nin.value != 0 or 16 - nout.value != 2:
        return 0
    return int.from_bytes(outbuf.raw[:2], "little")


table = {}
mismatches = []
for lead in LEADS:
    for trail in TRAILS:
        b = bytes([lead, trail])
        u = icu_decode(b) if trail != 0x7F else 0
        table[(lead, trail)] = u
        g = iconv_decode(b) if trail != 0x7F else 0
        if g != u:
            mismatches.append((b.hex(), hex(u), hex(g)))
if mismatches:
    sys.exit("ICU and glibc disagree on %d codes, e.g. %s" % (len(mismatches), mismatches[:10]))

# The encoder rule of Text.cpp, checked against ICU for the whole BMP. ICU also encodes U+F86F (a
# vendor private-use form of the numero sign) one way to 0x8782; Windows does not, and neither do we.
ICU_ONE_WAY = {0xF86F}
inverse = {}
for lead in LEADS:
    for trail in TRAILS:
        u = table[(lead, trail)]
        if not u:
            continue
        code = lead << 8 | trail
        nec_selected_ibm = 0xED40 <= code <= 0xEEFC
        if u not in inverse or (0xED40 <= inverse[u] <= 0xEEFC and not nec_selected_ibm):
            inverse[u] = code
for cp in range(0x80, 0x10000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    single = None
    if 0xFF61 <= cp <= 0xFF9F:
        single = bytes([cp - 0xFF61 + 0xA1])
    want = icu_encode(cp)
    if cp in ICU_ONE_WAY:
        continue
    have = single if single else (inverse[cp].to_bytes(2, "big") if cp in inverse else None)
    if want != have:
        sys.exit("encoder rule differs from ICU at U+%04X: ICU %r, rule %r" % (cp, want, have))

out = sys.stdout
out.write("// Generated by gen_cp932_table.py from ICU's windows-932 mapping (checked against glibc iconv\n")
out.write("// CP932); do not edit. Row = lead byte (0x81-0x9F, then 0xE0-0xFC), column = trail byte - 0x40\n")
out.write("// (0x40-0xFC); 0 marks an unassigned code.\n\n")
out.write('#include "base/Cp932Table.h"\n\nnamespace veritan::cp932 {\n\n// clang-format off\n')
out.write("const uint16_t kDoubleByteToUnicode[kLeadCount][kTrailCount] = {\n")
for lead in LEADS:
    row = [table[(lead, t)] for t in TRAILS]
    out.write("    // 0x%02X\n    {" % lead)
    parts = ["0x%04X" % u for u in row]
    chunks = [", ".join(parts[i:i + 12]) for i in range(0, len(parts), 12)]
    out.write((",\n     ").join(chunks))
    out.write("},\n")
out.write("};\n// clang-format on\n\n} // namespace veritan::cp932\n")
