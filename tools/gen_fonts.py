#!/usr/bin/env python3
"""Collects the app's font files into assets/fonts and builds "Inter Tabular".

Qt cannot switch OpenType features on, so the tabular-figures family is made
here: in a copy of each Inter weight the digits are remapped to their "tnum"
alternates and the family is renamed. Output is committed; rerun after a
change of the inputs (cmake --build <dir> --target velunor_fonts).

Inputs: Debian fonts-inter and fonts-hosny-amiri, and the pinned @fontsource
packages in tools/node_modules. The web fonts are stored decompressed (plain
TrueType): a WOFF2 file is decompressed on every start and again whenever a face
is opened for drawing, which showed in the start-up time. Decompressing needs
python3-brotli.
"""
import argparse
import pathlib
import shutil

from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONTSOURCE = ROOT / "tools" / "node_modules" / "@fontsource"
INTER_DIR = pathlib.Path("/usr/share/fonts/opentype/inter")
AMIRI_DIR = pathlib.Path("/usr/share/fonts/opentype/fonts-hosny-amiri")

INTER_WEIGHTS = ["Light", "Regular", "Medium", "SemiBold", "Bold"]

# (package, file stem inside files/) — only the subsets the app's texts need,
# so one family never has two files for the same weight.
FONTSOURCE_FILES = [
    ("instrument-serif", "instrument-serif-latin-400-normal"),
    ("poppins", "poppins-latin-300-normal"),
    ("poppins", "poppins-latin-400-normal"),
    ("poppins", "poppins-latin-500-normal"),
    ("poppins", "poppins-latin-600-normal"),
    ("poppins", "poppins-latin-700-normal"),
    ("reem-kufi", "reem-kufi-arabic-400-normal"),
    ("reem-kufi", "reem-kufi-arabic-500-normal"),
    ("reem-kufi", "reem-kufi-arabic-600-normal"),
    ("reem-kufi", "reem-kufi-arabic-700-normal"),
    ("amiri-quran", "amiri-quran-arabic-400-normal"),
    # The achievement badges' glyphs; their code points come from this file's cmap.
    ("material-icons-round", "material-icons-round-latin-400-normal"),
    # Transliterations in the library readers.
    ("noto-sans", "noto-sans-latin-400-italic"),
]

AMIRI_FILES = ["Amiri-Regular.ttf", "Amiri-Bold.ttf"]

DIGITS = "0123456789"


def tnum_mapping(font):
    """The single substitutions of the font's "tnum" feature."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:
                    sub = sub.ExtSubTable
                mapping.update(getattr(sub, "mapping", {}) or {})
    return mapping


def rename_family(font, family, style):
    names = font["name"]
    full = f"{family} {style}" if style != "Regular" else family
    postscript = family.replace(" ", "") + "-" + style
    for record in list(names.names):
        if record.nameID in (16, 17):
            names.removeNames(nameID=record.nameID)
    names.setName(family, 1, 3, 1, 0x409)
    names.setName(style if style in ("Regular", "Bold") else "Regular", 2, 3, 1, 0x409)
    names.setName(full, 4, 3, 1, 0x409)
    names.setName(postscript, 6, 3, 1, 0x409)
    names.setName(family, 16, 3, 1, 0x409)
    names.setName(style, 17, 3, 1, 0x409)
    # Mac-platform duplicates would keep the old family alive in some loaders.
    names.names = [r for r in names.names if r.platformID == 3]
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = full


def make_tabular(source, target, style):
    font = TTFont(source)
    mapping = tnum_mapping(font)
    remapped = 0
    for table in font["cmap"].tables:
        for code in [ord(d) for d in DIGITS]:
            glyph = table.cmap.get(code)
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
                remapped += 1
    if remapped == 0:
        raise SystemExit(f"{source}: no tnum alternates for the digits")
    # Some weights ship a tabular "4" a few units narrower; give every digit
    # the same advance so columns of times line up exactly.
    cmap = font.getBestCmap()
    metrics = font["hmtx"].metrics
    digits = {cmap[ord(d)] for d in DIGITS}
    advance = max(metrics[g][0] for g in digits)
    for glyph in digits:
        metrics[glyph] = (advance, metrics[glyph][1])
    rename_family(font, "Inter Tabular", style)
    font.save(target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=str(ROOT / "assets" / "fonts"))
    out = pathlib.Path(parser.parse_args().out)
    for sub in ("inter", "inter_tabular", "instrument_serif", "poppins", "reem_kufi", "amiri", "amiri_quran",
                "material_icons_round", "noto_sans"):
        (out / sub).mkdir(parents=True, exist_ok=True)

    for weight in INTER_WEIGHTS:
        source = INTER_DIR / f"Inter-{weight}.otf"
        shutil.copyfile(source, out / "inter" / source.name)
        make_tabular(source, out / "inter_tabular" / f"InterTabular-{weight}.otf", weight)

    for package, stem in FONTSOURCE_FILES:
        font = TTFont(FONTSOURCE / package / "files" / f"{stem}.woff2")
        font.flavor = None
        font.save(out / package.replace("-", "_") / f"{stem}.ttf")

    for name in AMIRI_FILES:
        shutil.copyfile(AMIRI_DIR / name, out / "amiri" / name)


if __name__ == "__main__":
    main()
