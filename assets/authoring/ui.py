"""Buttons, panels, bars, icons and badges of the main texture atlases."""
import math

from svglib import (BUTTONS, FONT, FONT_DISPLAY, GOLD, WOOD, coin, glossy_rect, lin, rad, round_badge,
                    shadow_filter, star_points, suit_path, text, uid, write, wood_grain)

UI = "textures/ui/"
ICONS = "textures/icons/"
SINGLE = "textures/single/"


def nine_slice_buttons():
    # Grid 34,25,160,10: caps of 34 px left and right, 25 px top and bottom; texture 228 x 60.
    for name, col in (("greenBut", "green"), ("redBut", "red"), ("blueBut", "blue")):
        d, b = glossy_rect(1, 1, 226, 58, 24, BUTTONS[col], border=3, gloss_h=18)
        write(UI + name + ".svg", 228, 60, b, d)
    # Grid 11,12,46,40 on 68 x 64: a dark translucent tile.
    g = uid()
    d = lin(g, [(0, "#2a2a2a", 0.92), (1, "#0c0c0c", 0.92)])
    write(UI + "blackButBg.svg", 68, 64,
          f'<rect x="1" y="1" width="66" height="62" rx="10" fill="url(#{g})" stroke="#6a5a3a" stroke-width="2"/>'
          f'<rect x="4" y="4" width="60" height="56" rx="7" fill="none" stroke="#ffffff" stroke-opacity="0.10" stroke-width="2"/>', d)
    d, b = glossy_rect(2, 2, 296, 80, 22, ("#5a5a5a", "#262626", "#101010", "#000000"), border=3)
    write(UI + "blackTransBut.svg", 300, 84, f'<g opacity="0.88">{b}</g>'
          f'<rect x="3.5" y="3.5" width="293" height="77" rx="20" fill="none" stroke="{GOLD[1]}" stroke-opacity="0.8" stroke-width="3"/>', d)
    d, b = glossy_rect(2, 2, 436, 120, 30, BUTTONS["blue"], border=4)
    write(UI + "backToMenuButBg.svg", 440, 124, b + _arrow_glyph(60, 62, 30, "#fff"), d)
    d, b = glossy_rect(2, 2, 396, 68, 20, BUTTONS["red"], border=3)
    write(UI + "redJoinBut.svg", 400, 72, b, d)
    d, b = glossy_rect(2, 2, 216, 76, 22, GOLD, border=3)
    write(UI + "buyBut.svg", 220, 80, b, d)


def _arrow_glyph(cx, cy, s, fill):
    return (f'<path d="M{cx + s * 0.6} {cy - s * 0.7} L{cx - s * 0.5} {cy} L{cx + s * 0.6} {cy + s * 0.7} Z" '
            f'fill="{fill}" stroke="#0a2f66" stroke-width="3" stroke-linejoin="round"/>')


def panels():
    # Grid 44,36,447,252 on 535 x 324: wooden frame round a dark green inner panel.
    g, g2, f = uid(), uid(), uid()
    d = (lin(g, [(0, WOOD[0]), (0.5, WOOD[1]), (1, WOOD[2])]) +
         lin(g2, [(0, "#1d5e33"), (1, "#0d3a1e")]) + shadow_filter(f, 0, 2, 0.6))
    body = (f'<rect x="2" y="2" width="531" height="320" rx="30" fill="{WOOD[3]}"/>'
            f'<rect x="6" y="6" width="523" height="312" rx="27" fill="url(#{g})"/>'
            f'<rect x="10" y="8" width="515" height="10" rx="5" fill="#fff" opacity="0.18"/>'
            f'<rect x="30" y="22" width="475" height="280" rx="13" fill="{WOOD[3]}"/>'
            f'<rect x="34" y="26" width="467" height="272" rx="9" fill="url(#{g2})"/>')
    for cx, cy in ((18, 18), (517, 18), (18, 306), (517, 306)):
        body += f'<circle cx="{cx}" cy="{cy}" r="6" fill="{GOLD[2]}"/><circle cx="{cx - 1.5}" cy="{cy - 1.5}" r="2.5" fill="{GOLD[0]}"/>'
    write(UI + "winBg.svg", 535, 324, body, d)
    # Grid 28,28,419,247 on 475 x 303: dark glass with a thin gold rim.
    write(UI + "winBgBlackTrans.svg", 475, 303,
          '<rect x="2" y="2" width="471" height="299" rx="24" fill="#000" fill-opacity="0.78" stroke="#e7b12c" stroke-width="3"/>'
          '<rect x="9" y="9" width="457" height="285" rx="18" fill="none" stroke="#fff" stroke-opacity="0.12" stroke-width="2"/>')
    # Grid 9,8,41,33 on 59 x 49.
    write(UI + "textInputBg.svg", 59, 49,
          '<rect x="1" y="1" width="57" height="47" rx="7" fill="#000" fill-opacity="0.55" stroke="#c7a36a" stroke-width="2"/>')
    write(UI + "textInputBgWhite.svg", 59, 49,
          '<rect x="1" y="1" width="57" height="47" rx="7" fill="#ffffff" stroke="#9a8b70" stroke-width="2"/>'
          '<rect x="3" y="3" width="53" height="3" rx="1.5" fill="#000" opacity="0.08"/>')
    # Grid 12,12,16,16 on 40 x 40.
    write(UI + "friendMenuBg.svg", 40, 40,
          '<rect x="1" y="1" width="38" height="38" rx="10" fill="#1b0f05" fill-opacity="0.72" stroke="#d9a65a" stroke-opacity="0.7" stroke-width="2"/>')
    # Grid 11,11,71,79 on 93 x 101: the stake tier card.
    g = uid()
    d = lin(g, [(0, "#2c7a45"), (1, "#0f4124")])
    write(UI + "tier_bg.svg", 93, 101,
          f'<rect x="1" y="1" width="91" height="99" rx="10" fill="{GOLD[2]}"/>'
          f'<rect x="4" y="4" width="85" height="93" rx="7" fill="url(#{g})"/>'
          f'<rect x="6" y="6" width="81" height="89" rx="5" fill="none" stroke="{GOLD[0]}" stroke-opacity="0.35" stroke-width="1.5"/>', d)
    # Grid 28,30,18,5 on 74 x 65: the tail sits in the lower-left cap.
    write(UI + "speechBubble.svg", 74, 65,
          '<path d="M14 2 H60 Q72 2 72 14 V38 Q72 48 60 48 H26 L10 63 L14 48 H14 Q2 48 2 38 V14 Q2 2 14 2 Z" '
          'fill="#ffffff" stroke="#6b6b6b" stroke-width="2" stroke-linejoin="round"/>')
    # Grid 11,12,42,34 on 64 x 58: a light list row.
    g = uid()
    d = lin(g, [(0, "#fbf4e4"), (1, "#e6d7b8")])
    write(UI + "friendSelectorBg.svg", 64, 58,
          f'<rect x="1" y="1" width="62" height="56" rx="9" fill="url(#{g})" stroke="#8a6a3a" stroke-width="2"/>', d)


def bars():
    # xpFill grid 20,0,4,40 on 44 x 40; xpFillBg grid 20,0,160,40 on 200 x 40.
    g = uid()
    d = lin(g, [(0, "#c9ff8a"), (0.5, "#55d42a"), (1, "#238a12")])
    write(UI + "xpFill.svg", 44, 40,
          f'<rect x="0" y="6" width="44" height="28" rx="14" fill="url(#{g})"/>'
          f'<rect x="6" y="9" width="32" height="7" rx="3.5" fill="#fff" opacity="0.45"/>', d)
    write(UI + "xpFillBg.svg", 200, 40,
          '<rect x="0" y="4" width="200" height="32" rx="16" fill="#1a1206" fill-opacity="0.85" stroke="#d9a65a" stroke-width="2"/>')
    # Loading bar: background 800 x 64, three-slice fill 16 | 32 | 16 on 64 x 48.
    g = uid()
    d = lin(g, [(0, "#3a2410"), (1, "#1a0f05")])
    write(UI + "loadingBarBg.svg", 800, 64,
          f'<rect x="2" y="2" width="796" height="60" rx="30" fill="{GOLD[2]}"/>'
          f'<rect x="6" y="6" width="788" height="52" rx="26" fill="url(#{g})"/>', d)
    g = uid()
    d = lin(g, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])])
    write(UI + "loadingBarFill.svg", 64, 48,
          f'<rect x="0" y="2" width="64" height="44" rx="16" fill="url(#{g})"/>'
          f'<rect x="6" y="6" width="52" height="10" rx="5" fill="#fff" opacity="0.55"/>', d)
    write(UI + "horSeparator.svg", 768, 12,
          f'<defs>{lin("hs", [(0, GOLD[1], 0), (0.5, GOLD[1], 1), (1, GOLD[1], 0)], 0, 0, 1, 0)}</defs>'
          '<rect x="0" y="4" width="768" height="4" rx="2" fill="url(#hs)"/>'
          f'<polygon points="384,0 390,6 384,12 378,6" fill="{GOLD[0]}"/>')
    write(UI + "empty_texture.svg", 4, 4, '<rect width="4" height="4" fill="#000" fill-opacity="0"/>')


def window_parts():
    # The banner header: a red ribbon with gold edges and folded ends.
    g, g2 = uid(), uid()
    d = lin(g, [(0, "#ff6a4a"), (0.5, "#d62a1c"), (1, "#8c1209")]) + lin(g2, [(0, "#a0180e"), (1, "#5e0905")])
    body = (f'<path d="M10 40 L90 40 L90 120 L10 120 L40 80 Z" fill="url(#{g2})"/>'
            f'<path d="M630 40 L550 40 L550 120 L630 120 L600 80 Z" fill="url(#{g2})"/>'
            f'<rect x="70" y="14" width="500" height="100" rx="14" fill="{GOLD[2]}"/>'
            f'<rect x="75" y="19" width="490" height="90" rx="11" fill="url(#{g})"/>'
            f'<rect x="85" y="24" width="470" height="24" rx="10" fill="#fff" opacity="0.25"/>')
    write(UI + "windowHeader.svg", 640, 130, body, d)
    d, b = round_badge(96, 96, BUTTONS["red"])
    x = '<path d="M33 33 L63 63 M63 33 L33 63" stroke="#fff" stroke-width="11" stroke-linecap="round"/>'
    write(UI + "closeBut.svg", 96, 96, b + x, d)
    # The dice-window header: a gold plaque with a pair of dice.
    g = uid()
    d = lin(g, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])])
    body = (f'<rect x="4" y="20" width="472" height="110" rx="24" fill="{GOLD[3]}"/>'
            f'<rect x="9" y="25" width="462" height="100" rx="20" fill="url(#{g})"/>'
            + _die(160, 75, 90, 15, 5) + _die(320, 75, 90, -12, 3))
    write(UI + "diceWindowHeader.svg", 480, 150, body, d)
    d, b = coin(160, 140, 0, False)
    write(UI + "vsText.svg", 120, 76,
          text(60, 62, "VS", 66, "#ffd820", FONT_DISPLAY, "normal", stroke="#5e0905", sw=6))


def _die(cx, cy, s, rot, pips):
    h = s / 2
    b = f'<g transform="rotate({rot} {cx} {cy})"><rect x="{cx - h}" y="{cy - h}" width="{s}" height="{s}" rx="{s * 0.18}" fill="#fff" stroke="#7a4e00" stroke-width="4"/>'
    spots = {3: [(-1, -1), (0, 0), (1, 1)], 5: [(-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)]}[pips]
    for sx, sy in spots:
        b += f'<circle cx="{cx + sx * s * 0.26}" cy="{cy + sy * s * 0.26}" r="{s * 0.09}" fill="#c0141b"/>'
    return b + "</g>"


def toggles_and_arrows():
    write(UI + "checkBoxBg.svg", 64, 64,
          '<rect x="4" y="4" width="56" height="56" rx="10" fill="#fff" stroke="#6b4a1f" stroke-width="4"/>'
          '<rect x="8" y="8" width="48" height="10" rx="5" fill="#000" opacity="0.07"/>')
    tick = ('<path d="M14 34 L28 48 L54 16" fill="none" stroke="#1f9a2a" stroke-width="10" '
            'stroke-linecap="round" stroke-linejoin="round"/>')
    write(UI + "check.svg", 64, 64, tick)
    d, b = round_badge(64, 64, BUTTONS["green"])
    write(UI + "checkMark.svg", 64, 64, b +
          '<path d="M18 33 L28 43 L47 21" fill="none" stroke="#fff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>', d)
    # Large paging arrows, drawn pointing left (the right one is mirrored by the app).
    for name, col in (("arrowActive", GOLD), ("arrowDisabled", ("#d0d0d0", "#9a9a9a", "#6a6a6a", "#3a3a3a"))):
        g = uid()
        d = lin(g, [(0, col[0]), (0.5, col[1]), (1, col[2])])
        write(UI + name + ".svg", 120, 216,
              f'<path d="M104 10 L14 108 L104 206 Q116 212 116 198 L116 18 Q116 4 104 10 Z" fill="{col[3]}"/>'
              f'<path d="M100 24 L26 108 L100 192 L106 188 L106 28 Z" fill="url(#{g})"/>'
              f'<path d="M100 24 L26 108 L40 108 L100 40 Z" fill="#fff" opacity="0.35"/>', d)
    g = uid()
    d = lin(g, [(0, GOLD[0]), (1, GOLD[2])])
    write(UI + "arrowSmall.svg", 60, 80,
          f'<path d="M50 6 L8 40 L50 74 Q56 76 56 68 L56 12 Q56 4 50 6 Z" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="3" stroke-linejoin="round"/>', d)
    for name, flip in (("friendMenuPageArrowLeft", False), ("friendMenuPageArrowRight", True)):
        t = ' transform="translate(48 0) scale(-1 1)"' if flip else ""
        write(UI + name + ".svg", 48, 80,
              f'<g{t}><path d="M40 6 L6 40 L40 74 Q46 76 46 68 L46 12 Q46 4 40 6 Z" fill="#fff" fill-opacity="0.9" stroke="#3f220b" stroke-width="3" stroke-linejoin="round"/></g>')
    # The turn arrow points down at the seat when unrotated.
    g = uid()
    d = lin(g, [(0, "#fff3a0"), (1, "#ffb000")])
    write(UI + "activePlayerArrow.svg", 48, 48,
          f'<path d="M14 4 H34 V22 H44 L24 44 L4 22 H14 Z" fill="url(#{g})" stroke="#7a4e00" stroke-width="3" stroke-linejoin="round"/>', d)


def coins_and_money():
    d, b = coin(32, 31, 28)
    write(ICONS + "coin.svg", 64, 64, b, d)
    d, b = coin(64, 62, 58)
    write(ICONS + "coinLarge.svg", 128, 128, b, d)
    # A pile of coins: stacks in front of a heap.
    defs, body = "", ""
    for i, (cx, cy, r) in enumerate([(150, 150, 70), (90, 170, 55), (215, 175, 55)]):
        d, b = coin(cx, cy, r)
        defs += d
        body += b
    for stack_x, n in ((60, 4), (245, 5), (150, 3)):
        for k in range(n):
            yy = 240 - k * 16
            g = uid()
            defs += lin(g, [(0, "#b06d00"), (0.5, "#ffe066"), (1, "#b06d00")], 0, 0, 1, 0)
            body += (f'<ellipse cx="{stack_x}" cy="{yy + 8}" rx="48" ry="14" fill="#7a4a00"/>'
                     f'<rect x="{stack_x - 48}" y="{yy - 6}" width="96" height="14" fill="url(#{g})"/>'
                     f'<ellipse cx="{stack_x}" cy="{yy - 6}" rx="48" ry="14" fill="#ffd23a" stroke="#c98a0c" stroke-width="2"/>')
    write(ICONS + "moneyPile.svg", 300, 260, body, defs)
    g = uid()
    d = lin(g, [(0, "#2a1a0a"), (1, "#120a03")])
    write(UI + "moneyBg.svg", 300, 72,
          f'<rect x="2" y="4" width="296" height="64" rx="32" fill="url(#{g})" fill-opacity="0.9" stroke="{GOLD[2]}" stroke-width="3"/>', d)
    d, b = coin(36, 36, 30)
    # the coin sits at the panel's left end
    write(UI + "moneyBg.svg", 300, 72,
          f'<rect x="2" y="4" width="296" height="64" rx="32" fill="url(#{g})" fill-opacity="0.9" stroke="{GOLD[2]}" stroke-width="3"/>' + b,
          lin(g, [(0, "#2a1a0a"), (1, "#120a03")]) + d)


def star_icon(name, size, level_star=False):
    g = uid()
    cx = cy = size / 2
    d = rad(g, [(0, "#fff9c0"), (0.6, "#ffd21a"), (1, "#e08a00")], 0.5, 0.4, 0.6)
    body = (f'<polygon points="{star_points(cx, cy + size * 0.03, size * 0.49, size * 0.24)}" fill="#7a4e00"/>'
            f'<polygon points="{star_points(cx, cy, size * 0.47, size * 0.23)}" fill="url(#{g})" stroke="#a86a00" stroke-width="{size * 0.03}"/>')
    if level_star:
        body += f'<circle cx="{cx}" cy="{cy + size * 0.02}" r="{size * 0.2}" fill="#fff" opacity="0.85"/>'
    write(ICONS + name + ".svg", size, size, body, d)


def glyph_icons():
    star_icon("xpIcon", 64)
    star_icon("xpStar", 120, True)
    # Gift box.
    write(ICONS + "giftIcon.svg", 96, 96, _gift_box(48, 52, 72, "#e8392c", "#ffd820"))
    # Play triangle.
    write(ICONS + "playIcon.svg", 64, 64,
          '<circle cx="32" cy="32" r="29" fill="#fff" opacity="0.95"/><path d="M25 17 L48 32 L25 47 Z" fill="#26851a"/>')
    # Tournament cup.
    write(ICONS + "tournamentIcon.svg", 96, 96, _cup(48, 50, 80, GOLD))
    d, b = round_badge(128, 128, BUTTONS["purple"])
    write(ICONS + "shopIcon.svg", 128, 128, b + _cart(64, 68, 60), d)
    d, b = round_badge(128, 128, BUTTONS["blue"])
    write(ICONS + "inviteIcon.svg", 128, 128, b + _people(64, 70, 64, "#fff") + _plus(98, 34, 16, "#4cc22b"), d)
    d, b = round_badge(64, 64, BUTTONS["green"])
    write(ICONS + "plusBut.svg", 64, 64, b + '<path d="M32 16 V48 M16 32 H48" stroke="#fff" stroke-width="9" stroke-linecap="round"/>', d)
    d, b = round_badge(112, 112, BUTTONS["blue"])
    write(ICONS + "mailIcon.svg", 112, 112, b +
          '<rect x="26" y="36" width="60" height="42" rx="5" fill="#fff"/>'
          '<path d="M27 38 L56 62 L85 38" fill="none" stroke="#1457b5" stroke-width="5" stroke-linejoin="round"/>', d)
    d, b = round_badge(112, 112, BUTTONS["gold"])
    write(ICONS + "deedsIcon.svg", 112, 112, b + _medal(56, 58, 54), d)
    d, b = round_badge(112, 112, BUTTONS["green"])
    write(ICONS + "rankIcon.svg", 112, 112, b + _podium(56, 60, 64), d)
    for name, on in (("butSoundOn", True), ("butSoundOff", False)):
        d, b = round_badge(96, 96, BUTTONS["blue"] if on else BUTTONS["black"])
        write(ICONS + name + ".svg", 96, 96, b + _speaker(48, 48, 48, on), d)
    for name, inner, col in (("ingameMenuIcon", _burger(40, 40, 40), "black"),
                             ("ingameChatIcon", _chat(40, 40, 44), "black"),
                             ("ingameSndIconEnabled", _speaker(40, 40, 40, True), "black"),
                             ("ingameSndIconDisabled", _speaker(40, 40, 40, False), "black")):
        d, b = round_badge(80, 80, BUTTONS[col])
        write(ICONS + name + ".svg", 80, 80, b + inner, d)
    # Online dot: white so the app's tint gives its colour; the shine is a separate highlight.
    write(ICONS + "onlineDot.svg", 32, 32, '<circle cx="16" cy="16" r="14" fill="#fff" stroke="#222" stroke-width="2"/>')
    write(ICONS + "onlineDotShine.svg", 32, 32,
          '<ellipse cx="12" cy="10" rx="6" ry="4" fill="#fff" opacity="0.8"/>')
    write(ICONS + "onlineUsersIcon.svg", 48, 48, _people(24, 26, 40, "#fff"))
    d, b = round_badge(160, 160, BUTTONS["green"])
    write(ICONS + "scratchGameBut.svg", 160, 160, b + _scratch_glyph(80, 80, 90), d)
    d, b = round_badge(160, 160, BUTTONS["red"])
    write(ICONS + "slotGameBut.svg", 160, 160, b + text(80, 104, "777", 58, GOLD[1], FONT_DISPLAY, "normal", "#5e0905", 6), d)
    d, b = round_badge(160, 160, BUTTONS["purple"])
    write(ICONS + "wheelGameBut.svg", 160, 160, b + _mini_wheel(80, 80, 54), d)
    # The friends bar's invite tile.
    g = uid()
    d = lin(g, [(0, "#3aa0ff"), (1, "#1456b8")])
    write(ICONS + "inviteFriendsBut.svg", 160, 160,
          f'<rect x="4" y="4" width="152" height="152" rx="16" fill="url(#{g})" stroke="#fff" stroke-width="5"/>'
          + _people(80, 78, 90, "#fff") + _plus(122, 38, 20, "#4cc22b"), d)


def _plus(cx, cy, r, col):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{col}" stroke="#fff" stroke-width="3"/>'
            f'<path d="M{cx} {cy - r * 0.55} V{cy + r * 0.55} M{cx - r * 0.55} {cy} H{cx + r * 0.55}" stroke="#fff" stroke-width="{r * 0.28}" stroke-linecap="round"/>')


def _people(cx, cy, s, col):
    k = s / 64
    b = ""
    for dx, sc, op in ((-14, 0.8, 0.7), (14, 0.8, 0.7), (0, 1.0, 1.0)):
        x = cx + dx * k
        r = 10 * k * sc
        b += (f'<circle cx="{x}" cy="{cy - 12 * k * sc}" r="{r}" fill="{col}" opacity="{op}"/>'
              f'<path d="M{x - 18 * k * sc} {cy + 20 * k * sc} Q{x - 18 * k * sc} {cy} {x} {cy} Q{x + 18 * k * sc} {cy} {x + 18 * k * sc} {cy + 20 * k * sc} Z" fill="{col}" opacity="{op}"/>')
    return b


def _gift_box(cx, cy, s, box, ribbon):
    h = s / 2
    return (f'<rect x="{cx - h}" y="{cy - h * 0.55}" width="{s}" height="{s * 0.78}" rx="{s * 0.06}" fill="{box}" stroke="#5e0905" stroke-width="3"/>'
            f'<rect x="{cx - h * 1.08}" y="{cy - h * 0.75}" width="{s * 1.08}" height="{s * 0.24}" rx="{s * 0.05}" fill="{box}" stroke="#5e0905" stroke-width="3"/>'
            f'<rect x="{cx - s * 0.08}" y="{cy - h * 0.75}" width="{s * 0.16}" height="{s * 0.99}" fill="{ribbon}"/>'
            f'<path d="M{cx} {cy - h * 0.75} C{cx - s * 0.4} {cy - s * 0.75} {cx - s * 0.45} {cy - s * 0.25} {cx} {cy - h * 0.75} Z" fill="{ribbon}" stroke="#a86a00" stroke-width="2"/>'
            f'<path d="M{cx} {cy - h * 0.75} C{cx + s * 0.4} {cy - s * 0.75} {cx + s * 0.45} {cy - s * 0.25} {cx} {cy - h * 0.75} Z" fill="{ribbon}" stroke="#a86a00" stroke-width="2"/>')


def _cup(cx, cy, s, col):
    k = s / 80
    g = uid()
    return (f'<defs>{lin(g, [(0, col[0]), (0.5, col[1]), (1, col[2])], 0, 0, 1, 0)}</defs>'
            f'<path d="M{cx - 26 * k} {cy - 32 * k} H{cx + 26 * k} V{cy - 10 * k} Q{cx + 26 * k} {cy + 12 * k} {cx} {cy + 14 * k} Q{cx - 26 * k} {cy + 12 * k} {cx - 26 * k} {cy - 10 * k} Z" fill="url(#{g})" stroke="{col[3]}" stroke-width="{3 * k}"/>'
            f'<path d="M{cx - 26 * k} {cy - 26 * k} Q{cx - 40 * k} {cy - 26 * k} {cx - 38 * k} {cy - 12 * k} Q{cx - 36 * k} {cy - 2 * k} {cx - 22 * k} {cy + 2 * k}" fill="none" stroke="{col[2]}" stroke-width="{5 * k}"/>'
            f'<path d="M{cx + 26 * k} {cy - 26 * k} Q{cx + 40 * k} {cy - 26 * k} {cx + 38 * k} {cy - 12 * k} Q{cx + 36 * k} {cy - 2 * k} {cx + 22 * k} {cy + 2 * k}" fill="none" stroke="{col[2]}" stroke-width="{5 * k}"/>'
            f'<rect x="{cx - 5 * k}" y="{cy + 13 * k}" width="{10 * k}" height="{12 * k}" fill="{col[2]}"/>'
            f'<rect x="{cx - 20 * k}" y="{cy + 24 * k}" width="{40 * k}" height="{10 * k}" rx="{3 * k}" fill="url(#{g})" stroke="{col[3]}" stroke-width="{2 * k}"/>'
            f'<polygon points="{star_points(cx, cy - 12 * k, 10 * k, 4.5 * k)}" fill="#fff" opacity="0.85"/>')


def _cart(cx, cy, s):
    k = s / 60
    return (f'<path d="M{cx - 30 * k} {cy - 22 * k} H{cx - 20 * k} L{cx - 12 * k} {cy + 10 * k} H{cx + 22 * k} L{cx + 28 * k} {cy - 12 * k} H{cx - 16 * k}" '
            f'fill="none" stroke="#fff" stroke-width="{6 * k}" stroke-linejoin="round" stroke-linecap="round"/>'
            f'<circle cx="{cx - 8 * k}" cy="{cy + 22 * k}" r="{5 * k}" fill="#fff"/><circle cx="{cx + 18 * k}" cy="{cy + 22 * k}" r="{5 * k}" fill="#fff"/>')


def _medal(cx, cy, s):
    k = s / 54
    return (f'<path d="M{cx - 14 * k} {cy - 28 * k} L{cx - 4 * k} {cy - 2 * k} L{cx + 4 * k} {cy - 2 * k} L{cx + 14 * k} {cy - 28 * k} Z" fill="#e8392c"/>'
            f'<circle cx="{cx}" cy="{cy + 10 * k}" r="{17 * k}" fill="#fff3a0" stroke="#7a4e00" stroke-width="{3 * k}"/>'
            f'<polygon points="{star_points(cx, cy + 10 * k, 10 * k, 4.5 * k)}" fill="#c98a0c"/>')


def _podium(cx, cy, s):
    k = s / 64
    return (f'<rect x="{cx - 30 * k}" y="{cy - 2 * k}" width="{20 * k}" height="{24 * k}" fill="#e0e0e0" stroke="#555" stroke-width="2"/>'
            f'<rect x="{cx - 10 * k}" y="{cy - 14 * k}" width="{20 * k}" height="{36 * k}" fill="#ffd820" stroke="#7a4e00" stroke-width="2"/>'
            f'<rect x="{cx + 10 * k}" y="{cy + 4 * k}" width="{20 * k}" height="{18 * k}" fill="#edb261" stroke="#6b3d17" stroke-width="2"/>'
            + text(cx, cy + 6 * k, "1", 18 * k, "#7a4e00")
            + f'<polygon points="{star_points(cx, cy - 26 * k, 9 * k, 4 * k)}" fill="#fff"/>')


def _speaker(cx, cy, s, on):
    k = s / 48
    b = (f'<path d="M{cx - 18 * k} {cy - 7 * k} H{cx - 8 * k} L{cx + 4 * k} {cy - 17 * k} V{cy + 17 * k} L{cx - 8 * k} {cy + 7 * k} H{cx - 18 * k} Z" fill="#fff"/>')
    if on:
        b += (f'<path d="M{cx + 10 * k} {cy - 8 * k} Q{cx + 16 * k} {cy} {cx + 10 * k} {cy + 8 * k}" fill="none" stroke="#fff" stroke-width="{4 * k}" stroke-linecap="round"/>'
              f'<path d="M{cx + 15 * k} {cy - 15 * k} Q{cx + 26 * k} {cy} {cx + 15 * k} {cy + 15 * k}" fill="none" stroke="#fff" stroke-width="{4 * k}" stroke-linecap="round"/>')
    else:
        b += (f'<path d="M{cx + 10 * k} {cy - 9 * k} L{cx + 24 * k} {cy + 9 * k} M{cx + 24 * k} {cy - 9 * k} L{cx + 10 * k} {cy + 9 * k}" stroke="#ff5a4a" stroke-width="{5 * k}" stroke-linecap="round"/>')
    return b


def _burger(cx, cy, s):
    k = s / 40
    return "".join(f'<rect x="{cx - 15 * k}" y="{cy + dy * k - 3 * k}" width="{30 * k}" height="{6 * k}" rx="{3 * k}" fill="#fff"/>' for dy in (-10, 0, 10))


def _chat(cx, cy, s):
    k = s / 44
    return (f'<path d="M{cx - 18 * k} {cy - 14 * k} H{cx + 18 * k} Q{cx + 22 * k} {cy - 14 * k} {cx + 22 * k} {cy - 10 * k} V{cy + 6 * k} Q{cx + 22 * k} {cy + 10 * k} {cx + 18 * k} {cy + 10 * k} '
            f'H{cx - 4 * k} L{cx - 14 * k} {cy + 19 * k} L{cx - 12 * k} {cy + 10 * k} H{cx - 18 * k} Q{cx - 22 * k} {cy + 10 * k} {cx - 22 * k} {cy + 6 * k} V{cy - 10 * k} Q{cx - 22 * k} {cy - 14 * k} {cx - 18 * k} {cy - 14 * k} Z" fill="#fff"/>'
            + "".join(f'<circle cx="{cx + dx * k}" cy="{cy - 2 * k}" r="{2.8 * k}" fill="#303030"/>' for dx in (-10, 0, 10)))


def _scratch_glyph(cx, cy, s):
    k = s / 90
    return (f'<rect x="{cx - 34 * k}" y="{cy - 26 * k}" width="{68 * k}" height="{52 * k}" rx="{8 * k}" fill="#c0c0c0" stroke="#fff" stroke-width="{3 * k}"/>'
            f'<path d="M{cx - 22 * k} {cy + 10 * k} Q{cx - 8 * k} {cy - 22 * k} {cx + 4 * k} {cy + 6 * k} T{cx + 26 * k} {cy - 12 * k}" fill="none" stroke="#ffd820" stroke-width="{9 * k}" stroke-linecap="round"/>'
            + coin(cx + 26 * k, cy + 22 * k, 14 * k, False)[1].replace("url(#", "url(#") )


def _mini_wheel(cx, cy, r):
    cols = ["#e8392c", "#ffd820", "#2f94ec", "#4cc22b"]
    b = ""
    for i in range(12):
        a0 = math.radians(i * 30 - 90)
        a1 = math.radians((i + 1) * 30 - 90)
        b += (f'<path d="M{cx} {cy} L{cx + r * math.cos(a0):.2f} {cy + r * math.sin(a0):.2f} '
              f'A{r} {r} 0 0 1 {cx + r * math.cos(a1):.2f} {cy + r * math.sin(a1):.2f} Z" fill="{cols[i % 4]}"/>')
    return b + (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#fff" stroke-width="5"/>'
                f'<circle cx="{cx}" cy="{cy}" r="{r * 0.18}" fill="#fff" stroke="#7a4e00" stroke-width="3"/>'
                f'<path d="M{cx - 9} {cy - r - 10} H{cx + 9} L{cx} {cy - r + 10} Z" fill="#fff" stroke="#333" stroke-width="2"/>')


def avatars():
    def face(w, bg="#7fa7c9"):
        s = w / 256
        return (f'<rect width="{w}" height="{w}" fill="{bg}"/>'
                f'<circle cx="{128 * s}" cy="{100 * s}" r="{50 * s}" fill="#eef3f8"/>'
                f'<path d="M{38 * s} {256 * s} Q{38 * s} {168 * s} {128 * s} {168 * s} Q{218 * s} {168 * s} {218 * s} {256 * s} Z" fill="#eef3f8"/>')
    write(ICONS + "defaultAvatar.svg", 256, 256, face(256))
    write(ICONS + "extraSmallDefaultAvatar.svg", 96, 96, face(96))
    write(ICONS + "adminAvatar.svg", 128, 128, face(128, "#c98a0c") +
          f'<polygon points="{star_points(100, 28, 20, 9)}" fill="#fff3a0" stroke="#7a4e00" stroke-width="2"/>')
    write(ICONS + "avatarCircleMask.svg", 256, 256, '<circle cx="128" cy="128" r="127" fill="#fff"/>')
    g = uid()
    d = lin(g, [(0, GOLD[0]), (0.5, GOLD[1]), (1, GOLD[2])])
    write(ICONS + "avatarStroke.svg", 256, 256,
          f'<circle cx="128" cy="128" r="121" fill="none" stroke="{GOLD[3]}" stroke-width="14"/>'
          f'<circle cx="128" cy="128" r="121" fill="none" stroke="url(#{g})" stroke-width="9"/>', d)
    # Friend tile frame: a rounded gold frame with a clear window.
    write(ICONS + "friendMask.svg", 160, 160,
          f'<path fill-rule="evenodd" d="M16 2 H144 Q158 2 158 16 V144 Q158 158 144 158 H16 Q2 158 2 144 V16 Q2 2 16 2 Z '
          f'M18 14 Q14 14 14 18 V142 Q14 146 18 146 H142 Q146 146 146 142 V18 Q146 14 142 14 Z" fill="url(#{g})" stroke="{GOLD[3]}" stroke-width="2"/>', d)
    write(ICONS + "friendSelectorAvatarMask.svg", 96, 96, '<rect x="1" y="1" width="94" height="94" rx="18" fill="#fff"/>')
    write(ICONS + "kingAvatar.svg", 128, 128,
          f'<path fill-rule="evenodd" d="M64 0 A64 64 0 1 1 63.9 0 Z M64 8 A56 56 0 1 0 64.1 8 Z" fill="url(#{g})"/>'
          f'<circle cx="64" cy="64" r="62" fill="none" stroke="{GOLD[3]}" stroke-width="3"/>', d)
    write(ICONS + "kingAvatarMask.svg", 128, 128, '<circle cx="64" cy="64" r="57" fill="#fff"/>')


def flags():
    write(ICONS + "flags_tr.svg", 96, 64,
          '<rect width="96" height="64" rx="6" fill="#e30a17"/>'
          '<circle cx="36" cy="32" r="16" fill="#fff"/><circle cx="40" cy="32" r="12.8" fill="#e30a17"/>'
          f'<polygon points="{star_points(56, 32, 8, 3.2, 5, 180)}" fill="#fff"/>')
    en = ('<clipPath id="fc"><rect width="96" height="64" rx="6"/></clipPath><g clip-path="url(#fc)">'
          '<rect width="96" height="64" fill="#012169"/>'
          '<path d="M0 0 L96 64 M96 0 L0 64" stroke="#fff" stroke-width="13"/>'
          '<path d="M0 0 L96 64 M96 0 L0 64" stroke="#c8102e" stroke-width="4"/>'
          '<path d="M48 0 V64 M0 32 H96" stroke="#fff" stroke-width="20"/>'
          '<path d="M48 0 V64 M0 32 H96" stroke="#c8102e" stroke-width="12"/></g>')
    write(ICONS + "flags_en.svg", 96, 64, en)
    write(ICONS + "flags_ar.svg", 96, 64,
          '<clipPath id="fa"><rect width="96" height="64" rx="6"/></clipPath><g clip-path="url(#fa)">'
          '<rect width="96" height="64" fill="#006c35"/>'
          '<path d="M20 26 Q34 18 48 26 T76 26" fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round"/>'
          '<path d="M26 44 H70 L74 40" fill="none" stroke="#fff" stroke-width="3.5" stroke-linecap="round"/></g>')


def shop_items():
    write(ICONS + "saleBut.svg", 120, 120,
          f'<polygon points="{star_points(60, 60, 58, 46, 14)}" fill="#e8392c" stroke="#5e0905" stroke-width="3"/>'
          f'<polygon points="{star_points(60, 60, 50, 40, 14)}" fill="#ff5a3a"/>')


def run():
    nine_slice_buttons()
    panels()
    bars()
    window_parts()
    toggles_and_arrows()
    coins_and_money()
    glyph_icons()
    avatars()
    flags()
    shop_items()
