#!/usr/bin/env python3
"""Writes src/platform/boleto/fonte/NorvaBoletoSans{,-Bold}.ttf from the system's DejaVu Sans.

The boleto's text in DejaVu Sans outlines, cut down to what Qt's PDF writer handles fast. Qt
embeds each face anew in every document: it loads each used glyph with full hinting and looks
up all 65536 BMP code points in the face's cmap to write the text map. So these faces keep the
Latin, punctuation and currency glyphs with their outlines and advances unchanged, drop the
TrueType instructions (a PDF is never hinted) and carry one trimmed-array cmap (format 6),
which FreeType answers with one index instead of a search. maxSizeOfInstructions stays 1: a
face with no instructions at all would get FreeType's auto-hinter on every glyph instead.
The ligatures go (a format 6 cmap cannot reach U+FB01 to map them back to their text): "fi"
is printed as its two letters, and a PDF reader finds the words as typed.

Renamed as the Bitstream Vera licence asks of modified fonts (LICENSE beside the fonts).
Needs python3-fonttools, only to run this script: the fonts are kept in the tree.
Run: python3 scripts/fonte_boleto.py
"""
import pathlib

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_6

ORIGEM = pathlib.Path("/usr/share/fonts/truetype/dejavu")
DESTINO = pathlib.Path(__file__).resolve().parent.parent / "src/platform/boleto/fonte"
FAMILIA = "Norva Boleto Sans"
# Latin with its extensions, the general punctuation and the currency signs.
FAIXAS = [(0x20, 0x24F), (0x2000, 0x206F), (0x20A0, 0x20CF)]
# Every layout feature Qt applies to Latin text, less the ligatures.
RECURSOS = ["ccmp", "locl", "rlig", "kern", "mark", "mkmk"]


def gera(origem: str, destino: str, negrito: bool) -> None:
    opcoes = subset.Options()
    opcoes.hinting = False
    opcoes.notdef_outline = True
    opcoes.name_IDs = ["*"]
    opcoes.name_languages = ["*"]
    opcoes.layout_features = RECURSOS
    opcoes.drop_tables += ["FFTM", "MATH"]
    fonte = TTFont(ORIGEM / origem, recalcTimestamp=False)
    cortador = subset.Subsetter(opcoes)
    cortador.populate(unicodes=[c for a, b in FAIXAS for c in range(a, b + 1)])
    cortador.subset(fonte)

    fonte["maxp"].maxSizeOfInstructions = 1
    mapa = fonte.getBestCmap()
    tabelas = []
    for plataforma, codificacao in ((0, 3), (3, 1)):
        t = cmap_format_6(6)
        t.platformID, t.platEncID, t.language = plataforma, codificacao, 0
        t.cmap = {c: mapa.get(c, ".notdef") for c in range(min(mapa), max(mapa) + 1)}
        tabelas.append(t)
    fonte["cmap"].tables = tabelas

    postscript = FAMILIA.replace(" ", "") + ("-Bold" if negrito else "")
    nomes = {1: FAMILIA, 2: "Bold" if negrito else "Regular", 3: postscript,
             4: FAMILIA + (" Bold" if negrito else ""), 6: postscript, 16: FAMILIA,
             17: "Bold" if negrito else "Book"}
    for registro in fonte["name"].names:
        if registro.nameID in nomes:
            registro.string = nomes[registro.nameID]
    fonte.save(DESTINO / destino)


DESTINO.mkdir(parents=True, exist_ok=True)
gera("DejaVuSans.ttf", "NorvaBoletoSans.ttf", False)
gera("DejaVuSans-Bold.ttf", "NorvaBoletoSans-Bold.ttf", True)
