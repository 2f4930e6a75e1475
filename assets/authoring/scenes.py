"""Full-screen pictures, tables, wooden bars, logos, the loading screen and the mascot."""
import math
import random

from svglib import (FELT, FONT, FONT_DISPLAY, GOLD, WOOD, coin, lin, rad, star_points, suit_path, text, uid,
                    wood_grain, write)

SINGLE = "textures/single/"
LOBBY = "textures/lobby/"
W, H = 1920, 1080

FELTS = {
    1: ("#35a457", "#1d7a3b", "#0b4020"),   # green
    2: ("#3a86c8", "#1d5a99", "#0b2c55"),   # blue
    3: ("#c8463a", "#8f1f1a", "#4a0b08"),   # red
    4: ("#7a4fb0", "#4c2a7e", "#221040"),   # purple
}


def noise_filter(fid, freq=0.9, opacity=0.12):
    return (f'<filter id="{fid}" x="0" y="0" width="100%" height="100%">'
            f'<feTurbulence type="fractalNoise" baseFrequency="{freq}" numOctaves="2" seed="7" result="n"/>'
            f'<feColorMatrix in="n" type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 {opacity} 0" result="a"/>'
            f'<feComposite in="a" in2="SourceGraphic" operator="in"/></filter>')


def suit_pattern(pid, col, opacity, step=160):
    s = ""
    for i, su in enumerate(("SPADE", "HEART", "CLUB", "DIAMOND")):
        x = (i % 2) * step / 2 + step / 4
        y = (i // 2) * step / 2 + step / 4
        s += suit_path(su, x, y, step * 0.18, col)
    return (f'<pattern id="{pid}" width="{step}" height="{step}" patternUnits="userSpaceOnUse" patternTransform="rotate(-12)">'
            f'<g opacity="{opacity}">{s}</g></pattern>')


def table(n):
    f = FELTS[n]
    g_felt, g_rim, nf, pat = uid(), uid(), uid(), uid()
    defs = (rad(g_felt, [(0, f[0]), (0.65, f[1]), (1, f[2])], 0.5, 0.42, 0.62)
            + lin(g_rim, [(0, WOOD[0]), (0.5, WOOD[2]), (1, WOOD[3])])
            + noise_filter(nf, 0.85, 0.18) + suit_pattern(pat, "#000", 0.06, 200))
    cx, cy, rx, ry = W / 2, 420, 900, 470
    body = f'<rect width="{W}" height="{H}" fill="#1a0d04"/>'
    d, wood = wood_grain(0, 0, W, H, WOOD, seed=n)
    defs += d
    body += f'<g opacity="0.55">{wood}</g>'
    body += f'<ellipse cx="{cx}" cy="{cy + 18}" rx="{rx + 30}" ry="{ry + 30}" fill="#000" opacity="0.45"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx + 26}" ry="{ry + 26}" fill="url(#{g_rim})"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx + 26}" ry="{ry + 26}" fill="none" stroke="{GOLD[2]}" stroke-width="4"/>'
    body += f'<ellipse cx="{cx}" cy="{cy - 6}" rx="{rx + 16}" ry="{ry + 14}" fill="none" stroke="#fff" stroke-opacity="0.15" stroke-width="6"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="url(#{g_felt})"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="url(#{pat})"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="#fff" filter="url(#{nf})"/>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx - 40}" ry="{ry - 36}" fill="none" stroke="{GOLD[1]}" stroke-opacity="0.35" stroke-width="3" stroke-dasharray="18 12"/>'
    # centre emblem
    body += f'<g opacity="0.22">{_emblem(cx, cy, 150, f[0])}</g>'
    body += f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="none" stroke="#000" stroke-opacity="0.35" stroke-width="14"/>'
    write(SINGLE + f"table_{n}.svg", W, H, body, defs)
    # The shop's miniature of the same design.
    g2 = uid()
    d2 = rad(g2, [(0, f[0]), (0.65, f[1]), (1, f[2])], 0.5, 0.42, 0.62)
    mini = (f'<ellipse cx="120" cy="70" rx="114" ry="62" fill="{WOOD[2]}" stroke="{GOLD[2]}" stroke-width="3"/>'
            f'<ellipse cx="120" cy="68" rx="102" ry="52" fill="url(#{g2})"/>'
            f'<g opacity="0.35">{_emblem(120, 68, 30, f[0])}</g>')
    write(LOBBY + f"ItemIcon_6_{n}.svg", 240, 135, mini, d2)


def _emblem(cx, cy, r, col):
    b = f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#fff" stroke-width="{r * 0.06}"/>'
    for i, su in enumerate(("SPADE", "HEART", "DIAMOND", "CLUB")):
        ang = math.radians(-90 + i * 90)
        b += suit_path(su, cx + r * 0.55 * math.cos(ang), cy + r * 0.55 * math.sin(ang), r * 0.42, "#fff")
    return b


def backgrounds():
    # Lobby: a warm lounge with a spotlight and a faint suit wallpaper.
    g, pat, g2 = uid(), uid(), uid()
    defs = (rad(g, [(0, "#9a2a1c"), (0.55, "#5a1208"), (1, "#1e0502")], 0.5, 0.38, 0.75)
            + suit_pattern(pat, "#ffd8a0", 0.07, 180)
            + rad(g2, [(0, "#fff6c8", 0.35), (1, "#fff6c8", 0)], 0.5, 0.3, 0.5))
    body = (f'<rect width="{W}" height="{H}" fill="url(#{g})"/><rect width="{W}" height="{H}" fill="url(#{pat})"/>'
            f'<ellipse cx="{W / 2}" cy="330" rx="900" ry="520" fill="url(#{g2})"/>')
    rnd = random.Random(3)
    for i in range(14):
        a = -70 + i * 10 + rnd.random() * 4
        body += (f'<path d="M{W / 2} -40 L{W / 2 + 1600 * math.sin(math.radians(a - 2.5)):.0f} {1600 * math.cos(math.radians(a - 2.5)):.0f} '
                 f'L{W / 2 + 1600 * math.sin(math.radians(a + 2.5)):.0f} {1600 * math.cos(math.radians(a + 2.5)):.0f} Z" fill="#ffe9b0" opacity="0.035"/>')
    write(SINGLE + "lobbyBg.svg", W, H, body, defs)
    # In-game backdrop: dark wood, mostly covered by the table.
    d, wood = wood_grain(0, 0, W, H, ("#6b3d17", "#4a2a10", "#2c1606", "#120800"), seed=11, vertical=True)
    g = uid()
    d += rad(g, [(0, "#000", 0), (1, "#000", 0.6)], 0.5, 0.5, 0.75)
    write(SINGLE + "inGameBg.svg", W, H, wood + f'<rect width="{W}" height="{H}" fill="url(#{g})"/>', d)
    # Loading screen background.
    g, pat = uid(), uid()
    defs = rad(g, [(0, "#2f9a4e"), (0.6, "#0f5226"), (1, "#041a0b")], 0.5, 0.45, 0.75) + suit_pattern(pat, "#fff", 0.05, 200)
    write(SINGLE + "loadingBg.svg", W, H, f'<rect width="{W}" height="{H}" fill="url(#{g})"/><rect width="{W}" height="{H}" fill="url(#{pat})"/>', defs)


def wood_bars():
    d, wood = wood_grain(0, 0, W, 120, WOOD, seed=5)
    g = uid()
    d += lin(g, [(0, "#fff", 0.25), (0.3, "#fff", 0), (1, "#000", 0.35)])
    body = (f'<rect x="0" y="0" width="{W}" height="132" fill="#000" opacity="0.35"/>' + wood
            + f'<rect width="{W}" height="120" fill="url(#{g})"/>'
            f'<rect x="0" y="116" width="{W}" height="8" fill="{GOLD[2]}"/><rect x="0" y="117" width="{W}" height="2" fill="{GOLD[0]}"/>')
    write(SINGLE + "woodTop.svg", W, 132, body, d)
    # The friends bar: a plank along the bottom of a transparent full-screen picture.
    top = 820
    d, wood = wood_grain(0, top, W, H - top, WOOD, seed=8)
    g = uid()
    d += lin(g, [(0, "#fff", 0.22), (0.2, "#fff", 0), (1, "#000", 0.4)])
    body = (f'<rect x="0" y="{top - 14}" width="{W}" height="14" fill="#000" opacity="0.3"/>'
            f'<rect x="0" y="{top - 8}" width="{W}" height="8" fill="{GOLD[2]}"/><rect x="0" y="{top - 7}" width="{W}" height="2" fill="{GOLD[0]}"/>'
            + wood + f'<rect x="0" y="{top}" width="{W}" height="{H - top}" fill="url(#{g})"/>')
    write(SINGLE + "woodBottom.svg", W, H, body, d)


def _crown(cx, cy, w):
    h = w * 0.6
    x0, y0 = cx - w / 2, cy - h / 2
    pts = [(0, 1), (0.02, 0.2), (0.26, 0.58), (0.5, 0), (0.74, 0.58), (0.98, 0.2), (1, 1)]
    g = uid()
    d = lin(g, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])])
    path = "M" + " L".join(f"{x0 + px * w:.1f} {y0 + py * h:.1f}" for px, py in pts) + " Z"
    b = f'<path d="{path}" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="{w * 0.03:.1f}" stroke-linejoin="round"/>'
    b += f'<rect x="{x0}" y="{y0 + h * 0.8}" width="{w}" height="{h * 0.2}" rx="{w * 0.02}" fill="{GOLD[2]}" stroke="{GOLD[3]}" stroke-width="{w * 0.02:.1f}"/>'
    for px, py, c in ((0.02, 0.2, "#e8392c"), (0.5, 0, "#2f94ec"), (0.98, 0.2, "#e8392c")):
        b += f'<circle cx="{x0 + px * w:.1f}" cy="{y0 + py * h:.1f}" r="{w * 0.055:.1f}" fill="{c}" stroke="{GOLD[3]}" stroke-width="{w * 0.015:.1f}"/>'
    for px in (0.25, 0.5, 0.75):
        b += f'<circle cx="{x0 + px * w:.1f}" cy="{y0 + h * 0.9:.1f}" r="{w * 0.035:.1f}" fill="#4cc22b"/>'
    return d, b


def _fan(cx, cy, s):
    b = ""
    for i, (su, rot) in enumerate((("CLUB", -30), ("DIAMOND", -10), ("SPADE", 10), ("HEART", 30))):
        col = "#d0141b" if su in ("HEART", "DIAMOND") else "#111"
        b += (f'<g transform="rotate({rot} {cx} {cy + s})"><rect x="{cx - s * 0.32}" y="{cy - s * 0.5}" width="{s * 0.64}" height="{s * 0.92}" rx="{s * 0.07}" fill="#fff" stroke="#777" stroke-width="3"/>'
              + suit_path(su, cx, cy - s * 0.04, s * 0.36, col) + "</g>")
    return b


def logos():
    subtitles = {"tr": "KART OYUNU", "en": "CARD GAME", "ar": "لعبة الورق"}
    for code, sub in subtitles.items():
        d, crown = _crown(320, 62, 150)
        g = uid()
        d += lin(g, [(0, "#fff7c0"), (0.45, "#ffd820"), (1, "#c07a00")])
        title = text(320, 212, "KING", 150, f"url(#{g})", FONT_DISPLAY, "normal", stroke="#4a1c00", sw=14)
        ribbon = (f'<path d="M120 232 H520 L500 256 L520 280 H120 L140 256 Z" fill="#c0141b" stroke="#5e0905" stroke-width="4"/>'
                  + text(320, 270, sub, 36, "#fff", FONT if code != "ar" else "Noto Sans Arabic, DejaVu Sans, sans-serif", "bold"))
        write(LOBBY + f"logo_{code}.svg", 640, 300, _fan(320, 120, 110) + crown + title + ribbon, d)
    d, crown = _crown(400, 90, 220)
    g = uid()
    d += lin(g, [(0, "#fff7c0"), (0.45, "#ffd820"), (1, "#c07a00")])
    body = _fan(400, 170, 150) + crown + text(400, 320, "KING", 210, f"url(#{g})", FONT_DISPLAY, "normal", stroke="#4a1c00", sw=18)
    write("textures/ui/logo.svg", 800, 360, body, d)


def mascot():
    # "chick": a cheerful chick holding a fan of cards; "chick3": the same chick with a trophy.
    for name, prop in (("chick", "cards"), ("chick3", "cup")):
        g, g2 = uid(), uid()
        d = rad(g, [(0, "#fff7a8"), (0.6, "#ffd21a"), (1, "#e59a00")], 0.45, 0.35, 0.7)
        d += rad(g2, [(0, "#fff7a8"), (1, "#f0b000")], 0.4, 0.3, 0.8)
        b = f'<ellipse cx="200" cy="612" rx="150" ry="22" fill="#000" opacity="0.3"/>'
        # legs
        for x in (150, 250):
            b += f'<path d="M{x} 540 L{x} 600 M{x - 24} 606 L{x} 596 L{x + 24} 606" stroke="#e67a00" stroke-width="14" stroke-linecap="round" fill="none"/>'
        b += f'<ellipse cx="200" cy="420" rx="160" ry="170" fill="url(#{g})" stroke="#b87000" stroke-width="5"/>'
        b += f'<ellipse cx="200" cy="190" rx="120" ry="115" fill="url(#{g2})" stroke="#b87000" stroke-width="5"/>'
        b += f'<path d="M190 78 Q200 30 220 60 Q232 20 240 74" fill="#ffd21a" stroke="#b87000" stroke-width="4"/>'
        # eyes and beak
        for x in (158, 242):
            b += (f'<ellipse cx="{x}" cy="180" rx="26" ry="32" fill="#fff" stroke="#333" stroke-width="3"/>'
                  f'<circle cx="{x + 5}" cy="186" r="14" fill="#222"/><circle cx="{x + 10}" cy="180" r="5" fill="#fff"/>')
        b += '<path d="M172 222 Q200 206 228 222 Q200 262 172 222 Z" fill="#ff8a1a" stroke="#a84a00" stroke-width="3"/>'
        b += '<ellipse cx="120" cy="236" rx="18" ry="10" fill="#ff7a7a" opacity="0.5"/><ellipse cx="280" cy="236" rx="18" ry="10" fill="#ff7a7a" opacity="0.5"/>'
        # bow tie
        b += '<path d="M200 300 L160 280 L160 322 Z M200 300 L240 280 L240 322 Z" fill="#c0141b" stroke="#5e0905" stroke-width="3"/><circle cx="200" cy="300" r="10" fill="#e8392c"/>'
        # wings and prop
        b += '<path d="M52 400 Q20 460 70 500 Q100 470 92 410 Z" fill="#f0b000" stroke="#b87000" stroke-width="4"/>'
        if prop == "cards":
            b += f'<g transform="translate(250 330) scale(0.9)">{_fan(80, 60, 110)}</g>'
        else:
            gg = uid()
            d += lin(gg, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])], 0, 0, 1, 0)
            b += (f'<path d="M270 300 H370 V340 Q370 400 320 404 Q270 400 270 340 Z" fill="url(#{gg})" stroke="{GOLD[3]}" stroke-width="4"/>'
                  f'<rect x="312" y="402" width="16" height="30" fill="{GOLD[2]}"/><rect x="286" y="430" width="68" height="18" rx="4" fill="url(#{gg})" stroke="{GOLD[3]}" stroke-width="3"/>'
                  f'<polygon points="{star_points(320, 348, 22, 9)}" fill="#fff" opacity="0.8"/>')
        b += '<path d="M348 400 Q380 460 330 500 Q300 470 308 410 Z" fill="#f0b000" stroke="#b87000" stroke-width="4"/>'
        write(SINGLE + name + ".svg", 400, 640, b, d)


def run():
    for n in FELTS:
        table(n)
    backgrounds()
    wood_bars()
    logos()
    mascot()
