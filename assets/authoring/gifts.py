"""The 49 gift pictures in six kinds: drinks 1-8, food 9-16, hookahs 17-24, fun 25-32, dating 33-40, special 41-49."""
import math

from svglib import GOLD, coin, lin, rad, star_points, suit_path, text, uid, write

S = 160


def _shadow():
    return '<ellipse cx="80" cy="146" rx="50" ry="9" fill="#000" opacity="0.28"/>'


def grad(c1, c2, vertical=True):
    g = uid()
    return g, lin(g, [(0, c1), (1, c2)], 0, 0, 0 if vertical else 1, 1 if vertical else 0)


# ---- drinks
def tea():
    g, d = grad("#e0401a", "#7a1400")
    return d, ('<ellipse cx="80" cy="138" rx="46" ry="10" fill="#d9d9d9" stroke="#888" stroke-width="2"/>'
               f'<path d="M58 40 Q50 80 64 96 Q52 112 60 136 H100 Q108 112 96 96 Q110 80 102 40 Z" fill="#fff" fill-opacity="0.5" stroke="#9ab" stroke-width="3"/>'
               f'<path d="M60 56 Q54 82 66 96 Q56 112 62 132 H98 Q104 112 94 96 Q106 82 100 56 Z" fill="url(#{g})"/>'
               '<path d="M66 50 Q62 80 70 92" stroke="#fff" stroke-width="4" opacity="0.6" fill="none"/>')


def coffee():
    return "", ('<ellipse cx="80" cy="136" rx="52" ry="11" fill="#f0e6d0" stroke="#a08050" stroke-width="3"/>'
                '<path d="M46 70 H114 L106 126 Q80 138 54 126 Z" fill="#fff" stroke="#a08050" stroke-width="3"/>'
                '<path d="M112 82 Q134 84 128 102 Q122 116 106 112" fill="none" stroke="#a08050" stroke-width="6"/>'
                '<ellipse cx="80" cy="70" rx="34" ry="8" fill="#4a2810"/>'
                '<path d="M50 90 H110" stroke="#c0141b" stroke-width="6"/>'
                '<path d="M70 56 Q62 44 72 34 M88 56 Q80 44 90 32" stroke="#bbb" stroke-width="4" fill="none" stroke-linecap="round"/>')


def juice(col, col2, straw="#e8392c"):
    g, d = grad(col, col2)
    return d, (f'<path d="M52 48 H108 L100 134 Q80 142 60 134 Z" fill="#fff" fill-opacity="0.4" stroke="#9ab" stroke-width="3"/>'
               f'<path d="M55 64 H105 L99 130 Q80 138 61 130 Z" fill="url(#{g})"/>'
               f'<path d="M92 24 L84 110" stroke="{straw}" stroke-width="7" stroke-linecap="round"/>'
               f'<circle cx="104" cy="52" r="14" fill="#ffe066" stroke="#c9a200" stroke-width="3"/><path d="M104 40 V64 M92 52 H116" stroke="#c9a200" stroke-width="2"/>')


def can(col):
    g, d = grad(col, "#333", False)
    g2 = uid()
    d += lin(g2, [(0, "#ffffff", 0.0), (0.35, "#ffffff", 0.6), (0.5, "#ffffff", 0)], 0, 0, 1, 0)
    return d, (f'<rect x="52" y="34" width="56" height="104" rx="10" fill="{col}" stroke="#222" stroke-width="3"/>'
               f'<rect x="52" y="34" width="56" height="104" rx="10" fill="url(#{g2})"/>'
               '<ellipse cx="80" cy="36" rx="28" ry="7" fill="#ccc" stroke="#666" stroke-width="2"/>'
               f'<polygon points="{star_points(80, 88, 18, 8)}" fill="#fff"/>')


def cocktail():
    return "", ('<path d="M40 46 H120 L80 96 Z" fill="#ff6aa8" stroke="#9ab" stroke-width="3"/>'
                '<path d="M80 96 V132 M58 136 H102" stroke="#9ab" stroke-width="5" stroke-linecap="round"/>'
                '<circle cx="106" cy="44" r="12" fill="#4cc22b"/><path d="M60 30 L90 70" stroke="#ffd820" stroke-width="4"/><circle cx="60" cy="30" r="7" fill="#e8392c"/>')


def shake():
    return "", ('<path d="M54 56 H106 L98 136 H62 Z" fill="#ffb3d0" stroke="#c06080" stroke-width="3"/>'
                '<path d="M50 56 Q50 30 80 30 Q110 30 110 56 Z" fill="#fff" stroke="#ccc" stroke-width="3"/>'
                '<circle cx="80" cy="26" r="9" fill="#e8392c"/><path d="M96 10 L88 60" stroke="#2f94ec" stroke-width="6" stroke-linecap="round"/>')


# ---- food
def burger():
    return "", ('<path d="M36 78 Q36 36 80 36 Q124 36 124 78 Z" fill="#e59a3a" stroke="#8a4a10" stroke-width="3"/>'
                + "".join(f'<ellipse cx="{x}" cy="{y}" rx="3" ry="2" fill="#fff3c0"/>' for x, y in ((60, 56), (80, 48), (100, 58), (72, 66), (92, 68)))
                + '<path d="M32 84 Q56 96 80 84 Q104 96 128 84 L128 90 H32 Z" fill="#4cc22b"/>'
                '<rect x="34" y="90" width="92" height="16" rx="8" fill="#6b3010"/>'
                '<path d="M34 106 H126 L118 114 L108 106 L96 116 L84 106 L72 116 L60 106 L48 114 Z" fill="#ffd820"/>'
                '<path d="M36 112 H124 Q124 134 80 134 Q36 134 36 112 Z" fill="#e59a3a" stroke="#8a4a10" stroke-width="3"/>')


def pizza():
    return "", ('<path d="M80 136 L30 40 Q80 22 130 40 Z" fill="#ffd36a" stroke="#b87000" stroke-width="3"/>'
                '<path d="M30 40 Q80 22 130 40 L126 50 Q80 32 34 50 Z" fill="#c98a3a"/>'
                + "".join(f'<circle cx="{x}" cy="{y}" r="9" fill="#c0141b"/>' for x, y in ((64, 62), (96, 64), (80, 92), (72, 112 - 10))))


def cake():
    return "", ('<path d="M40 70 L120 70 L120 128 L40 128 Z" fill="#ffd9e6" stroke="#c06080" stroke-width="3"/>'
                '<rect x="40" y="92" width="80" height="10" fill="#e8396c"/>'
                '<path d="M36 70 Q48 56 60 70 Q72 56 84 70 Q96 56 108 70 Q120 56 124 70 Z" fill="#fff" stroke="#ddd" stroke-width="2"/>'
                '<rect x="76" y="34" width="8" height="28" fill="#2f94ec"/><path d="M80 20 Q88 30 80 36 Q72 30 80 20 Z" fill="#ffb000"/>')


def donut():
    return "", ('<circle cx="80" cy="84" r="50" fill="#d8944a" stroke="#8a4a10" stroke-width="3"/>'
                '<path d="M34 78 Q40 38 80 36 Q124 38 128 80 Q118 92 108 84 Q96 96 84 86 Q70 98 58 86 Q44 96 34 78 Z" fill="#ff7ab0"/>'
                '<circle cx="80" cy="84" r="16" fill="#fff" stroke="#8a4a10" stroke-width="3"/>'
                + "".join(f'<rect x="{x}" y="{y}" width="10" height="3" rx="1.5" fill="{c}" transform="rotate({r} {x} {y})"/>' for x, y, c, r in ((56, 54, "#ffd820", 30), (96, 50, "#2f94ec", -20), (110, 70, "#4cc22b", 60), (60, 72, "#fff", -40), (84, 48, "#4cc22b", 10))))


def icecream():
    return "", ('<path d="M54 76 L80 142 L106 76 Z" fill="#e0a860" stroke="#8a5a20" stroke-width="3"/>'
                '<path d="M60 88 L98 84 M64 104 L94 98 M70 120 L90 116" stroke="#8a5a20" stroke-width="2"/>'
                '<circle cx="66" cy="66" r="22" fill="#ffb3d0"/><circle cx="94" cy="66" r="22" fill="#fff3c0"/><circle cx="80" cy="44" r="22" fill="#7a4020"/>'
                '<circle cx="80" cy="24" r="7" fill="#c0141b"/>')


def simit():
    return "", ('<circle cx="80" cy="84" r="52" fill="none" stroke="#b86a20" stroke-width="30"/>'
                '<circle cx="80" cy="84" r="52" fill="none" stroke="#d8944a" stroke-width="20" stroke-dasharray="14 6"/>'
                + "".join(f'<ellipse cx="{80 + 52 * math.cos(a):.1f}" cy="{84 + 52 * math.sin(a):.1f}" rx="2.5" ry="1.5" fill="#fff3c0"/>' for a in [i * 0.5 for i in range(13)]))


def kebab():
    return "", ('<path d="M24 130 L140 28" stroke="#999" stroke-width="6" stroke-linecap="round"/>'
                + "".join(f'<rect x="{36 + i * 20}" y="{104 - i * 18}" width="22" height="22" rx="6" fill="{c}" transform="rotate(-41 {47 + i * 20} {115 - i * 18})"/>'
                          for i, c in enumerate(("#8a3a10", "#e8392c", "#8a3a10", "#4cc22b", "#8a3a10"))))


def cookie():
    return "", ('<circle cx="80" cy="84" r="52" fill="#e0a860" stroke="#8a5a20" stroke-width="3"/>'
                + "".join(f'<circle cx="{x}" cy="{y}" r="7" fill="#4a2810"/>' for x, y in ((60, 64), (96, 60), (80, 88), (58, 104), (104, 100), (84, 118))))


# ---- hookah
def hookah(col, col2):
    g, d = grad(col, col2)
    return d, (f'<path d="M80 60 V30" stroke="#c9a23a" stroke-width="8"/>'
               '<path d="M60 30 H100 L92 18 H68 Z" fill="#6b6b6b" stroke="#333" stroke-width="2"/>'
               '<ellipse cx="80" cy="64" rx="22" ry="6" fill="#c9a23a"/>'
               f'<path d="M80 70 Q46 84 46 112 Q46 140 80 140 Q114 140 114 112 Q114 84 80 70 Z" fill="url(#{g})" stroke="#222" stroke-width="3"/>'
               '<path d="M62 96 Q58 112 66 126" stroke="#fff" stroke-width="5" opacity="0.45" fill="none" stroke-linecap="round"/>'
               '<path d="M92 76 Q130 70 132 96 Q134 120 122 130" stroke="#3a3a3a" stroke-width="6" fill="none" stroke-linecap="round"/>'
               '<path d="M72 14 Q66 4 76 0 M88 14 Q94 4 86 -2" stroke="#ccc" stroke-width="3" fill="none"/>')


# ---- fun
def balloon():
    return "", ('<path d="M80 112 Q70 130 84 146" stroke="#666" stroke-width="2" fill="none"/>'
                '<ellipse cx="80" cy="64" rx="40" ry="48" fill="#e8392c" stroke="#8c1209" stroke-width="3"/>'
                '<path d="M74 110 H86 L80 118 Z" fill="#8c1209"/><ellipse cx="66" cy="46" rx="9" ry="14" fill="#fff" opacity="0.5"/>')


def guitar():
    return "", ('<g transform="rotate(-35 80 80)"><rect x="74" y="6" width="12" height="70" fill="#6b3d17"/>'
                '<rect x="70" y="0" width="20" height="14" rx="3" fill="#3f220b"/>'
                '<path d="M80 70 Q52 70 54 96 Q40 104 44 124 Q50 148 80 148 Q110 148 116 124 Q120 104 106 96 Q108 70 80 70 Z" fill="#e0902a" stroke="#6b3d17" stroke-width="3"/>'
                '<circle cx="80" cy="110" r="10" fill="#3f220b"/><rect x="68" y="128" width="24" height="6" fill="#3f220b"/></g>')


def ball():
    b = '<circle cx="80" cy="80" r="56" fill="#fff" stroke="#222" stroke-width="3"/>'
    b += f'<polygon points="{star_points(80, 80, 20, 20, 5)}" fill="#222"/>'
    for i in range(5):
        a = math.radians(-90 + i * 72)
        x, y = 80 + 46 * math.cos(a), 80 + 46 * math.sin(a)
        b += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="11" fill="#222"/>'
    return "", b


def teddy(col="#b8733a"):
    return "", (f'<circle cx="48" cy="40" r="16" fill="{col}" stroke="#5e3410" stroke-width="3"/><circle cx="112" cy="40" r="16" fill="{col}" stroke="#5e3410" stroke-width="3"/>'
                f'<ellipse cx="80" cy="118" rx="42" ry="30" fill="{col}" stroke="#5e3410" stroke-width="3"/>'
                f'<circle cx="80" cy="64" r="38" fill="{col}" stroke="#5e3410" stroke-width="3"/>'
                '<ellipse cx="80" cy="76" rx="16" ry="12" fill="#f0d0a0"/><circle cx="80" cy="70" r="5" fill="#222"/>'
                '<circle cx="66" cy="56" r="4" fill="#222"/><circle cx="94" cy="56" r="4" fill="#222"/>'
                '<path d="M58 96 L80 106 L102 96 L102 112 L80 104 L58 112 Z" fill="#e8392c"/>')


def dice():
    b = ""
    for cx, cy, r, pips in ((58, 92, -12, 5), (104, 70, 14, 3)):
        b += f'<g transform="rotate({r} {cx} {cy})"><rect x="{cx - 30}" y="{cy - 30}" width="60" height="60" rx="12" fill="#fff" stroke="#555" stroke-width="3"/>'
        sp = {3: [(-1, -1), (0, 0), (1, 1)], 5: [(-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)]}[pips]
        b += "".join(f'<circle cx="{cx + x * 16}" cy="{cy + y * 16}" r="6" fill="#c0141b"/>' for x, y in sp) + "</g>"
    return "", b


def gamepad():
    return "", ('<path d="M36 60 H124 Q148 60 146 100 Q144 132 124 128 Q110 124 104 108 H56 Q50 124 36 128 Q16 132 14 100 Q12 60 36 60 Z" fill="#3a3a3a" stroke="#111" stroke-width="3"/>'
                '<path d="M40 84 H60 M50 74 V94" stroke="#fff" stroke-width="7" stroke-linecap="round"/>'
                '<circle cx="108" cy="78" r="7" fill="#e8392c"/><circle cx="122" cy="92" r="7" fill="#4cc22b"/><circle cx="94" cy="92" r="7" fill="#2f94ec"/><circle cx="108" cy="104" r="7" fill="#ffd820"/>')


def party_hat():
    return "", ('<path d="M80 14 L124 136 H36 Z" fill="#2f94ec" stroke="#0a2f66" stroke-width="3"/>'
                '<path d="M66 54 L94 50 M56 82 L104 76 M46 110 L114 104" stroke="#ffd820" stroke-width="8"/>'
                '<circle cx="80" cy="14" r="10" fill="#e8392c"/>'
                '<path d="M36 136 Q48 126 58 136 Q70 126 80 136 Q92 126 102 136 Q114 126 124 136" stroke="#fff" stroke-width="5" fill="none"/>')


def kite():
    return "", ('<path d="M80 10 L126 60 L80 124 L34 60 Z" fill="#ffd820" stroke="#a86a00" stroke-width="3"/>'
                '<path d="M80 10 L80 124 M34 60 H126" stroke="#a86a00" stroke-width="2"/>'
                '<path d="M80 10 L126 60 L80 60 Z" fill="#e8392c"/><path d="M34 60 L80 124 L80 60 Z" fill="#2f94ec"/>'
                '<path d="M80 124 Q70 136 84 142 Q96 150 86 158" stroke="#666" stroke-width="2" fill="none"/>')


# ---- dating
def rose():
    return "", ('<path d="M80 82 Q76 120 84 150" stroke="#1f7a2a" stroke-width="6" fill="none"/>'
                '<path d="M82 112 Q104 98 112 112 Q98 124 82 116 Z" fill="#2fa03a"/>'
                '<path d="M52 50 Q52 86 80 88 Q108 86 108 50 Q94 62 80 44 Q66 62 52 50 Z" fill="#c0141b" stroke="#6a0a0e" stroke-width="3"/>'
                '<path d="M62 44 Q80 20 98 44 Q88 58 80 48 Q72 58 62 44 Z" fill="#e8392c" stroke="#6a0a0e" stroke-width="3"/>')


def heart_box():
    return "", (suit_path("HEART", 80, 84, 120, "#8c1209") + suit_path("HEART", 80, 80, 108, "#e8392c")
                + '<path d="M80 30 V130 M26 60 Q80 80 134 60" stroke="#ffd820" stroke-width="6" fill="none"/>'
                '<circle cx="80" cy="58" r="9" fill="#ffd820"/>')


def ring():
    return "", ('<circle cx="80" cy="100" r="40" fill="none" stroke="#ffcf1a" stroke-width="10"/>'
                '<circle cx="80" cy="100" r="40" fill="none" stroke="#a86a00" stroke-width="2"/>'
                '<path d="M62 48 L72 34 H88 L98 48 L80 70 Z" fill="#bfefff" stroke="#3f8ab0" stroke-width="3"/>'
                '<path d="M62 48 H98 M72 34 L80 48 L88 34 M80 48 V70" stroke="#3f8ab0" stroke-width="1.5"/>')


def letter():
    return "", ('<rect x="22" y="44" width="116" height="80" rx="6" fill="#fff8e8" stroke="#a08050" stroke-width="3"/>'
                '<path d="M24 46 L80 94 L136 46" fill="none" stroke="#a08050" stroke-width="3"/>'
                + suit_path("HEART", 80, 92, 34, "#e8392c"))


def perfume():
    return "", ('<rect x="70" y="22" width="20" height="22" rx="3" fill="#c9a23a"/>'
                '<path d="M44 52 H116 Q126 52 126 64 V126 Q126 138 114 138 H46 Q34 138 34 126 V64 Q34 52 44 52 Z" fill="#ff8ac0" fill-opacity="0.85" stroke="#a03070" stroke-width="3"/>'
                '<rect x="50" y="78" width="60" height="30" rx="4" fill="#fff" opacity="0.8"/>' + suit_path("HEART", 80, 93, 18, "#e8396c"))


def bouquet():
    b = '<path d="M56 150 L80 90 L104 150 Z" fill="#4cc22b" stroke="#1f7a2a" stroke-width="3"/>'
    for x, y, c in ((60, 66, "#e8392c"), (100, 66, "#ff8ac0"), (80, 50, "#ffd820"), (68, 88, "#ff8ac0"), (94, 88, "#e8392c")):
        b += f'<circle cx="{x}" cy="{y}" r="16" fill="{c}" stroke="#6a0a0e" stroke-width="2"/><circle cx="{x}" cy="{y}" r="5" fill="#fff3c0"/>'
    return "", b + '<path d="M66 122 L94 122 L80 112 Z" fill="#e8396c"/>'


def lipstick():
    return "", ('<rect x="56" y="86" width="48" height="60" rx="6" fill="#c9a23a" stroke="#7a4e00" stroke-width="3"/>'
                '<rect x="62" y="58" width="36" height="32" fill="#e0e0e0" stroke="#888" stroke-width="2"/>'
                '<path d="M64 58 V30 L96 16 V58 Z" fill="#c0141b" stroke="#6a0a0e" stroke-width="3"/>')


# ---- special
def car():
    return "", ('<path d="M16 104 Q18 84 40 80 L58 56 H104 L124 80 Q144 84 146 104 V116 H16 Z" fill="#e8392c" stroke="#6a0a0e" stroke-width="3"/>'
                '<path d="M64 62 H100 L114 80 H52 Z" fill="#bfefff" stroke="#6a0a0e" stroke-width="2"/>'
                '<circle cx="46" cy="118" r="16" fill="#222"/><circle cx="46" cy="118" r="7" fill="#ccc"/>'
                '<circle cx="116" cy="118" r="16" fill="#222"/><circle cx="116" cy="118" r="7" fill="#ccc"/>'
                '<rect x="134" y="94" width="10" height="6" fill="#ffe066"/>')


def yacht():
    return "", ('<path d="M80 20 V100 L40 100 Z" fill="#fff" stroke="#666" stroke-width="3"/>'
                '<path d="M86 34 L126 96 H86 Z" fill="#ffd820" stroke="#a86a00" stroke-width="3"/>'
                '<path d="M20 104 H140 L124 130 H36 Z" fill="#1457b5" stroke="#0a2f66" stroke-width="3"/>'
                '<path d="M10 138 Q30 128 50 138 T90 138 T130 138 T170 138" stroke="#2f94ec" stroke-width="5" fill="none"/>')


def crown():
    g, d = grad(GOLD[0], GOLD[2])
    return d, (f'<path d="M24 120 L20 48 L52 80 L80 30 L108 80 L140 48 L136 120 Z" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="4" stroke-linejoin="round"/>'
               f'<rect x="24" y="116" width="112" height="20" rx="4" fill="{GOLD[2]}" stroke="{GOLD[3]}" stroke-width="3"/>'
               '<circle cx="80" cy="30" r="9" fill="#2f94ec"/><circle cx="20" cy="48" r="8" fill="#e8392c"/><circle cx="140" cy="48" r="8" fill="#e8392c"/>'
               '<circle cx="80" cy="96" r="10" fill="#4cc22b"/>')


def gold_bars():
    g, d = grad(GOLD[0], GOLD[2])
    b = ""
    for x, y in ((24, 96), (84, 96), (54, 62)):
        b += (f'<path d="M{x} {y + 34} L{x + 10} {y} H{x + 46} L{x + 56} {y + 34} Z" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="3"/>'
              f'<path d="M{x + 14} {y + 6} H{x + 42}" stroke="#fff" stroke-width="3" opacity="0.6"/>')
    return d, b


def diamond():
    return "", ('<path d="M40 54 L58 30 H102 L120 54 L80 134 Z" fill="#9fe8ff" stroke="#2a6a9a" stroke-width="3"/>'
                '<path d="M40 54 H120 M58 30 L70 54 L80 30 L90 54 L102 30 M70 54 L80 134 L90 54" stroke="#2a6a9a" stroke-width="2" fill="none"/>'
                '<path d="M60 36 L66 50" stroke="#fff" stroke-width="4"/>')


def plane():
    return "", ('<path d="M20 86 Q20 74 36 74 H120 Q146 74 146 86 Q146 98 120 98 H36 Q20 98 20 86 Z" fill="#fff" stroke="#555" stroke-width="3"/>'
                '<path d="M70 76 L100 30 H112 L96 76 Z M70 96 L100 140 H112 L96 96 Z" fill="#2f94ec" stroke="#0a2f66" stroke-width="3"/>'
                '<path d="M24 80 L16 56 H28 L42 76 Z" fill="#e8392c"/>'
                + "".join(f'<circle cx="{x}" cy="84" r="3.5" fill="#2f94ec"/>' for x in range(56, 124, 12)))


def house():
    return "", ('<path d="M20 74 L80 24 L140 74 Z" fill="#c0141b" stroke="#5e0905" stroke-width="3"/>'
                '<rect x="32" y="72" width="96" height="66" fill="#fff3d6" stroke="#8a6a3a" stroke-width="3"/>'
                '<rect x="68" y="100" width="24" height="38" fill="#6b3d17"/>'
                '<rect x="42" y="86" width="18" height="18" fill="#9fd6ff" stroke="#8a6a3a" stroke-width="2"/><rect x="100" y="86" width="18" height="18" fill="#9fd6ff" stroke="#8a6a3a" stroke-width="2"/>'
                '<rect x="104" y="34" width="12" height="26" fill="#8a6a3a"/>')


def watch():
    return "", ('<rect x="62" y="10" width="36" height="140" rx="8" fill="#6b3d17"/>'
                '<circle cx="80" cy="80" r="40" fill="#ffcf1a" stroke="#a86a00" stroke-width="5"/>'
                '<circle cx="80" cy="80" r="32" fill="#fff"/>'
                + "".join(f'<path d="M{80 + 27 * math.cos(math.radians(a)):.1f} {80 + 27 * math.sin(math.radians(a)):.1f} L{80 + 31 * math.cos(math.radians(a)):.1f} {80 + 31 * math.sin(math.radians(a)):.1f}" stroke="#333" stroke-width="3"/>' for a in range(0, 360, 30))
                + '<path d="M80 80 L80 56 M80 80 L96 88" stroke="#222" stroke-width="4" stroke-linecap="round"/>')


def rocket():
    return "", ('<path d="M80 10 Q112 40 108 102 H52 Q48 40 80 10 Z" fill="#fff" stroke="#555" stroke-width="3"/>'
                '<circle cx="80" cy="58" r="13" fill="#2f94ec" stroke="#555" stroke-width="3"/>'
                '<path d="M52 84 L30 116 L54 106 Z M108 84 L130 116 L106 106 Z" fill="#e8392c" stroke="#6a0a0e" stroke-width="3"/>'
                '<path d="M62 104 Q80 160 98 104 Z" fill="#ffb000"/><path d="M70 104 Q80 136 90 104 Z" fill="#ffe066"/>')


GIFTS = (
    # drinks 1-8
    [tea, coffee, lambda: juice("#ffb000", "#e06a00"), lambda: can("#c0141b"), lambda: juice("#fff3a0", "#e0c020", "#4cc22b"),
     lambda: juice("#ffffff", "#dddddd", "#2f94ec"), cocktail, shake]
    # food 9-16
    + [burger, pizza, cake, donut, icecream, simit, kebab, cookie]
    # hookahs 17-24
    + [lambda c=c: hookah(*c) for c in (("#6ad0ff", "#1457b5"), ("#ff7a7a", "#a8160f"), ("#9bf06a", "#26851a"), ("#e0a8ff", "#6a1ca8"),
                                       ("#fff3a0", "#c98a0c"), ("#ffffff", "#888888"), ("#ffb07a", "#b8500a"), ("#444444", "#000000"))]
    # fun 25-32
    + [balloon, guitar, ball, teddy, dice, gamepad, party_hat, kite]
    # dating 33-40
    + [rose, heart_box, ring, letter, perfume, bouquet, lambda: teddy("#ff9ac0"), lipstick]
    # special 41-49
    + [car, yacht, crown, gold_bars, diamond, plane, house, watch, rocket]
)


def run():
    assert len(GIFTS) == 49
    kinds = [(1, 8), (9, 8), (17, 8), (25, 8), (33, 8), (41, 9)]
    backs = ["#bfe6ff", "#ffe0b8", "#e6d6ff", "#c8f2c0", "#ffd0dc", "#fff0a8"]
    for i, fn in enumerate(GIFTS):
        gid = i + 1
        kind = next(k for k, (start, n) in enumerate(kinds) if start <= gid < start + n)
        d, body = fn()
        g = uid()
        d += rad(g, [(0, "#ffffff", 0.9), (0.7, backs[kind], 0.6), (1, backs[kind], 0)], 0.5, 0.5, 0.5)
        write(f"gifts/gift_{gid}.svg", S, S, f'<circle cx="80" cy="80" r="78" fill="url(#{g})"/>' + _shadow() + body, d)
