#!/usr/bin/env python3
"""Turns a terminal capture (text with ECMA-48 SGR sequences) into a standalone HTML page.

Handles what the report emits: 0 (reset), 1 (bold), 2 (faint), 38;5;N (palette
foreground), and for completeness 30-37 / 90-97 (base colours), 22 and 39. Any other
escape sequence is dropped, so stray control bytes never reach the page.

Usage: ansi2html.py CAPTURE [TITLE] > page.html
"""
import html
import re
import sys

BASE16 = ["000000", "800000", "008000", "808000", "000080", "800080", "008080", "c0c0c0",
          "808080", "ff0000", "00ff00", "ffff00", "0000ff", "ff00ff", "00ffff", "ffffff"]
CUBE_LEVELS = [0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF]


def palette(n: int) -> str:
    if n < 16:
        return BASE16[n]
    if n < 232:
        n -= 16
        r, g, b = n // 36, (n // 6) % 6, n % 6
        return "".join(f"{CUBE_LEVELS[c]:02x}" for c in (r, g, b))
    grey = 8 + 10 * (n - 232)
    return f"{grey:02x}" * 3


class Style:
    def __init__(self):
        self.reset()

    def reset(self):
        self.bold = False
        self.faint = False
        self.colour = None

    def apply(self, params: list[int]) -> None:
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.reset()
            elif p == 1:
                self.bold = True
            elif p == 2:
                self.faint = True
            elif p == 22:
                self.bold = self.faint = False
            elif p == 39:
                self.colour = None
            elif 30 <= p <= 37:
                self.colour = BASE16[p - 30]
            elif 90 <= p <= 97:
                self.colour = BASE16[p - 90 + 8]
            elif p == 38 and i + 2 < len(params) and params[i + 1] == 5:
                self.colour = palette(params[i + 2] & 0xFF)
                i += 2
            i += 1

    def css(self) -> str:
        rules = []
        if self.bold:
            rules.append("font-weight:bold")
        if self.faint:
            rules.append("opacity:0.6")
        if self.colour:
            rules.append(f"color:#{self.colour}")
        return ";".join(rules)


# CSI sequences (ESC [ params final) and any other lone ESC pair.
ESCAPE = re.compile(r"\x1b\[([0-9;]*)([@-~])|\x1b.?")


def convert(text: str) -> str:
    text = text.replace("\r\n", "\n").replace("\r", "")
    out = []
    style = Style()
    pos = 0

    def emit(chunk: str) -> None:
        if not chunk:
            return
        chunk = "".join(c for c in chunk if c == "\n" or c >= " ")
        css = style.css()
        escaped = html.escape(chunk)
        out.append(f'<span style="{css}">{escaped}</span>' if css else escaped)

    for m in ESCAPE.finditer(text):
        emit(text[pos:m.start()])
        pos = m.end()
        if m.group(2) == "m":
            params = [int(p) if p else 0 for p in m.group(1).split(";")]
            style.apply(params)
    emit(text[pos:])
    return "".join(out)


PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>
html, body {{ margin: 0; background: #1d1f21; }}
pre {{ margin: 0; padding: 16px 20px; color: #d0d0d0; background: #1d1f21;
       font: 14px/1.35 "DejaVu Sans Mono", "Liberation Mono", monospace; }}
.prompt {{ color: #8a8a8a; }}
</style></head>
<body><pre><span class="prompt">{title}</span>
{body}</pre></body></html>
"""


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    title = sys.argv[2] if len(sys.argv) == 3 else ""
    sys.stdout.write(PAGE.format(title=html.escape(title), body=convert(text).rstrip("\n")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
