#!/usr/bin/env python3
"""Puts a page, with a script added to it, into a frame of a given width:
the browser lays the page out as on a screen that wide.

    in_frame.py PAGE SCRIPT WIDTH OUT
"""
import html
import sys

page = open(sys.argv[1], encoding="utf-8").read()
script = open(sys.argv[2], encoding="utf-8").read()
page = page.replace("</body>", "<script>" + script + "</script>\n</body>")
with open(sys.argv[4], "w", encoding="utf-8") as out:
    out.write(f'<!DOCTYPE html><html><body style="margin:0"><iframe style="width:{sys.argv[3]}px;height:2000px;'
              f'border:0" srcdoc="{html.escape(page, quote=True)}"></iframe></body></html>')
