"""The three mini-game atlases: scratch card, slot machine and lucky wheel."""
import math
import random

from svglib import (BUTTONS, FONT, FONT_DISPLAY, GOLD, coin, lin, rad, round_badge, star_points, suit_path,
                    text, uid, write)

SC = "dynamic/scratch/"
SL = "dynamic/slot/"
WH = "dynamic/wheel/"
W, H = 1920, 1080


def _bg(path, c0, c1, c2, seed):
    g = uid()
    d = rad(g, [(0, c0), (0.6, c1), (1, c2)], 0.5, 0.4, 0.8)
    rnd = random.Random(seed)
    b = f'<rect width="{W}" height="{H}" fill="url(#{g})"/>'
    for _ in range(70):
        x, y = rnd.random() * W, rnd.random() * H
        r = 3 + rnd.random() * 7
        col = rnd.choice(["#ffd820", "#ffffff", "#ff8ac0", "#8fd0ff"])
        b += f'<polygon points="{star_points(x, y, r * 2, r * 0.8, 4)}" fill="{col}" opacity="{0.15 + rnd.random() * 0.35:.2f}"/>'
    write(path, W, H, b, d)


# Symbols shared by the scratch card and the slot machine, by increasing value.
def sym_cherry(cx, cy, s):
    k = s / 100
    return (f'<path d="M{cx - 14 * k} {cy + 16 * k} Q{cx} {cy - 40 * k} {cx + 22 * k} {cy - 38 * k} M{cx + 18 * k} {cy + 18 * k} Q{cx + 16 * k} {cy - 20 * k} {cx + 22 * k} {cy - 38 * k}" stroke="#2f7a1a" stroke-width="{5 * k}" fill="none"/>'
            f'<path d="M{cx + 22 * k} {cy - 38 * k} Q{cx + 40 * k} {cy - 44 * k} {cx + 44 * k} {cy - 30 * k} Q{cx + 30 * k} {cy - 26 * k} {cx + 22 * k} {cy - 38 * k} Z" fill="#4cc22b"/>'
            f'<circle cx="{cx - 16 * k}" cy="{cy + 24 * k}" r="{20 * k}" fill="#d0141b" stroke="#6a0a0e" stroke-width="{3 * k}"/>'
            f'<circle cx="{cx + 18 * k}" cy="{cy + 26 * k}" r="{20 * k}" fill="#d0141b" stroke="#6a0a0e" stroke-width="{3 * k}"/>'
            f'<circle cx="{cx - 22 * k}" cy="{cy + 18 * k}" r="{5 * k}" fill="#fff" opacity="0.7"/><circle cx="{cx + 12 * k}" cy="{cy + 20 * k}" r="{5 * k}" fill="#fff" opacity="0.7"/>')


def sym_lemon(cx, cy, s):
    k = s / 100
    return (f'<ellipse cx="{cx}" cy="{cy}" rx="{40 * k}" ry="{30 * k}" fill="#ffe030" stroke="#b89a00" stroke-width="{3 * k}"/>'
            f'<ellipse cx="{cx - 12 * k}" cy="{cy - 10 * k}" rx="{10 * k}" ry="{6 * k}" fill="#fff" opacity="0.6"/>')


def sym_bell(cx, cy, s):
    k = s / 100
    return (f'<path d="M{cx} {cy - 40 * k} Q{cx + 30 * k} {cy - 38 * k} {cx + 30 * k} {cy} Q{cx + 32 * k} {cy + 20 * k} {cx + 42 * k} {cy + 28 * k} H{cx - 42 * k} Q{cx - 32 * k} {cy + 20 * k} {cx - 30 * k} {cy} Q{cx - 30 * k} {cy - 38 * k} {cx} {cy - 40 * k} Z" fill="#ffcf1a" stroke="#a86a00" stroke-width="{3 * k}"/>'
            f'<circle cx="{cx}" cy="{cy + 36 * k}" r="{9 * k}" fill="#a86a00"/><circle cx="{cx}" cy="{cy - 44 * k}" r="{6 * k}" fill="#a86a00"/>')


def sym_clover(cx, cy, s):
    return suit_path("CLUB", cx, cy, s * 0.85, "#2fa03a")


def sym_heart(cx, cy, s):
    return suit_path("HEART", cx, cy, s * 0.85, "#e8392c")


def sym_star(cx, cy, s):
    return f'<polygon points="{star_points(cx, cy, s * 0.46, s * 0.2)}" fill="#ffd820" stroke="#a86a00" stroke-width="{s * 0.03}"/>'


def sym_bar(cx, cy, s):
    k = s / 100
    return (f'<rect x="{cx - 44 * k}" y="{cy - 22 * k}" width="{88 * k}" height="{44 * k}" rx="{8 * k}" fill="#222" stroke="#ffd820" stroke-width="{4 * k}"/>'
            + text(cx, cy + 14 * k, "BAR", 38 * k, "#ffd820", FONT_DISPLAY, "normal"))


def sym_seven(cx, cy, s):
    k = s / 100
    return text(cx, cy + 36 * k, "7", 110 * k, "#e8392c", FONT_DISPLAY, "normal", stroke="#5e0905", sw=6 * k)


def sym_diamond(cx, cy, s):
    k = s / 100
    return (f'<path d="M{cx - 40 * k} {cy - 12 * k} L{cx - 22 * k} {cy - 34 * k} H{cx + 22 * k} L{cx + 40 * k} {cy - 12 * k} L{cx} {cy + 40 * k} Z" fill="#9fe8ff" stroke="#2a6a9a" stroke-width="{3 * k}"/>'
            f'<path d="M{cx - 40 * k} {cy - 12 * k} H{cx + 40 * k} M{cx - 12 * k} {cy - 12 * k} L{cx} {cy + 40 * k} L{cx + 12 * k} {cy - 12 * k}" stroke="#2a6a9a" stroke-width="{2 * k}" fill="none"/>')


def sym_crown(cx, cy, s):
    k = s / 100
    return (f'<path d="M{cx - 40 * k} {cy + 26 * k} L{cx - 44 * k} {cy - 24 * k} L{cx - 20 * k} {cy} L{cx} {cy - 36 * k} L{cx + 20 * k} {cy} L{cx + 44 * k} {cy - 24 * k} L{cx + 40 * k} {cy + 26 * k} Z" fill="#ffcf1a" stroke="#a86a00" stroke-width="{3 * k}" stroke-linejoin="round"/>'
            f'<circle cx="{cx}" cy="{cy + 10 * k}" r="{7 * k}" fill="#e8392c"/>')


def sym_coin(cx, cy, s):
    return coin(cx, cy, s * 0.42)[1]


SYMBOLS = [sym_cherry, sym_lemon, sym_bell, sym_clover, sym_heart, sym_star, sym_bar, sym_seven, sym_diamond, sym_crown]


def _coin_defs():
    d, _ = coin(0, 0, 1)
    return d


def scratch():
    _bg(SC + "scratchBg.svg", "#3a9ad0", "#17508a", "#08203c", 21)
    g = uid()
    d = lin(g, [(0, "#fff7c0"), (0.45, "#ffd820"), (1, "#c07a00")])
    write(SC + "scratchTitle.svg", 1200, 200,
          '<rect x="80" y="20" width="1040" height="160" rx="40" fill="#8c1209" stroke="#ffd820" stroke-width="8"/>'
          + text(600, 140, "SCRATCH & WIN", 120, f"url(#{g})", FONT_DISPLAY, "normal", stroke="#4a1c00", sw=10)
          + f'<polygon points="{star_points(70, 100, 60, 26)}" fill="#ffd820" stroke="#7a4e00" stroke-width="4"/>'
          + f'<polygon points="{star_points(1130, 100, 60, 26)}" fill="#ffd820" stroke="#7a4e00" stroke-width="4"/>', d)
    # Eight symbols, 0 the least valuable; the pay table lists them from the best (top) down.
    g = uid()
    d = lin(g, [(0, "#d8dde4"), (0.5, "#aab2bd"), (1, "#8a93a0")], 0, 0, 1, 1)
    back = (f'<rect x="4" y="4" width="232" height="232" rx="22" fill="url(#{g})" stroke="#5a6270" stroke-width="5"/>'
            + "".join(f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="46" font-weight="bold" fill="#fff" opacity="0.35" text-anchor="middle">?</text>'
                      for x, y in ((60, 80), (180, 80), (120, 140), (60, 200), (180, 200))))
    write(SC + "scratchCardBack.svg", 240, 240, back, d)
    g = uid()
    d = lin(g, [(0, "#fffbe8"), (1, "#f3e2b0")])
    write(SC + "scratchCardFront.svg", 240, 240,
          f'<rect x="4" y="4" width="232" height="232" rx="22" fill="url(#{g})" stroke="#c9a23a" stroke-width="5"/>', d)
    order = [sym_cherry, sym_lemon, sym_bell, sym_clover, sym_heart, sym_star, sym_seven, sym_diamond]
    for i, fn in enumerate(order):
        write(SC + f"scratch_sym_{i}.svg", 240, 240, fn(120, 120, 150), _coin_defs() if fn is sym_coin else "")
    rows = ""
    offsets = [4.6, 17.5, 30.4, 43.4, 56.5, 69.8, 82.7, 95.7]
    for row, off in enumerate(offsets):
        cy = 864 * (off - 0.6) / 100
        fn = order[7 - row]
        rows += f'<rect x="6" y="{cy - 46:.1f}" width="228" height="92" rx="16" fill="#000" opacity="0.35"/>'
        for k in range(3):
            rows += fn(44 + k * 76, cy, 66)
    write(SC + "scratchPayTable.svg", 240, 864, rows)
    g = uid()
    d = rad(g, [(0, "#fff", 1), (0.7, "#fff", 1), (1, "#fff", 0)])
    write(SC + "brush.svg", 120, 120, f'<circle cx="60" cy="60" r="60" fill="url(#{g})"/>', d)


def slot():
    _bg(SL + "slotsBg.svg", "#b0286a", "#5a0c3a", "#1c0212", 31)
    BW, BH = 1000, 1080
    g, g2 = uid(), uid()
    d = lin(g, [(0, "#d0141b"), (0.5, "#8c1209"), (1, "#4a0704")], 0, 0, 1, 0) + lin(g2, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])])
    reel_x = [26.1, 47.6, 68.8]
    rw = 0.165 * BW
    ry = 0.239 * BH
    rh = rw * 3
    back = (f'<rect x="20" y="120" width="{BW - 40}" height="{BH - 120}" rx="60" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="8"/>'
            f'<rect x="36" y="136" width="{BW - 72}" height="{BH - 152}" rx="50" fill="none" stroke="url(#{g2})" stroke-width="10"/>'
            # pay table panel on the left
            f'<rect x="12" y="40" width="190" height="820" rx="24" fill="#1a0205" stroke="url(#{g2})" stroke-width="6"/>')
    for x in reel_x:
        back += f'<rect x="{x / 100 * BW - 8:.1f}" y="{ry - 8:.1f}" width="{rw + 16:.1f}" height="{rh + 16:.1f}" rx="14" fill="#fff8e8" stroke="#333" stroke-width="4"/>'
    back += f'<rect x="{0.43 * BW}" y="{0.70 * BH}" width="{0.25 * BW}" height="{0.2 * BH}" rx="30" fill="#1a0205" stroke="url(#{g2})" stroke-width="5"/>'
    write(SL + "slotMachineBack.svg", BW, BH, back, d)
    # The front: the cabinet's top with the logo, glass shine over the reels and the frame round them.
    g3 = uid()
    d = lin(g2, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])]) + lin(g3, [(0, "#fff", 0.35), (0.5, "#fff", 0), (1, "#fff", 0.1)])
    front = (f'<path d="M230 30 H{BW - 30} Q{BW - 10} 30 {BW - 10} 60 V200 H210 V60 Q210 30 230 30 Z" fill="#8c1209" stroke="url(#{g2})" stroke-width="8"/>'
             + text(605, 160, "SLOTS", 130, f"url(#{g2})", FONT_DISPLAY, "normal", stroke="#4a1c00", sw=10))
    for x in reel_x:
        x0 = x / 100 * BW
        front += (f'<rect x="{x0 - 8:.1f}" y="{ry - 8:.1f}" width="{rw + 16:.1f}" height="{rh + 16:.1f}" rx="14" fill="none" stroke="url(#{g2})" stroke-width="10"/>'
                  f'<rect x="{x0:.1f}" y="{ry:.1f}" width="{rw:.1f}" height="{rh * 0.3:.1f}" fill="url(#{g3})"/>'
                  f'<rect x="{x0:.1f}" y="{ry + rh / 3 - 2:.1f}" width="{rw:.1f}" height="4" fill="#e8392c" opacity="0.7"/>'
                  f'<rect x="{x0:.1f}" y="{ry + rh * 2 / 3 - 2:.1f}" width="{rw:.1f}" height="4" fill="#e8392c" opacity="0.7"/>')
    write(SL + "slotMachineFront.svg", BW, BH, front, d)
    g = uid()
    d = rad(g, [(0, "#fff8b0", 0.9), (0.5, "#ffd820", 0.5), (1, "#ffd820", 0)])
    write(SL + "slotLogoGlowing.svg", BW, BH, f'<ellipse cx="605" cy="115" rx="420" ry="130" fill="url(#{g})"/>', d)
    offsets = [7.2, 14.7, 22.3, 29.7, 37.1, 44.5, 52, 59.4, 67.1, 74.4]
    pay = ""
    for row, off in enumerate(offsets):
        cy = BH * (off - 0.6) / 100
        fn = SYMBOLS[9 - row]
        pay += fn(62, cy, 64) + text(122, cy + 10, "×3", 28, "#fff", FONT, "bold")
    write(SL + "slotPayTable.svg", BW, BH, pay)
    for i, fn in enumerate(SYMBOLS):
        write(SL + f"slot_symbol_{i}.svg", 170, 170, fn(85, 85, 150), "")
    # Spin button layers.
    d, b = round_badge(220, 190, ("#5a5a5a", "#2a2a2a", "#111", "#000"))
    write(SL + "spinButBack.svg", 220, 190, f'<ellipse cx="110" cy="110" rx="104" ry="74" fill="#1a1a1a" stroke="{GOLD[2]}" stroke-width="6"/>')
    g = uid()
    d = rad(g, [(0, "#ff9a8a"), (0.6, "#e8392c"), (1, "#8c1209")], 0.5, 0.35, 0.7)
    write(SL + "spinButTopNormal.svg", 220, 190,
          f'<ellipse cx="110" cy="92" rx="92" ry="62" fill="url(#{g})" stroke="#5e0905" stroke-width="5"/>'
          + text(110, 110, "SPIN", 54, "#fff", FONT_DISPLAY, "normal", stroke="#5e0905", sw=5), d)
    g = uid()
    d = rad(g, [(0, "#fffbd0"), (0.6, "#ffd820"), (1, "#e08a00")], 0.5, 0.35, 0.7)
    write(SL + "spinButTopGlow.svg", 220, 190,
          f'<ellipse cx="110" cy="92" rx="92" ry="62" fill="url(#{g})" stroke="#a86a00" stroke-width="5"/>'
          + text(110, 110, "SPIN", 54, "#8c1209", FONT_DISPLAY, "normal"), d)
    write(SL + "spinButFront.svg", 220, 190,
          f'<path fill-rule="evenodd" d="M6 110 A104 78 0 1 0 214 110 A104 78 0 1 0 6 110 Z M14 110 A96 70 0 1 1 206 110 A96 70 0 1 1 14 110 Z" fill="{GOLD[1]}" stroke="{GOLD[3]}" stroke-width="2"/>')


def wheel():
    _bg(WH + "wheelBg.svg", "#5a2ab0", "#2a0c66", "#0c0228", 41)
    g = uid()
    d = lin(g, [(0, "#fff7c0"), (0.45, "#ffd820"), (1, "#c07a00")])
    write(WH + "luckyWheelLogo.svg", 1920, 260,
          '<rect x="40" y="30" width="760" height="170" rx="40" fill="#8c1209" stroke="#ffd820" stroke-width="8"/>'
          + text(420, 160, "LUCKY WHEEL", 130, f"url(#{g})", FONT_DISPLAY, "normal", stroke="#4a1c00", sw=10), d)
    R = 800
    c = R
    cols = ["#e8392c", "#ffd820", "#2f94ec", "#4cc22b", "#a24de0", "#ff8a1a"]
    back = f'<circle cx="{c}" cy="{c}" r="{R - 2}" fill="#7a4e00"/><circle cx="{c}" cy="{c}" r="{R - 14}" fill="{GOLD[1]}"/>'
    for i in range(24):
        a0 = math.radians(-90 + i * 15)
        a1 = math.radians(-90 + (i + 1) * 15)
        r = R - 40
        back += (f'<path d="M{c} {c} L{c + r * math.cos(a0):.1f} {c + r * math.sin(a0):.1f} A{r} {r} 0 0 1 {c + r * math.cos(a1):.1f} {c + r * math.sin(a1):.1f} Z" '
                 f'fill="{cols[i % 6]}" stroke="#fff" stroke-width="4"/>')
    for i in range(24):
        a = math.radians(-90 + i * 15)
        back += f'<circle cx="{c + (R - 26) * math.cos(a):.1f}" cy="{c + (R - 26) * math.sin(a):.1f}" r="9" fill="#fff" stroke="#7a4e00" stroke-width="3"/>'
    write(WH + "wheelBack.svg", 2 * R, 2 * R, back)
    # Sector symbols, drawn in the wedge from straight up to 15 degrees clockwise round the wheel's centre.
    for sid, fn in enumerate(SYMBOLS):
        ang = math.radians(-90 + 7.5)
        dist = R * 0.78
        x, y = c + dist * math.cos(ang), c + dist * math.sin(ang)
        write(WH + f"wheel_symbol_{sid}.svg", 2 * R, 2 * R,
              f'<g transform="rotate(7.5 {x:.1f} {y:.1f})">' + fn(x, y, 120) + "</g>", _coin_defs() if fn is sym_coin else "")
    for ch in "0123456789":
        write(WH + f"wheel_digit_{ch}.svg", 48, 56, text(24, 48, ch, 58, "#fff", FONT_DISPLAY, "normal", stroke="#222", sw=5))
    write(WH + "wheel_digit_dollar.svg", 48, 56, text(24, 48, "$", 54, "#ffd820", FONT_DISPLAY, "normal", stroke="#222", sw=5))
    g = uid()
    d = rad(g, [(0, "#fffbd0"), (0.6, "#ffd820"), (1, "#a86a00")], 0.4, 0.35, 0.7)
    write(WH + "wheelCenter.svg", 300, 300,
          '<path d="M150 4 L184 70 H116 Z" fill="#e8392c" stroke="#5e0905" stroke-width="5" stroke-linejoin="round"/>'
          f'<circle cx="150" cy="150" r="104" fill="url(#{g})" stroke="#7a4e00" stroke-width="8"/>'
          + f'<polygon points="{star_points(150, 150, 62, 26)}" fill="#e8392c" stroke="#5e0905" stroke-width="4"/>', d)
    g = uid()
    d = rad(g, [(0, "#ffffff"), (0.4, "#fff3a0"), (1, "#ffb000", 0)])
    # The lamp turns round its bottom middle, the wheel's centre, so its bulb stands outside the rim.
    write(WH + "wheel_lamp.svg", 80, 880,
          f'<circle cx="40" cy="40" r="38" fill="url(#{g})"/><circle cx="40" cy="40" r="14" fill="#fff"/>'
          '<rect x="39" y="860" width="2" height="20" fill="#000" fill-opacity="0.01"/>', d)


def run():
    scratch()
    slot()
    wheel()
