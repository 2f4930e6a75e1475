"""Shared drawing helpers for the authoring scripts that first wrote the SVG sources.

The SVG files under assets/src are the sources of the build; these scripts only wrote their first
versions and can write them again (python3 assets/authoring/make_svgs.py overwrites them).
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

FONT = "Noto Sans, DejaVu Sans, sans-serif"
FONT_COND = "DejaVu Sans Condensed, DejaVu Sans, sans-serif"
FONT_DISPLAY = "Bebas Neue, DejaVu Sans Condensed, sans-serif"
FONT_SERIF = "DejaVu Serif, Noto Serif, serif"

# The palette every picture draws from, so that the app reads as one game.
GOLD = ("#fff3a0", "#ffd820", "#c98a0c", "#7a4e00")
WOOD = ("#c98a4b", "#9a6130", "#6b3d17", "#3f220b")
FELT = ("#2f9a4e", "#1e7a3a", "#0f5226", "#08361a")
BUTTONS = {
    "green": ("#9bf06a", "#4cc22b", "#26851a", "#155210"),
    "red": ("#ff8a7a", "#e8392c", "#a8160f", "#5e0905"),
    "blue": ("#8fd0ff", "#2f94ec", "#1457b5", "#0a2f66"),
    "black": ("#6b6b6b", "#303030", "#151515", "#000000"),
    "gold": GOLD,
    "purple": ("#e0a8ff", "#a24de0", "#6a1ca8", "#3a0b60"),
}
SUIT_RED = "#d0141b"
SUIT_BLACK = "#111111"

_uid = [0]


def uid(prefix="g"):
    _uid[0] += 1
    return f"{prefix}{_uid[0]}"


def write(rel_path, w, h, body, defs=""):
    path = os.path.join(ROOT, rel_path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = (
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
    )
    if defs:
        text += f"<defs>\n{defs}\n</defs>\n"
    text += body + "\n</svg>\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1, units=""):
    u = f' gradientUnits="{units}"' if units else ""
    s = "".join(
        f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a is not None else "") + "/>"
        for o, c, a in [(st + (None,))[:3] for st in stops]
    )
    return f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>{s}</linearGradient>'


def rad(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=""):
    u = f' gradientUnits="{units}"' if units else ""
    f = ""
    if fx is not None:
        f = f' fx="{fx}" fy="{fy}"'
    s = "".join(
        f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a is not None else "") + "/>"
        for o, c, a in [(st + (None,))[:3] for st in stops]
    )
    return f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}"{f}{u}>{s}</radialGradient>'


def shadow_filter(fid, dy=3, blur=3, opacity=0.45):
    return (
        f'<filter id="{fid}" x="-20%" y="-20%" width="140%" height="150%">'
        f'<feGaussianBlur in="SourceAlpha" stdDeviation="{blur}"/>'
        f'<feOffset dy="{dy}" result="o"/><feComponentTransfer><feFuncA type="linear" slope="{opacity}"/>'
        f"</feComponentTransfer><feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>"
    )


def text(x, y, s, size, fill="#fff", family=FONT, weight="bold", anchor="middle", stroke=None, sw=0, extra=""):
    st = f' stroke="{stroke}" stroke-width="{sw}" paint-order="stroke" stroke-linejoin="round"' if stroke else ""
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (
        f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="{weight}" '
        f'text-anchor="{anchor}" fill="{fill}"{st} {extra}>{s}</text>'
    )


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


def glossy_rect(x, y, w, h, r, colors, border=3, gloss=True, gloss_h=None):
    """A bright rounded button body: dark rim, vertical gradient, soft top highlight."""
    hi, mid, lo, rim = colors
    g = uid("bg")
    gh = uid("gh")
    defs = lin(g, [(0, hi), (0.45, mid), (1, lo)]) + lin(gh, [(0, "#fff", 0.65), (1, "#fff", 0.05)])
    body = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{rim}"/>'
    body += (
        f'<rect x="{x + border}" y="{y + border}" width="{w - 2 * border}" height="{h - 2 * border}" '
        f'rx="{max(r - border, 1)}" fill="url(#{g})"/>'
    )
    if gloss:
        gh_h = gloss_h if gloss_h is not None else (h - 2 * border) * 0.42
        body += (
            f'<rect x="{x + border + r * 0.35}" y="{y + border + 2}" width="{w - 2 * border - r * 0.7}" '
            f'height="{gh_h}" rx="{max((r - border) * 0.8, 1)}" fill="url(#{gh})"/>'
        )
    return defs, body


def coin(cx, cy, r, shine=True):
    """A gold coin with a rim and an embossed crown-less star."""
    g = uid("cg")
    g2 = uid("cg")
    defs = rad(g, [(0, "#fff7b0"), (0.55, "#ffd23a"), (1, "#d08a00")], cx=0.38, cy=0.32, r=0.75)
    defs += lin(g2, [(0, "#b06d00"), (1, "#f7c43a")])
    body = f'<circle cx="{cx}" cy="{cy + r * 0.06}" r="{r}" fill="#7a4a00"/>'
    body += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{g})"/>'
    body += f'<circle cx="{cx}" cy="{cy}" r="{r * 0.78}" fill="none" stroke="url(#{g2})" stroke-width="{r * 0.09}"/>'
    body += f'<polygon points="{star_points(cx, cy, r * 0.45, r * 0.19)}" fill="#e9a400" stroke="#fff2a0" stroke-width="{r * 0.04}"/>'
    if shine:
        body += f'<ellipse cx="{cx - r * 0.35}" cy="{cy - r * 0.45}" rx="{r * 0.28}" ry="{r * 0.13}" fill="#fff" opacity="0.7" transform="rotate(-30 {cx - r * 0.35} {cy - r * 0.45})"/>'
    return defs, body


def round_badge(w, h, colors, inner=""):
    """A round glossy icon base; `inner` is drawn on top, centred in (0,0,w,h)."""
    r = min(w, h) / 2 - 2
    cx, cy = w / 2, h / 2
    hi, mid, lo, rim = colors
    g = uid("rb")
    gh = uid("rh")
    defs = rad(g, [(0, hi), (0.6, mid), (1, lo)], cx=0.5, cy=0.35, r=0.7)
    defs += lin(gh, [(0, "#fff", 0.6), (1, "#fff", 0)])
    body = f'<circle cx="{cx}" cy="{cy + 2}" r="{r}" fill="#000" opacity="0.35"/>'
    body += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{rim}"/>'
    body += f'<circle cx="{cx}" cy="{cy}" r="{r * 0.9}" fill="url(#{g})"/>'
    body += f'<ellipse cx="{cx}" cy="{cy - r * 0.45}" rx="{r * 0.62}" ry="{r * 0.34}" fill="url(#{gh})"/>'
    return defs, body + inner


def suit_path(suit, cx, cy, s, fill):
    """A suit symbol centred on (cx, cy) with a height of about s."""
    k = s / 100.0

    def tr(d):
        return f'<path transform="translate({cx - 50 * k:.2f} {cy - 50 * k:.2f}) scale({k:.4f})" d="{d}" fill="{fill}"/>'

    if suit == "HEART":
        return tr("M50 92 C20 68 2 50 2 30 C2 14 14 4 28 4 C38 4 46 10 50 19 C54 10 62 4 72 4 "
                  "C86 4 98 14 98 30 C98 50 80 68 50 92 Z")
    if suit == "DIAMOND":
        return tr("M50 2 C60 20 74 36 92 50 C74 64 60 80 50 98 C40 80 26 64 8 50 C26 36 40 20 50 2 Z")
    if suit == "SPADE":
        return tr("M50 2 C62 20 96 38 96 60 C96 76 84 84 72 84 C64 84 57 80 54 74 C55 84 60 92 68 98 "
                  "L32 98 C40 92 45 84 46 74 C43 80 36 84 28 84 C16 84 4 76 4 60 C4 38 38 20 50 2 Z")
    # CLUB
    return tr("M50 4 C64 4 74 14 74 28 C74 36 70 42 66 46 C70 44 74 43 78 43 C90 43 98 53 98 64 "
              "C98 76 88 85 76 85 C66 85 58 80 54 72 C55 84 60 92 68 98 L32 98 C40 92 45 84 46 72 "
              "C42 80 34 85 24 85 C12 85 2 76 2 64 C2 53 10 43 22 43 C26 43 30 44 34 46 C30 42 26 36 26 28 "
              "C26 14 36 4 50 4 Z")


def wood_grain(x, y, w, h, base=WOOD, seed=1, vertical=False):
    """Planks with grain lines; deterministic for a seed."""
    import random

    rnd = random.Random(seed)
    g = uid("wd")
    defs = lin(g, [(0, base[0]), (0.5, base[1]), (1, base[2])])
    body = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="url(#{g})"/>'
    lines = []
    n = int((w if vertical else h) / 9)
    for i in range(n):
        off = (i + rnd.random() * 0.6) * ((w if vertical else h) / n)
        op = 0.08 + rnd.random() * 0.16
        amp = 2 + rnd.random() * 5
        if vertical:
            xx = x + off
            lines.append(
                f'<path d="M{xx:.1f} {y} C{xx + amp:.1f} {y + h * 0.3:.1f} {xx - amp:.1f} {y + h * 0.6:.1f} {xx:.1f} {y + h}" '
                f'stroke="{base[3]}" stroke-width="{1 + rnd.random() * 1.5:.1f}" fill="none" opacity="{op:.2f}"/>'
            )
        else:
            yy = y + off
            lines.append(
                f'<path d="M{x} {yy:.1f} C{x + w * 0.3:.1f} {yy + amp:.1f} {x + w * 0.6:.1f} {yy - amp:.1f} {x + w} {yy:.1f}" '
                f'stroke="{base[3]}" stroke-width="{1 + rnd.random() * 1.5:.1f}" fill="none" opacity="{op:.2f}"/>'
            )
    return defs, body + "".join(lines)
