#!/usr/bin/env python3
"""Builds common/data/SearchInitials.txt, the search-initials table.

One upper-case letter per ideograph U+4E00..U+9FA5 (20902 entries): the
first letter of the character's Mandarin reading in Hanyu Pinyin, taken from
the Unihan readings (kMandarin, else kHanyuPinyin); "U" for a character with
no reading. Characters with several readings get the letter of the reading
names are usually read with; those are listed in OVERRIDES.

Run by hand (needs Debian's unicode-data package):
    tools/gen_search_initials.py [/usr/share/unicode/Unihan_Readings.txt.bz2]
It writes the table and prints the entries per letter.
"""
import bz2
import collections
import os
import sys
import unicodedata

FIRST = 0x4E00
LAST = 0x9FA5
LINE = 100

# Readings chosen over the first Unihan reading: the letter a name is searched by.
OVERRIDES = {
    0x884C: "H",  # 行 hang (not xing)
    0x957F: "Z",  # 长 zhang (not chang)
    0x66FE: "C",  # 曾 ceng, the surname (not zeng)
    0x5355: "D",  # 单 dan (not shan)
}

# Entries per letter of the client's original table; public readings cannot
# reproduce them exactly, so they are printed as a check only.
EXPECTED_COUNTS = {
    "Y": 2161, "Z": 1966, "L": 1548, "X": 1467, "J": 1439, "S": 1316, "C": 1111, "Q": 1083,
    "H": 985, "T": 941, "D": 877, "M": 798, "B": 771, "G": 715, "P": 712, "W": 656,
    "F": 596, "K": 573, "N": 463, "R": 332, "A": 162, "E": 157, "U": 39, "O": 34,
}


def initial(reading):
    base = unicodedata.normalize("NFD", reading.strip())
    for ch in base:
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    return None


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2"
    mandarin = {}
    hanyu = {}
    with bz2.open(source, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            cp = int(code[2:], 16)
            if not FIRST <= cp <= LAST:
                continue
            if field == "kMandarin":
                mandarin[cp] = value.split()[0]
            elif field == "kHanyuPinyin":
                # "10019.020:tiàn,tián 10020.030:..." : first reading of the first entry
                first = value.split()[0]
                hanyu[cp] = first.split(":", 1)[1].split(",")[0]

    letters = []
    for cp in range(FIRST, LAST + 1):
        letter = OVERRIDES.get(cp)
        if letter is None:
            reading = mandarin.get(cp) or hanyu.get(cp)
            letter = initial(reading) if reading else None
        letters.append(letter or "U")

    table = "".join(letters)
    assert len(table) == LAST - FIRST + 1
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common", "data",
                       "SearchInitials.txt")
    with open(out, "w", encoding="ascii", newline="\n") as f:
        for i in range(0, len(table), LINE):
            f.write(table[i:i + LINE] + "\n")

    counts = collections.Counter(table)
    print("entries:", len(table))
    print("letter  count  expected  difference")
    for letter, expected in EXPECTED_COUNTS.items():
        n = counts.get(letter, 0)
        print("%-6s %6d %9d %+11d" % (letter, n, expected, n - expected))
    print("entries off their expected letter (at least):",
          sum(abs(counts.get(k, 0) - v) for k, v in EXPECTED_COUNTS.items()) // 2)


if __name__ == "__main__":
    main()
