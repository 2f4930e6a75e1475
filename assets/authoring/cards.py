"""Card parts (composed at run time), contract buttons and icons, tier symbols and deed badges."""
import math

from svglib import (BUTTONS, FONT, FONT_COND, FONT_DISPLAY, GOLD, SUIT_BLACK, SUIT_RED, lin, rad,
                    round_badge, star_points, suit_path, text, uid, write)

CARDS = "textures/cards/"
TABLE = "textures/table/"
TIERS = "textures/tiers/"
DEEDS = "textures/deeds/"

SUITS = ["CLUB", "DIAMOND", "HEART", "SPADE"]
VALUES = ["_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9", "_10", "_J", "_Q", "_K", "_A"]
# 253 x 363 keeps the card's aspect of 0.69697 at the size a 1080-line screen draws it.
CW, CH = 253, 363
MARK_W, MARK_H = 48, 112


def suit_color(suit):
    return SUIT_RED if suit in ("HEART", "DIAMOND") else SUIT_BLACK


def card_backgrounds():
    g = uid()
    d = lin(g, [(0, "#ffffff"), (1, "#f3efe6")])
    write(CARDS + "cardFrontBg.svg", CW, CH,
          f'<rect x="1.5" y="1.5" width="{CW - 3}" height="{CH - 3}" rx="18" fill="url(#{g})" stroke="#8d8d8d" stroke-width="3"/>', d)
    # Back: white border, red lattice, gold crown medallion.
    p = uid("pat")
    g2 = uid()
    d = (f'<pattern id="{p}" width="22" height="22" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">'
         f'<rect width="22" height="22" fill="#b3141c"/><rect x="0" y="0" width="11" height="11" fill="#d32a2a"/>'
         f'<circle cx="16.5" cy="16.5" r="2.2" fill="#f2c14e"/></pattern>'
         + rad(g2, [(0, "#fff3a0"), (0.7, "#ffd23a"), (1, "#b87800")], 0.45, 0.4, 0.6))
    cx, cy = CW / 2, CH / 2
    crown = _crown(cx, cy - 4, 64, "#b3141c")
    body = (f'<rect x="1.5" y="1.5" width="{CW - 3}" height="{CH - 3}" rx="18" fill="#ffffff" stroke="#8d8d8d" stroke-width="3"/>'
            f'<rect x="14" y="14" width="{CW - 28}" height="{CH - 28}" rx="10" fill="url(#{p})" stroke="#7a0b10" stroke-width="3"/>'
            f'<rect x="22" y="22" width="{CW - 44}" height="{CH - 44}" rx="6" fill="none" stroke="#f2c14e" stroke-width="2.5"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="62" ry="62" fill="#7a0b10"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="56" ry="56" fill="url(#{g2})"/>' + crown)
    write(CARDS + "cardBackBg.svg", CW, CH, body, d)


def _crown(cx, cy, w, jewel):
    h = w * 0.62
    x0, y0 = cx - w / 2, cy - h / 2
    pts = [(0, 1), (0, 0.25), (0.22, 0.62), (0.5, 0), (0.78, 0.62), (1, 0.25), (1, 1)]
    path = "M" + " L".join(f"{x0 + px * w:.1f} {y0 + py * h:.1f}" for px, py in pts) + " Z"
    b = f'<path d="{path}" fill="#ffe066" stroke="#7a4e00" stroke-width="{w * 0.05:.1f}" stroke-linejoin="round"/>'
    b += f'<rect x="{x0}" y="{y0 + h * 0.82}" width="{w}" height="{h * 0.18}" fill="#e0a800" stroke="#7a4e00" stroke-width="{w * 0.04:.1f}"/>'
    for px, py in ((0, 0.25), (0.5, 0), (1, 0.25)):
        b += f'<circle cx="{x0 + px * w:.1f}" cy="{y0 + py * h:.1f}" r="{w * 0.07:.1f}" fill="{jewel}" stroke="#7a4e00" stroke-width="{w * 0.025:.1f}"/>'
    b += f'<circle cx="{cx}" cy="{y0 + h * 0.91}" r="{w * 0.06:.1f}" fill="{jewel}"/>'
    return b


def card_marks():
    # Value marks are red so that the app's black tint gives the black suits' colour; the value
    # sits in the top half, the small suit mark (a separate picture of the same size) in the bottom.
    for v in VALUES:
        label = v[1:]
        size = 50 if label != "10" else 44
        extra = 'letter-spacing="-4"' if label == "10" else ""
        family = FONT_COND if label == "10" else FONT
        write(CARDS + f"cardText{v}.svg", MARK_W, MARK_H,
              text(MARK_W / 2 - (2 if label == "10" else 0), 50, label, size, SUIT_RED, family, "bold", extra=extra))
    for s in SUITS:
        write(CARDS + f"suitSmall_{s}.svg", MARK_W, MARK_H, suit_path(s, MARK_W / 2, 78, 38, suit_color(s)))
        g = uid()
        col = suit_color(s)
        hi = "#ff5a5a" if col == SUIT_RED else "#555555"
        d = lin(g, [(0, hi), (1, col)])
        write(CARDS + f"suitBig_{s}.svg", 152, 152, suit_path(s, 76, 76, 140, f"url(#{g})"), d)


COURT = {
    "_K": {"robe": "#c0141b", "trim": "#ffd23a", "inner": "#1d4fa8", "hair": "#e8e8e8", "head": "crown"},
    "_Q": {"robe": "#1d4fa8", "trim": "#ffd23a", "inner": "#c0141b", "hair": "#f0b840", "head": "tiara"},
    "_J": {"robe": "#1f8a3a", "trim": "#ffd23a", "inner": "#c0141b", "hair": "#6b3d17", "head": "cap"},
}


def _court_half(v, w, h):
    """The upper half of a double-headed court figure, in a box of w x h."""
    c = COURT[v]
    cx = w / 2
    skin = "#f7d3a8"
    b = ""
    # robe and shoulders
    b += (f'<path d="M{cx - 58} {h} L{cx - 54} {h * 0.76} Q{cx - 50} {h * 0.6} {cx - 22} {h * 0.56} L{cx + 22} {h * 0.56} '
          f'Q{cx + 50} {h * 0.6} {cx + 54} {h * 0.76} L{cx + 58} {h} Z" fill="{c["robe"]}" stroke="#222" stroke-width="2"/>')
    b += (f'<path d="M{cx - 22} {h * 0.56} L{cx} {h} L{cx + 22} {h * 0.56} Z" fill="{c["inner"]}" stroke="#222" stroke-width="2"/>')
    b += (f'<path d="M{cx - 24} {h * 0.56} L{cx} {h * 0.98} L{cx + 24} {h * 0.56}" fill="none" stroke="{c["trim"]}" stroke-width="5"/>')
    for i in range(4):
        yy = h * 0.7 + i * h * 0.075
        b += f'<circle cx="{cx - 40 + i * 2}" cy="{yy}" r="3" fill="{c["trim"]}"/><circle cx="{cx + 40 - i * 2}" cy="{yy}" r="3" fill="{c["trim"]}"/>'
    # neck, head, hair
    b += f'<rect x="{cx - 8}" y="{h * 0.46}" width="16" height="{h * 0.12}" fill="{skin}" stroke="#222" stroke-width="1.5"/>'
    if v == "_Q":
        b += f'<path d="M{cx - 26} {h * 0.28} Q{cx - 34} {h * 0.5} {cx - 24} {h * 0.62} L{cx + 24} {h * 0.62} Q{cx + 34} {h * 0.5} {cx + 26} {h * 0.28} Z" fill="{c["hair"]}" stroke="#222" stroke-width="1.5"/>'
    b += f'<ellipse cx="{cx}" cy="{h * 0.36}" rx="19" ry="23" fill="{skin}" stroke="#222" stroke-width="2"/>'
    if v == "_K":
        b += (f'<path d="M{cx - 19} {h * 0.38} Q{cx - 20} {h * 0.56} {cx} {h * 0.58} Q{cx + 20} {h * 0.56} {cx + 19} {h * 0.38} '
              f'Q{cx} {h * 0.46} {cx - 19} {h * 0.38} Z" fill="{c["hair"]}" stroke="#222" stroke-width="1.5"/>')
        b += f'<path d="M{cx - 8} {h * 0.43} Q{cx} {h * 0.4} {cx + 8} {h * 0.43}" stroke="#888" stroke-width="3" fill="none"/>'
    if v == "_J":
        b += f'<path d="M{cx - 19} {h * 0.33} Q{cx - 22} {h * 0.44} {cx - 16} {h * 0.48} L{cx - 14} {h * 0.34} Z" fill="{c["hair"]}"/>'
        b += f'<path d="M{cx + 19} {h * 0.33} Q{cx + 22} {h * 0.44} {cx + 16} {h * 0.48} L{cx + 14} {h * 0.34} Z" fill="{c["hair"]}"/>'
    # eyes, mouth
    b += f'<circle cx="{cx - 7}" cy="{h * 0.34}" r="2.4" fill="#222"/><circle cx="{cx + 7}" cy="{h * 0.34}" r="2.4" fill="#222"/>'
    if v != "_K":
        b += f'<path d="M{cx - 5} {h * 0.43} Q{cx} {h * 0.46} {cx + 5} {h * 0.43}" stroke="#b0303a" stroke-width="2.2" fill="none"/>'
    # headwear
    if c["head"] == "crown":
        b += _crown(cx, h * 0.12, 50, "#c0141b")
    elif c["head"] == "tiara":
        b += (f'<path d="M{cx - 22} {h * 0.2} L{cx - 14} {h * 0.06} L{cx - 6} {h * 0.15} L{cx} {h * 0.02} L{cx + 6} {h * 0.15} L{cx + 14} {h * 0.06} L{cx + 22} {h * 0.2} Z" '
              f'fill="#ffe066" stroke="#7a4e00" stroke-width="2" stroke-linejoin="round"/><circle cx="{cx}" cy="{h * 0.12}" r="4" fill="#1d4fa8"/>')
    else:
        b += (f'<path d="M{cx - 24} {h * 0.24} Q{cx - 20} {h * 0.04} {cx + 4} {h * 0.06} Q{cx + 24} {h * 0.08} {cx + 24} {h * 0.24} Z" fill="#c0141b" stroke="#222" stroke-width="2"/>'
              f'<rect x="{cx - 26}" y="{h * 0.21}" width="52" height="7" rx="3" fill="{c["trim"]}" stroke="#222" stroke-width="1.5"/>'
              f'<path d="M{cx + 16} {h * 0.1} Q{cx + 40} {h * -0.02} {cx + 46} {h * 0.14}" stroke="#1f8a3a" stroke-width="6" fill="none" stroke-linecap="round"/>')
    # attribute in the raised hand
    if v == "_K":
        b += f'<path d="M{cx + 44} {h * 0.98} L{cx + 52} {h * 0.2}" stroke="#b0b0b0" stroke-width="6" stroke-linecap="round"/><path d="M{cx + 40} {h * 0.78} L{cx + 60} {h * 0.8}" stroke="#e0a800" stroke-width="6" stroke-linecap="round"/>'
    elif v == "_Q":
        b += f'<path d="M{cx + 40} {h * 0.98} L{cx + 46} {h * 0.52}" stroke="#1f8a3a" stroke-width="4"/>'
        for a in range(5):
            ang = math.radians(a * 72)
            b += f'<circle cx="{cx + 46 + 7 * math.cos(ang):.1f}" cy="{h * 0.48 + 7 * math.sin(ang):.1f}" r="5" fill="#e8392c"/>'
        b += f'<circle cx="{cx + 46}" cy="{h * 0.48}" r="4" fill="#ffd23a"/>'
    else:
        b += f'<path d="M{cx - 46} {h * 0.98} L{cx - 50} {h * 0.16}" stroke="#6b3d17" stroke-width="5" stroke-linecap="round"/><path d="M{cx - 50} {h * 0.16} L{cx - 60} {h * 0.3} L{cx - 40} {h * 0.3} Z" fill="#b0b0b0" stroke="#333" stroke-width="1.5"/>'
    return b


def court_faces():
    w, h = 128, 276
    half_h = h / 2
    for v in ("_J", "_Q", "_K"):
        clip = uid("cl")
        half = _court_half(v, w, half_h)
        d = f'<clipPath id="{clip}"><rect x="6" y="6" width="{w - 12}" height="{h - 12}" rx="6"/></clipPath>'
        body = (f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="8" fill="#fdf6e3" stroke="#c9a23a" stroke-width="3"/>'
                f'<g clip-path="url(#{clip})"><g>{half}</g>'
                f'<g transform="rotate(180 {w / 2} {half_h})">{half}</g>'
                f'<path d="M6 {half_h + 14} L{w - 6} {half_h - 14}" stroke="#c9a23a" stroke-width="2.5"/></g>'
                f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="8" fill="none" stroke="#7a5a10" stroke-width="2"/>')
        write(CARDS + f"cardFace{v}.svg", w, h, body, d)


def contract_buttons():
    # Trump: one tile per suit.
    for s in SUITS:
        g = uid()
        d = lin(g, [(0, "#fbf4e4"), (1, "#e2d2ae")])
        write(TABLE + f"trump_contract_{s}.svg", 240, 130,
              f'<rect x="3" y="3" width="234" height="124" rx="20" fill="{GOLD[3]}"/>'
              f'<rect x="8" y="8" width="224" height="114" rx="16" fill="url(#{g})" stroke="{GOLD[1]}" stroke-width="4"/>'
              + suit_path(s, 120, 66, 92, suit_color(s)), d)
    g = uid()
    d = lin(g, [(0, "#2f7d47"), (1, "#123d22")])
    write(TABLE + "negativeContractBut.svg", 346, 97,
          f'<rect x="2" y="2" width="342" height="93" rx="18" fill="{GOLD[3]}"/>'
          f'<rect x="6" y="6" width="334" height="85" rx="15" fill="url(#{g})" stroke="{GOLD[1]}" stroke-width="3"/>'
          f'<rect x="12" y="10" width="322" height="22" rx="10" fill="#fff" opacity="0.12"/>', d)
    for cid in range(7):
        icon = _contract_icon(cid, 80)
        if cid > 0:
            write(TABLE + f"negative_contract_{cid}.svg", 80, 80, icon)
        dd, bb = round_badge(80, 80, BUTTONS["gold"] if cid == 0 else BUTTONS["black"])
        write(TABLE + f"score_contract_{cid}.svg", 80, 80, bb + f'<g transform="translate(8 8) scale(0.8)">{icon}</g>', dd)


def _mini_card(x, y, w, h, label, col, rot=0):
    cx, cy = x + w / 2, y + h / 2
    return (f'<g transform="rotate({rot} {cx} {cy})"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{w * 0.12}" fill="#fff" stroke="#555" stroke-width="2"/>'
            + text(cx, y + h * 0.7, label, h * 0.52, col, FONT, "bold") + "</g>")


def _cross(s):
    return (f'<circle cx="{s * 0.5}" cy="{s * 0.5}" r="{s * 0.44}" fill="none" stroke="#e8392c" stroke-width="{s * 0.08}"/>'
            f'<path d="M{s * 0.19} {s * 0.19} L{s * 0.81} {s * 0.81}" stroke="#e8392c" stroke-width="{s * 0.08}" stroke-linecap="round"/>')


def _contract_icon(cid, s):
    if cid == 0:  # trump: the four suits round a crown
        b = ""
        for i, su in enumerate(SUITS):
            ang = math.radians(-135 + i * 90)
            b += suit_path(su, s / 2 + s * 0.26 * math.cos(ang), s / 2 + s * 0.26 * math.sin(ang), s * 0.3, suit_color(su))
        return b + _crown(s / 2, s / 2, s * 0.32, "#c0141b")
    if cid == 1:  # no tricks: a trick of cards crossed out
        b = _mini_card(s * 0.18, s * 0.22, s * 0.34, s * 0.5, "", SUIT_BLACK, -14) + _mini_card(s * 0.46, s * 0.22, s * 0.34, s * 0.5, "", SUIT_BLACK, 14)
        b += _mini_card(s * 0.33, s * 0.18, s * 0.34, s * 0.5, "", SUIT_BLACK, 0)
        return b + _cross(s)
    if cid == 2:
        return suit_path("HEART", s / 2, s / 2, s * 0.56, SUIT_RED) + _cross(s)
    if cid == 3:
        return _mini_card(s * 0.16, s * 0.25, s * 0.34, s * 0.5, "J", SUIT_BLACK, -10) + _mini_card(s * 0.5, s * 0.25, s * 0.34, s * 0.5, "K", SUIT_RED, 10) + _cross(s)
    if cid == 4:
        return _mini_card(s * 0.32, s * 0.22, s * 0.36, s * 0.54, "Q", SUIT_RED) + _cross(s)
    if cid == 5:
        return (_mini_card(s * 0.32, s * 0.2, s * 0.36, s * 0.54, "K", SUIT_RED)
                + suit_path("HEART", s * 0.5, s * 0.66, s * 0.14, SUIT_RED) + _cross(s))
    # 6: no last two tricks
    return (_mini_card(s * 0.2, s * 0.24, s * 0.3, s * 0.46, "", SUIT_BLACK, -8) + _mini_card(s * 0.5, s * 0.24, s * 0.3, s * 0.46, "", SUIT_BLACK, 8)
            + text(s * 0.5, s * 0.64, "2", s * 0.34, "#1457b5", FONT, "bold", stroke="#fff", sw=3) + _cross(s))


METALS = [
    ("#f6c79a", "#c7803f", "#7a4318"),  # bronze
    ("#ffffff", "#c9ced6", "#6d7480"),  # silver
    ("#fff3a0", "#ffcf1a", "#a86a00"),  # gold
    ("#e9f6ff", "#9fd6ff", "#3f6f9a"),  # platinum
]
GEMS = ["#e8392c", "#2f94ec", "#4cc22b"]


def tier_symbols():
    for t in range(12):
        metal = METALS[t // 3]
        gem = GEMS[t % 3]
        stars = t % 3 + 1
        for icon in (False, True):
            size = 180 if icon else 200
            g, g2 = uid(), uid()
            d = rad(g, [(0, metal[0]), (0.6, metal[1]), (1, metal[2])], 0.4, 0.35, 0.7)
            d += rad(g2, [(0, "#ffffff"), (0.3, gem), (1, "#111")], 0.4, 0.35, 0.8)
            c = size / 2
            body = ""
            if icon:
                # laurel leaves round the medallion
                for side in (-1, 1):
                    for k in range(6):
                        ang = math.radians(100 + k * 22)
                        lx = c + side * c * 0.82 * math.cos(ang) * -1
                        ly = c + c * 0.82 * math.sin(ang) * -1 + c * 0.1
                        body += (f'<ellipse cx="{lx:.1f}" cy="{ly:.1f}" rx="{size * 0.06:.1f}" ry="{size * 0.025:.1f}" fill="#3f9a3a" stroke="#1f5a1a" stroke-width="1.5" '
                                 f'transform="rotate({side * (k * 22 + 10):.1f} {lx:.1f} {ly:.1f})"/>')
            r = size * (0.36 if icon else 0.44)
            sides = 6 + (t // 3) * 2 if t // 3 < 3 else 12
            pts = " ".join(f"{c + r * math.cos(math.radians(-90 + i * 360 / sides)):.1f},{c + r * math.sin(math.radians(-90 + i * 360 / sides)):.1f}" for i in range(sides))
            body += f'<polygon points="{pts}" fill="{metal[2]}" transform="translate(0 {size * 0.02:.1f})"/>'
            body += f'<polygon points="{pts}" fill="url(#{g})" stroke="{metal[2]}" stroke-width="{size * 0.02:.1f}"/>'
            body += f'<circle cx="{c}" cy="{c - size * 0.03}" r="{r * 0.5:.1f}" fill="url(#{g2})" stroke="{metal[2]}" stroke-width="{size * 0.02:.1f}"/>'
            body += f'<ellipse cx="{c - r * 0.18:.1f}" cy="{c - r * 0.26:.1f}" rx="{r * 0.16:.1f}" ry="{r * 0.09:.1f}" fill="#fff" opacity="0.8"/>'
            for k in range(stars):
                sx = c + (k - (stars - 1) / 2) * size * 0.14
                body += f'<polygon points="{star_points(sx, c + r * 0.68, size * 0.06, size * 0.026)}" fill="#fff7c0" stroke="{metal[2]}" stroke-width="1.5"/>'
            name = f"tier_symbol_{t}" + ("_icon" if icon else "")
            write(TIERS + name + ".svg", size, size, body, d)
    g = uid()
    d = lin(g, [(0, "#ff7a4a"), (0.5, "#d62a1c"), (1, "#8c1209")])
    write(TIERS + "tournament_header.svg", 520, 110,
          f'<path d="M6 30 L70 30 L70 100 L6 100 L30 65 Z" fill="#8c1209"/><path d="M514 30 L450 30 L450 100 L514 100 L490 65 Z" fill="#8c1209"/>'
          f'<rect x="40" y="8" width="440" height="84" rx="12" fill="{GOLD[2]}"/><rect x="45" y="13" width="430" height="74" rx="9" fill="url(#{g})"/>'
          f'<rect x="55" y="17" width="410" height="18" rx="8" fill="#fff" opacity="0.25"/>', d)


def deeds():
    frames = {"Bronze": METALS[0], "Silver": METALS[1], "Gold": METALS[2]}
    shield = "M80 6 L146 30 Q148 100 80 154 Q12 100 14 30 Z"
    inner = "M80 20 L134 40 Q134 96 80 140 Q26 96 26 40 Z"
    for name, m in frames.items():
        g = uid()
        d = lin(g, [(0, m[0]), (0.5, m[1]), (1, m[2])], 0, 0, 1, 1)
        write(DEEDS + f"achFrame{name}.svg", 160, 160,
              f'<path fill-rule="evenodd" d="{shield} {inner}" fill="url(#{g})" stroke="{m[2]}" stroke-width="3"/>', d)
    for name, col in (("Blue", BUTTONS["blue"]), ("Green", BUTTONS["green"]), ("Red", BUTTONS["red"])):
        g = uid()
        d = rad(g, [(0, col[0]), (0.6, col[1]), (1, col[2])], 0.5, 0.3, 0.8)
        write(DEEDS + f"achFill{name}.svg", 160, 160, f'<path d="{inner}" fill="url(#{g})"/>', d)
    # Icons sit in the badge's upper part so the number below stays readable.
    for kind, grade in (("Coins", "Silver"), ("Coins", "Gold"), ("Cup", "Bronze"), ("Cup", "Silver"), ("Cup", "Gold"),
                        ("Friend", "Bronze"), ("Friend", "Silver"), ("Friend", "Gold")):
        m = frames[grade]
        write(DEEDS + f"ach{kind}Icon{grade}.svg", 160, 160, _deed_glyph(kind, 80, 44, 52, m))
    write(DEEDS + "achPlayIcon.svg", 160, 160, _deed_glyph("Play", 80, 44, 52, METALS[2]))
    g = uid()
    d = lin(g, [(0, "#ff7a4a"), (0.5, "#d62a1c"), (1, "#8c1209")])
    body = (f'<rect x="60" y="14" width="520" height="80" rx="16" fill="{GOLD[2]}"/><rect x="65" y="19" width="510" height="70" rx="13" fill="url(#{g})"/>'
            f'<rect x="75" y="23" width="490" height="18" rx="8" fill="#fff" opacity="0.25"/>')
    dd, bb = round_badge(108, 108, BUTTONS["gold"])
    body += f'<g transform="translate(266 0)">{bb}{_medal_small(54, 56, 60)}</g>'
    for x in (160, 220, 420, 480):
        body += f'<polygon points="{star_points(x, 54, 18, 8)}" fill="#fff3a0" stroke="#7a4e00" stroke-width="2"/>'
    write(DEEDS + "deedsHeader.svg", 640, 108, body, d + dd)


def _medal_small(cx, cy, s):
    k = s / 60
    return (f'<circle cx="{cx}" cy="{cy}" r="{20 * k}" fill="#fff3a0" stroke="#7a4e00" stroke-width="3"/>'
            f'<polygon points="{star_points(cx, cy, 12 * k, 5 * k)}" fill="#c98a0c"/>')


def _deed_glyph(kind, cx, cy, s, m):
    k = s / 52
    g = uid()
    d = f'<defs>{lin(g, [(0, m[0]), (0.5, m[1]), (1, m[2])])}</defs>'
    if kind == "Coins":
        b = ""
        for dx, dy in ((-12, 8), (12, 8), (0, -6)):
            b += (f'<circle cx="{cx + dx * k}" cy="{cy + dy * k}" r="{14 * k}" fill="url(#{g})" stroke="{m[2]}" stroke-width="3"/>'
                  f'<circle cx="{cx + dx * k}" cy="{cy + dy * k}" r="{8 * k}" fill="none" stroke="{m[2]}" stroke-width="2"/>')
        return d + b
    if kind == "Cup":
        return d + (f'<path d="M{cx - 18 * k} {cy - 22 * k} H{cx + 18 * k} V{cy - 6 * k} Q{cx + 18 * k} {cy + 10 * k} {cx} {cy + 12 * k} Q{cx - 18 * k} {cy + 10 * k} {cx - 18 * k} {cy - 6 * k} Z" fill="url(#{g})" stroke="{m[2]}" stroke-width="3"/>'
                    f'<rect x="{cx - 4 * k}" y="{cy + 11 * k}" width="{8 * k}" height="{8 * k}" fill="{m[2]}"/>'
                    f'<rect x="{cx - 14 * k}" y="{cy + 18 * k}" width="{28 * k}" height="{7 * k}" rx="2" fill="url(#{g})" stroke="{m[2]}" stroke-width="2"/>'
                    f'<path d="M{cx - 18 * k} {cy - 18 * k} Q{cx - 30 * k} {cy - 16 * k} {cx - 16 * k} {cy + 2 * k}" fill="none" stroke="{m[2]}" stroke-width="4"/>'
                    f'<path d="M{cx + 18 * k} {cy - 18 * k} Q{cx + 30 * k} {cy - 16 * k} {cx + 16 * k} {cy + 2 * k}" fill="none" stroke="{m[2]}" stroke-width="4"/>')
    if kind == "Friend":
        b = ""
        for dx, sc in ((-12, 0.8), (12, 0.8), (0, 1.0)):
            x = cx + dx * k
            b += (f'<circle cx="{x}" cy="{cy - 10 * k * sc}" r="{9 * k * sc}" fill="url(#{g})" stroke="{m[2]}" stroke-width="2"/>'
                  f'<path d="M{x - 16 * k * sc} {cy + 20 * k * sc} Q{x - 16 * k * sc} {cy + 2 * k} {x} {cy + 2 * k} Q{x + 16 * k * sc} {cy + 2 * k} {x + 16 * k * sc} {cy + 20 * k * sc} Z" fill="url(#{g})" stroke="{m[2]}" stroke-width="2"/>')
        return d + b
    # Play: two fanned cards
    return d + (f'<g transform="rotate(-14 {cx} {cy})"><rect x="{cx - 22 * k}" y="{cy - 22 * k}" width="{26 * k}" height="{38 * k}" rx="4" fill="#fff" stroke="{m[2]}" stroke-width="3"/></g>'
                f'<g transform="rotate(12 {cx} {cy})"><rect x="{cx - 4 * k}" y="{cy - 22 * k}" width="{26 * k}" height="{38 * k}" rx="4" fill="#fff" stroke="{m[2]}" stroke-width="3"/></g>'
                + suit_path("SPADE", cx - 9 * k, cy - 2 * k, 16 * k, SUIT_BLACK) + suit_path("HEART", cx + 10 * k, cy, 16 * k, SUIT_RED))


def run():
    card_backgrounds()
    card_marks()
    court_faces()
    contract_buttons()
    tier_symbols()
    deeds()
