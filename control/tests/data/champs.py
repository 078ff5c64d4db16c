#!/usr/bin/python3
# A model of the template engine's field rules, written from their
# description, for the tests to compare the engine with:
#   python3 champs.py cases.json  ->  one JSON result per case on stdout
# A case: {"format": text, "steps": [[op, arg], ...]} where op is "using"
# (arg: the text, or null), "usingdiv" (arg: the text), "usingend",
# "write" ([option, lines]: the bytes written), "pagebreak" (test),
# "style" (the style). The result: {"buffer": ..., "results": [...],
# "written": ...}. Texts are strings whose code points are the Windows-1252 bytes.
import json
import re
import sys

FIELD = set("#+-._")


def find_ci(text, what, start):
    return text.lower().find(what.lower(), start)


def rfind_ci(text, what, before):
    return text.lower().rfind(what.lower(), 0, before)


def visible_len(line):
    n = 0
    tag = False
    for c in line:
        if c == "\n":
            break
        if tag:
            if c == ">":
                tag = False
        elif c == "<":
            tag = True
        else:
            n += 1
    return n


def offset_after_visible(line, count):
    """The offset in line after count visible characters."""
    n = 0
    tag = False
    i = 0
    while i < len(line) and line[i] != "\n":
        c = line[i]
        if tag:
            if c == ">":
                tag = False
        elif c == "<":
            tag = True
        else:
            if n == count:
                return i
            n += 1
        i += 1
    return i


def fixed(value, decimals):
    return "%.*f" % (decimals, value)


NUMBER = re.compile(r"[ \t]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")


def c_atof(text):
    """The C conversion: the longest prefix that reads as a number."""
    m = NUMBER.match(text)
    return float(m.group(1)) if m else 0.0


class Module:
    def __init__(self, fmt):
        self.format = fmt
        self.pos = 0
        self.buffer = ""
        self.out = ""
        self.writes = 0
        self.pages = 0

    def next_field(self):
        f = self.format
        i = self.pos
        while True:
            i = f.find("#", i)
            if i < 0:
                return -1
            colour = (i + 1 < len(f) and ord(f[i + 1]) >= 48 and i > 0 and f[i - 1] in "\":")
            if not colour:
                return i
            i += 1

    def using(self, text, option=0):
        f = self.format
        start = self.next_field()
        if start < 0:
            return 0
        self.buffer += f[self.pos:start]
        end = start
        while end < len(f) and f[end] in FIELD:
            end += 1
        pattern = f[start:end]
        width = len(pattern)
        mode = ""
        for c in pattern:
            if c in "+-":
                mode = c
        decimals = 0
        if "." in pattern:
            dot = pattern.index(".")
            last = pattern.rfind("#")
            if last > dot:
                decimals = min(last - dot, 9)
        blanks = "_" in pattern
        self.pos = end
        if text is None:
            return 1
        rest = text
        lines = 1
        while True:
            if decimals:
                lf = rest.find("\n")
                head = rest if lf < 0 else rest[:lf]
                tail = "" if lf < 0 else rest[lf:]
                rest = fixed(c_atof(head), decimals) + tail
            lf = rest.find("\n")
            line_len = len(rest) if lf < 0 else lf
            cut = skip = line_len
            if visible_len(rest) > width and mode != "-":
                limit = offset_after_visible(rest, width)
                cut = skip = limit
                if mode == "+":
                    bound = min(line_len, offset_after_visible(rest, width + 1))
                    space = rest.rfind(" ", 0, bound)
                    punct = max(rest.rfind(c, 0, limit) for c in ";+:,")
                    if space >= 0 and (punct < 0 or space > punct):
                        cut = skip = space
                    elif punct >= 0:
                        cut = skip = punct + 1
            printed = rest[:cut]
            if blanks:
                frame = [" "] * width
                k = len(printed)
                for col in range(width - 1, -1, -1):
                    if k == 0:
                        break
                    if pattern[col] == "_":
                        continue
                    k -= 1
                    frame[col] = printed[k]
                self.buffer += "".join(frame)
            else:
                self.buffer += printed
            rest = rest[skip:]
            if not rest:
                break
            if option & 1:
                close = find_ci(f, "</DIV", end)
                if close < 0:
                    return 0
                self.buffer += f[end:close]
                opening = rfind_ci(f, "<DIV", start)
                if opening >= 0:
                    gt = f.find(">", opening)
                    if 0 <= gt < start:
                        self.buffer += f[gt + 1:start]
            else:
                self.buffer += "<br>"
            if ord(rest[0]) < ord("/"):
                rest = rest[1:]
            lines += 1
        return lines

    def usingdiv(self, text):
        f = self.format
        if text:
            n = self.using(text, 1)
            if n == 0:
                return 0
            close = find_ci(f, "</DIV", self.pos)
            if close < 0:
                return n
            gt = f.find(">", close)
            gt = len(f) if gt < 0 else gt + 1
            self.buffer += f[self.pos:gt]
            self.pos = gt
            return n
        div = find_ci(f, "<DIV", self.pos)
        if div < 0:
            return 0
        self.buffer += f[self.pos:div]
        close = find_ci(f, "</DIV", div)
        gt = -1 if close < 0 else f.find(">", close)
        self.pos = len(f) if gt < 0 else gt + 1
        return 1

    def usingend(self):
        self.buffer += self.format[self.pos:]
        self.pos = len(self.format)
        return 1

    def write(self, option, lines):
        self.writes += 1
        if option & 1:
            self.pos = 0
        if lines < 1:
            n = len(self.buffer)
            self.out += self.buffer
            if option & 2:
                self.buffer = ""
            return n
        end = 0
        for _ in range(lines):
            if end >= len(self.buffer):
                break
            br = find_ci(self.buffer, "<br", end)
            dv = find_ci(self.buffer, "</div", end)
            tags = [t for t in (br, dv) if t >= 0]
            if not tags:
                end = len(self.buffer)
                break
            gt = self.buffer.find(">", min(tags))
            end = len(self.buffer) if gt < 0 else gt + 1
        self.out += self.buffer[:end]
        self.buffer = self.buffer[end:]
        return lines

    def pagebreak(self, test):
        self.pages += 1
        if test >= 0 and not (test != 0 and self.pages < 2):
            self.out += ("\n<DIV clear='all' style='page-break-before:always;height:0px;"
                         "line-height:0px'> </DIV>\n")
        return self.pages

    def style(self, style):
        b = self.buffer
        gt = b.rfind(">")
        if gt < 0:
            return 0
        lt = b.rfind("<", 0, gt)
        if lt < 0:
            return 0
        tag = b[lt:gt]
        attr = tag.lower().find("style=")
        if attr >= 0:
            opening = lt + attr + 6
            q = b[opening] if opening < gt else ""
            close = b.find(q, opening + 1) if q in ("\"", "'") and q else -1
            if close < 0 or close > gt:
                cands = [x for x in (b.find(" ", opening), b.find(">", opening)) if x >= 0]
                close = min(cands)
            add = ""
            if close > opening + 1 and b[close - 1] != ";":
                add = ";"
            add += style
            self.buffer = b[:close] + add + b[close:]
            return 1
        add = " style=\"" + style
        if not add.endswith(";"):
            add += ";"
        add += "\""
        self.buffer = b[:gt] + add + b[gt:]
        return 1


def run(case):
    m = Module(case["format"])
    results = []
    for op, arg in case["steps"]:
        if op == "using":
            results.append(m.using(arg))
        elif op == "usingdiv":
            results.append(m.usingdiv(arg))
        elif op == "usingend":
            results.append(m.usingend())
        elif op == "write":
            results.append(m.write(arg[0], arg[1]))
        elif op == "pagebreak":
            results.append(m.pagebreak(arg))
        elif op == "style":
            results.append(m.style(arg))
    return {"buffer": m.buffer, "results": results, "written": m.out}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    out = [run(c) for c in cases]
    sys.stdout.write(json.dumps(out, ensure_ascii=True))


if __name__ == "__main__":
    main()
