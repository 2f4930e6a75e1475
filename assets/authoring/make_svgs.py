"""Writes the first versions of the SVG sources under assets/src (overwriting them).

Usage: python3 assets/authoring/make_svgs.py
The build never runs this; the SVG files it writes are the sources that the build renders.
"""
import cards
import gifts
import minigames
import scenes
import ui

if __name__ == "__main__":
    for module in (ui, cards, scenes, gifts, minigames):
        module.run()
