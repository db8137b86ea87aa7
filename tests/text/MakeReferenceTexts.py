#!/usr/bin/env python3
"""Writes ReferenceTexts.inc: texts in several scripts, encoded by Python's codecs, with their
character counts, their upper- and lower-case forms and a search, as the string operations
should find them.

    python3 tests/text/MakeReferenceTexts.py > tests/text/ReferenceTexts.inc
"""

import sys

ENCODINGS = {
    "ascii": 0x0600, "utf_8": 0x08000100, "utf_16_le": 0x0100, "utf_16_be": 0x10000100,
    "utf_32_le": 0x1C000100, "utf_32_be": 0x18000100, "mac_roman": 0x0000,
    "cp1252": 0x0500, "iso8859_15": 0x020F, "latin_1": 0x0201, "cp1250": 0x0501,
    "iso8859_2": 0x0202, "mac_latin2": 0x001D, "koi8_r": 0x0A02, "cp1251": 0x0502,
    "mac_cyrillic": 0x0007, "iso8859_5": 0x0205, "cp866": 0x041B, "cp1253": 0x0503,
    "iso8859_7": 0x0207, "shift_jis": 0x0A01, "euc_jp": 0x0920, "gbk": 0x0631,
    "gb2312": 0x0930, "big5": 0x0A03, "euc_kr": 0x0940, "cp1255": 0x0505,
    "iso8859_8": 0x0208, "cp1256": 0x0506,
}
UNIT_SIZE = {"utf_16_le": 2, "utf_16_be": 2, "utf_32_le": 4, "utf_32_be": 4}
DOUBLE_BYTE = {"shift_jis", "euc_jp", "gbk", "gb2312", "big5", "euc_kr"}

# (text, needle found in it, encodings)
TEXTS = [
    ("Hello, World", "o, w", ["ascii", "utf_8", "mac_roman", "utf_16_le", "utf_16_be",
                              "utf_32_le", "utf_32_be"]),
    ("Ça déjà vu, naïve Œuvre", "ÏVE", ["utf_8", "mac_roman", "cp1252", "iso8859_15",
                                        "utf_16_be", "utf_32_le"]),
    ("Żółć gęślą jaźń", "ĘŚL", ["utf_8", "cp1250", "iso8859_2", "mac_latin2"]),
    ("Съешь же ещё этих мягких булок", "ЭТИХ", ["utf_8", "koi8_r", "cp1251", "mac_cyrillic",
                                              "iso8859_5", "cp866", "utf_16_le"]),
    ("Ελληνικά γράμματα", "ΓΡΆΜ", ["utf_8", "cp1253", "iso8859_7", "utf_32_be"]),
    ("日本語のテキスト ABC abc", "テキスト aBc", ["utf_8", "shift_jis", "euc_jp", "utf_16_be"]),
    ("简体中文 Test", "文 tE", ["utf_8", "gbk", "gb2312"]),
    ("繁體中文 Test", "中文 TEST", ["utf_8", "big5"]),
    ("한국어 텍스트 Abc", "트 aB", ["utf_8", "euc_kr", "utf_16_le"]),
    ("שלום עולם", "עול", ["utf_8", "cp1255", "iso8859_8"]),
    ("مرحبا بالعالم", "بال", ["utf_8", "cp1256"]),
    ("Þórður Æsir", "ÆSIR", ["utf_8", "latin_1"]),
    ("Smile 😀 ok", "😀 OK", ["utf_8", "utf_16_le", "utf_32_le"]),
]


def simple(mapping, c):
    mapped = mapping(c)
    return mapped if len(mapped) == 1 and ord(mapped) < 0x10000 else c


def case_changed(text, codec, mapping):
    """The text with each character's simple case mapping that the encoding can hold in the
    same way: any for Unicode forms, one byte for one byte, only ASCII in two-byte encodings."""
    out = []
    for c in text:
        m = simple(mapping, c)
        if codec in DOUBLE_BYTE and not c.isascii():
            m = c
        elif codec not in UNIT_SIZE and codec != "utf_8":
            try:
                if len(m.encode(codec)) != len(c.encode(codec)):
                    m = c
            except UnicodeEncodeError:
                m = c
        out.append(m)
    return "".join(out)


def characters(text, codec):
    if codec in UNIT_SIZE:
        return len(text.encode(codec)) // UNIT_SIZE[codec]
    if codec in DOUBLE_BYTE or codec == "utf_8":
        return len(text)
    return len(text.encode(codec))


def literal(data):
    return '"' + "".join("\\x%02X" % b for b in data) + '"'


def bytes_arg(data):
    return "%s, %d" % (literal(data), len(data))


print("// Written by MakeReferenceTexts.py from Python %s's codecs and Unicode %s." %
      (sys.version.split()[0], __import__("unicodedata").unidata_version))
print("//")
print("// REFERENCE_TEXT(encoding, codec, text, UTF-8, characters, upper, lower, needle,")
print("//                position of the needle ignoring case)")
for text, needle, codecs in TEXTS:
    at = text.lower().find(needle.lower())
    assert at >= 0, (text, needle)
    for codec in codecs:
        encoded = text.encode(codec)
        upper = case_changed(text, codec, str.upper).encode(codec)
        lower = case_changed(text, codec, str.lower).encode(codec)
        print("REFERENCE_TEXT(0x%08X, \"%s\", %s, %s, %d, %s, %s, %s, %d)" % (
            ENCODINGS[codec], codec, bytes_arg(encoded), bytes_arg(text.encode("utf_8")),
            characters(text, codec), bytes_arg(upper), bytes_arg(lower),
            bytes_arg(needle.encode(codec)), characters(text[:at], codec) + 1))
