#!/usr/bin/python3
"""Checks a workbook written by `fenqar export` against the description of what the printed
report shows (tests/e2e/expected/*.json), and compares an .xlsx with the .xls of the same report.

    check_workbook.py EXPECTED.json WORKBOOK            the description
    check_workbook.py --same WORKBOOK.xlsx WORKBOOK.xls  both formats read back alike
    check_workbook.py --pdf-pages WORKBOOK               prints the page count of its PDF
    check_workbook.py --pdf-words WORKBOOK...            prints, as JSON by workbook, the text
                       of its PDF as `pdftotext -layout` gives it and its words with their boxes
                       in points: {"text": str, "words": [[word, x_min, y_min, x_max, y_max,
                       page from 1], ...]}

Prints one line per difference and exits 1 when there is any.

A description holds a list "sheets", each with any of these keys (a key left out is not checked):
  "name"           the sheet's name
  "rows"           the sheet's rows that hold a value, in reading order: each row the list of its
                   values from left to right. Texts are compared without their leading and
                   trailing blanks (left-aligned texts are indented to reproduce their distance
                   from the cell's edge), numbers to 1e-6, {"date": "yyyy-mm-dd"} as its serial
                   day number. The rows listed must be the sheet's first rows; with
                   "rows_complete": true they are all of them.
  "row_count"      how many rows hold a value
  "absent"         values that no cell holds
  "cells"          [{"value": v, "nth": n (1), ...}]: the n-th cell in reading order holding v
                   has the given "numfmt", "halign", "valign", "wrap", "fill", "type", "font"
                   (the keys given), "border" ({side: style or null}), "span" ([columns, rows]
                   of its merged range, [1, 1] for none), "row_height" (points, to 0.5)
  "geometry"       {"units": report units ("0" PowerBuilder units, "1" pixels, "2" 1/1000 inch,
                   "3" 1/1000 cm), "objects": [{"value": v, "x": left, "width": w}]}: the
                   left and right edges of v's cell range, in pixels from the written column
                   widths, lie within the column tolerance (30 units, with one pixel per column
                   for the rounding of widths) of the object's own edges; the grid starts at
                   "left", the report's leftmost object edge (by default the leftmost object
                   listed); a column may be wider than the report's by the padding the
                   spreadsheet keeps around the text of the cells ending in it
  "merges"         the number of merged ranges
  "freeze", "print_title_rows", "row_breaks", "gridlines", "show_zeros"   as the reader gives
  "titles_after"   v: the title rows end with the band that shows v: they are repeated on every
                   page and frozen (unless "frozen": false) down to a row at or below v's row and
                   above the next row that holds a value
  "breaks_after"   [v, ...]: one page break after each band that shows v, in that order, in the
                   same sense (v's nth occurrence with {"value": v, "nth": n})
  "page"           the keys given of the reader's page settings ("margins" to 0.01 inch)
  "pictures"       [{"cell": "A1", "size": [w, h] (points, to 1)}]: the sheet's pictures, in any
                   order; or {"count": n, "sizes": [[w, h], ...]} where their cells are not
                   described. Sizes are checked where the reader gives them (.xlsx).
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import read_workbook  # noqa: E402

COLSPACE = 30  # the layout's column tolerance, in PowerBuilder units


def read(path):
    if path.lower().endswith(".xls"):
        return read_workbook.read_xls(path)
    return read_workbook.read_xlsx(path)


def cell_key(ref):
    m = re.match(r"([A-Z]+)(\d+)$", ref)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)), col


def serial(ymd):
    y, m, d = (int(p) for p in ymd.split("-"))
    import datetime
    return float((datetime.date(y, m, d) - datetime.date(1899, 12, 30)).days)


def norm(v):
    if isinstance(v, dict) and "date" in v:
        return serial(v["date"])
    if isinstance(v, str):
        return v.strip()
    if isinstance(v, (int, float)):
        return float(v)
    return v


def same(a, b):
    a, b = norm(a), norm(b)
    if isinstance(a, float) and isinstance(b, float):
        return abs(a - b) <= 1e-6 * max(1.0, abs(a))
    return a == b


def value_cells(sheet):
    """[(row, col, ref, value)] of the cells holding a value, in reading order."""
    out = []
    for ref, c in sheet["cells"].items():
        if c["type"] == "blank" or c["value"] is None:
            continue
        if isinstance(c["value"], str) and not c["value"].strip():
            continue
        r, col = cell_key(ref)
        out.append((r, col, ref, c["value"]))
    out.sort()
    return out


def value_rows(sheet):
    rows = []
    last = None
    for r, _, _, v in value_cells(sheet):
        if r != last:
            rows.append([])
            last = r
        rows[-1].append(v)
    return rows


def merge_of(sheet, ref):
    r, c = cell_key(ref)
    for m in sheet["merges"]:
        a, b = m.split(":")
        r1, c1 = cell_key(a)
        r2, c2 = cell_key(b)
        if r1 <= r <= r2 and c1 <= c <= c2:
            return r1, c1, r2, c2
    return r, c, r, c


def show(v):
    return json.dumps(v, ensure_ascii=False)


def find_cell(sheet, value, nth=1):
    seen = 0
    for _, _, ref, v in value_cells(sheet):
        if same(v, value):
            seen += 1
            if seen == nth:
                return ref
    return None


def units_to_pbu(v, units):
    """A horizontal length of the report's units in PowerBuilder units (32/7 a pixel)."""
    px = {"0": v * 7 / 32.0, "1": float(v), "2": v * 96 / 1000.0,
          "3": v * 96 / 2540.0}[str(units)]
    return px * 32 / 7.0


PADDING = 9  # the most pixels a sheet column adds to the report's for the cells ending in it


def col_pixels(sheet, col):
    """The pixel width of a sheet column, from the width the file holds in characters of a
    7-pixel digit: the report's width plus the padding of the cells that end in it."""
    w = sheet["col_widths"].get(str(col))
    if w is None:
        return None
    return w * 7


def check_geometry(sheet, geo, fail):
    units = str(geo.get("units", "0"))
    objs = geo["objects"]
    first_x = units_to_pbu(geo["left"], units) if "left" in geo else min(
        units_to_pbu(o["x"], units) for o in objs)
    for o in objs:
        ref = find_cell(sheet, o["value"], o.get("nth", 1))
        if ref is None:
            fail("geometry: no cell holds %s" % show(o["value"]))
            continue
        _, c1, _, c2 = merge_of(sheet, ref)
        widths = [col_pixels(sheet, c) for c in range(1, c2 + 1)]
        if any(w is None for w in widths):
            fail("geometry: a column up to %d has no width" % c2)
            continue
        left = first_x + sum(widths[:c1 - 1]) * 32 / 7.0
        right = first_x + sum(widths) * 32 / 7.0
        want_l = units_to_pbu(o["x"], units)
        want_r = units_to_pbu(o["x"] + o["width"], units)
        # One pixel per column for the rounding of widths; the padding only ever widens.
        slack_l = COLSPACE + (c1 - 1) * 32 / 7.0
        slack_r = COLSPACE + c2 * 32 / 7.0
        pad_l = (c1 - 1) * PADDING * 32 / 7.0
        pad_r = c2 * PADDING * 32 / 7.0
        if not (-slack_l <= left - want_l <= slack_l + pad_l and
                -slack_r <= right - want_r <= slack_r + pad_r):
            fail("geometry: %s spans %.0f..%.0f units, the report puts it at %.0f..%.0f"
                 % (show(o["value"]), left, right, want_l, want_r))


def check_cell(sheet, expected, fail):
    ref = find_cell(sheet, expected["value"], expected.get("nth", 1))
    what = show(expected["value"])
    if ref is None:
        fail("no cell holds %s" % what)
        return
    c = sheet["cells"][ref]
    for key in ("numfmt", "halign", "valign", "wrap", "fill", "type"):
        if key in expected and c[key] != expected[key]:
            fail("%s (%s): %s is %s, not %s" % (what, ref, key, show(c[key]), show(expected[key])))
    for key, want in expected.get("font", {}).items():
        got = c["font"].get(key)
        if isinstance(want, float) and isinstance(got, float) and abs(want - got) < 0.01:
            continue
        if got != want:
            fail("%s (%s): font %s is %s, not %s" % (what, ref, key, show(got), show(want)))
    for side, want in expected.get("border", {}).items():
        r1, c1, r2, c2 = merge_of(sheet, ref)
        # A merged range shows the border of its edge cells.
        edge = {"left": "%s%d" % (read_workbook.col_letter(c1), r1),
                "top": "%s%d" % (read_workbook.col_letter(c1), r1),
                "right": "%s%d" % (read_workbook.col_letter(c2), r1),
                "bottom": "%s%d" % (read_workbook.col_letter(c1), r2)}[side]
        got = sheet["cells"].get(edge, {}).get("border", {}).get(side, [None, None])[0]
        if got != want:
            fail("%s (%s): %s border is %s, not %s" % (what, ref, side, show(got), show(want)))
    if "span" in expected:
        r1, c1, r2, c2 = merge_of(sheet, ref)
        span = [c2 - c1 + 1, r2 - r1 + 1]
        if span != expected["span"]:
            fail("%s (%s): spans %s columns x rows, not %s" % (what, ref, span, expected["span"]))
    if "row_height" in expected:
        row = str(cell_key(ref)[0])
        got = sheet["row_heights"].get(row, sheet.get("default_row_height"))
        if got is None or abs(got - expected["row_height"]) > 0.5:
            fail("%s (%s): row height %s, not %s" % (what, ref, got, expected["row_height"]))


def band_end_window(sheet, expected):
    """(first, last) rows at which the band showing a value may end: from the value's row to
    the row before the next row that holds a value."""
    value, nth = (expected["value"], expected.get("nth", 1)) if isinstance(expected, dict) else (expected, 1)
    ref = find_cell(sheet, value, nth)
    if ref is None:
        return None
    row = merge_of(sheet, ref)[2]
    later = [r for r, _, _, _ in value_cells(sheet) if r > row]
    return row, (min(later) - 1 if later else 1 << 20)


def check_sheet(sheet, want, fail):
    if "name" in want and sheet["name"] != want["name"]:
        fail("sheet name %s, not %s" % (show(sheet["name"]), show(want["name"])))
    rows = value_rows(sheet)
    if "rows" in want:
        exp = want["rows"]
        for i, er in enumerate(exp):
            if i >= len(rows):
                fail("row %d of the values is missing: %s" % (i + 1, show(er)))
                break
            if len(er) != len(rows[i]) or not all(same(a, b) for a, b in zip(rows[i], er)):
                fail("values row %d is %s, not %s" % (i + 1, show(rows[i]), show(er)))
        if want.get("rows_complete") and len(rows) > len(exp):
            fail("%d more rows of values than described, from %s"
                 % (len(rows) - len(exp), show(rows[len(exp)])))
    if "row_count" in want and len(rows) != want["row_count"]:
        fail("%d rows hold values, not %d" % (len(rows), want["row_count"]))
    for v in want.get("absent", []):
        if find_cell(sheet, v) is not None:
            fail("%s is shown, but the report leaves it out" % show(v))
    for expected in want.get("cells", []):
        check_cell(sheet, expected, fail)
    if "geometry" in want:
        check_geometry(sheet, want["geometry"], fail)
    if "merges" in want and len(sheet["merges"]) != want["merges"]:
        fail("%d merged ranges, not %d" % (len(sheet["merges"]), want["merges"]))
    for key in ("freeze", "print_title_rows", "row_breaks", "gridlines", "show_zeros"):
        if key in want and sheet.get(key) != want[key]:
            fail("%s is %s, not %s" % (key, show(sheet.get(key)), show(want[key])))
    if "titles_after" in want:
        w = band_end_window(sheet, want["titles_after"])
        ptr = sheet.get("print_title_rows")
        if w is None:
            fail("titles: no cell holds %s" % show(want["titles_after"]))
        elif ptr is None or ptr[0] != 1 or not w[0] <= ptr[1] <= w[1]:
            fail("title rows %s, not 1 to a row in %d..%d" % (ptr, w[0], w[1]))
        else:
            freeze = sheet.get("freeze")
            if want.get("frozen", True):
                if freeze != {"rows": ptr[1], "cols": 0}:
                    fail("frozen %s, not the %d title rows" % (freeze, ptr[1]))
            elif freeze is not None:
                fail("frozen %s, but the titles are not to be frozen" % freeze)
    if "breaks_after" in want:
        breaks = sheet.get("row_breaks", [])
        if len(breaks) != len(want["breaks_after"]):
            fail("%d page breaks %s, not %d" % (len(breaks), breaks, len(want["breaks_after"])))
        else:
            for b, v in zip(breaks, want["breaks_after"]):
                w = band_end_window(sheet, v)
                if w is None or not w[0] <= b <= w[1]:
                    fail("page break after row %d, not after the band of %s (rows %s)"
                         % (b, show(v), w))
    for key, v in want.get("page", {}).items():
        got = sheet["page"].get(key)
        if key == "margins":
            for side, m in v.items():
                if got is None or got.get(side) is None or abs(got[side] - m) > 0.01:
                    fail("margin %s is %s, not %s" % (side, got and got.get(side), m))
        elif got != v:
            fail("page %s is %s, not %s" % (key, show(got), show(v)))
    if isinstance(want.get("pictures"), dict) and "pictures" in sheet:
        got = sheet["pictures"]
        if len(got) != want["pictures"]["count"]:
            fail("%d pictures, not %d" % (len(got), want["pictures"]["count"]))
        sizes = sorted(tuple(round(x) for x in p["size"]) for p in got if "size" in p)
        exp = sorted(tuple(round(x) for x in s) for s in want["pictures"].get("sizes", []))
        if len(sizes) < len(got):  # the .xls reader gives only the anchor cells
            exp = []
        if exp and (len(sizes) != len(exp) or
                    any(abs(a - b) > 1 for g, e in zip(sizes, exp) for a, b in zip(g, e))):
            fail("pictures of %s points, not %s" % (sizes, exp))
    elif "pictures" in want and "pictures" in sheet:
        got = sorted(sheet.get("pictures", []), key=lambda p: cell_key(p["cell"]))
        exp = sorted(want["pictures"], key=lambda p: cell_key(p["cell"]))
        if [p["cell"] for p in got] != [p["cell"] for p in exp]:
            fail("pictures at %s, not %s" % ([p["cell"] for p in got], [p["cell"] for p in exp]))
        else:
            for g, e in zip(got, exp):
                if "size" in e and "size" in g and any(abs(a - b) > 1 for a, b in zip(g["size"], e["size"])):
                    fail("picture at %s is %s points, not %s" % (g["cell"], g["size"], e["size"]))


def check_description(expected_path, workbook, fail):
    with open(expected_path, encoding="utf-8") as f:
        want = json.load(f)
    book = read(workbook)
    if len(book["sheets"]) != len(want["sheets"]):
        fail("%d sheets, not %d" % (len(book["sheets"]), len(want["sheets"])))
    for i, (sheet, w) in enumerate(zip(book["sheets"], want["sheets"])):
        check_sheet(sheet, w, lambda msg, i=i: fail("sheet %d: %s" % (i + 1, msg)))


def check_same(xlsx, xls, fail):
    a, b = read(xlsx), read(xls)
    if [s["name"] for s in a["sheets"]] != [s["name"] for s in b["sheets"]]:
        fail("sheet names differ")
    for i, (sa, sb) in enumerate(zip(a["sheets"], b["sheets"])):
        va, vb = value_cells(sa), value_cells(sb)
        if [(r, c) for r, c, _, _ in va] != [(r, c) for r, c, _, _ in vb]:
            fail("sheet %d: the cells holding values differ" % (i + 1))
        for (_, _, ref, x), (_, _, _, y) in zip(va, vb):
            if not same(x, y):
                fail("sheet %d %s: %s in .xlsx, %s in .xls" % (i + 1, ref, show(x), show(y)))
                continue
            ca, cb = sa["cells"][ref], sb["cells"][ref]
            for key in ("halign", "wrap"):
                if ca[key] != cb[key]:
                    fail("sheet %d %s: %s %s / %s" % (i + 1, ref, key, ca[key], cb[key]))
            if ca["font"]["bold"] != cb["font"]["bold"]:
                fail("sheet %d %s: bold differs" % (i + 1, ref))
        if sa["merges"] != sb["merges"]:
            fail("sheet %d: merges %s / %s" % (i + 1, sa["merges"], sb["merges"]))
        # The .xlsx keeps a width to whole pixels of a 7-pixel digit; the .xls keeps 256ths.
        wa, wb = sa["col_widths"], sb["col_widths"]
        if sorted(wa) != sorted(wb) or any(abs(wa[k] - wb[k]) > 0.15 for k in wa):
            fail("sheet %d: column widths %s / %s" % (i + 1, wa, wb))
        # Rows without a height of their own take the sheet's default (15 points without one).
        last = max([r for r, _, _, _ in va] + [0])
        def heights(sh):
            default = sh.get("default_row_height") or 15.0
            return [sh["row_heights"].get(str(r), default) for r in range(1, last + 1)]
        diff = [r + 1 for r, (x, y) in enumerate(zip(heights(sa), heights(sb))) if abs(x - y) > 0.05]
        if diff:
            fail("sheet %d: row heights differ in rows %s" % (i + 1, diff[:10]))
        cells_a = sorted(p["cell"] for p in sa.get("pictures", []))
        cells_b = sorted(p["cell"] for p in sb.get("pictures", []))
        if cells_a != cells_b:
            fail("sheet %d: pictures at %s / %s" % (i + 1, cells_a, cells_b))
        for key in ("freeze", "print_title_rows", "row_breaks"):
            if sa.get(key) != sb.get(key):
                fail("sheet %d: %s %s / %s" % (i + 1, key, sa.get(key), sb.get(key)))


def pdf_pages(workbook):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "p"),
                        "--headless", "--norestore", "--convert-to", "pdf", "--outdir", tmp,
                        workbook], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                       check=False)
        pdf = os.path.join(tmp, os.path.splitext(os.path.basename(workbook))[0] + ".pdf")
        if not os.path.exists(pdf):
            return -1
        with open(pdf, "rb") as f:
            data = f.read()
        return len(re.findall(rb"/Type\s*/Page(?![s\w])", data))


def pdf_words(workbooks):
    import html
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "p"),
                        "--headless", "--norestore", "--convert-to", "pdf", "--outdir", tmp]
                       + workbooks, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                       check=False)
        for workbook in workbooks:
            pdf = os.path.join(tmp, os.path.splitext(os.path.basename(workbook))[0] + ".pdf")
            if not os.path.exists(pdf):
                out[workbook] = None
                continue
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE,
                                  check=False).stdout.decode("utf-8", "replace")
            boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], stdout=subprocess.PIPE,
                                   check=False).stdout.decode("utf-8", "replace")
            words, page = [], 0
            for line in boxes.splitlines():
                if "<page " in line:
                    page += 1
                m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                              r'yMax="([\d.]+)">(.*)</word>', line)
                if m:
                    words.append([html.unescape(m.group(5))] +
                                 [float(m.group(i)) for i in range(1, 5)] + [page])
            out[workbook] = {"text": text, "words": words}
    return out


def main():
    problems = []
    fail = problems.append
    if sys.argv[1] == "--same":
        check_same(sys.argv[2], sys.argv[3], fail)
    elif sys.argv[1] == "--pdf-words":
        print(json.dumps(pdf_words(sys.argv[2:]), ensure_ascii=False))
        return 0
    elif sys.argv[1] == "--pdf-pages":
        print(pdf_pages(sys.argv[2]))
        return 0
    else:
        check_description(sys.argv[1], sys.argv[2], fail)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
