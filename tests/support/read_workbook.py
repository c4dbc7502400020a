#!/usr/bin/python3
"""Reads a workbook back with a real reader and prints it as JSON.

.xlsx goes through openpyxl, .xls through xlrd (formatting_info=True); both give one shape, so a
test can compare the two formats of one workbook:

{"sheets": [{
   "name": str,
   "cells": {"A1": {"type": "s"|"n"|"blank", "value": str|float|null,
                    "font": {"name", "size", "bold", "italic", "underline", "strike", "color"},
                    "fill": "RRGGBB"|null, "halign": "general"|"left"|"center"|"right",
                    "valign": "top"|"center"|"bottom", "wrap": bool, "numfmt": str,
                    "border": {"left"|"right"|"top"|"bottom": [style, "RRGGBB"|null]}}},
   "merges": ["A1:B2", ...] (sorted),
   "row_heights": {"1": points, ...}   (rows counted from 1, custom heights only),
   "default_row_height": points|null,
   "col_widths": {"1": characters, ...} (columns counted from 1, as stored in the file),
   "page": {"paper": int|null, "scale": int|null, "copies": int|null,
            "orientation": "landscape"|"portrait"|null, "black_and_white": bool,
            "margins": {"left", "right", "top", "bottom"}},
   "freeze": {"rows": int, "cols": int}|null,
   "print_title_rows": [first, last]|null   (counted from 1, inclusive),
   "print_title_cols": [first, last]|null   (counted from 1, inclusive),
   "row_breaks": [n, ...]   (a new page starts after sheet row n, counted from 1),
   "gridlines": bool, "show_zeros": bool,
   "active_cell": "B2"|null,
   "pictures": [{"cell": "B3", "offset": [x, y], "size": [width, height],
                 "image": [pixels wide, pixels high]|null, "format": "png"|...}]}],
 "active_sheet": index from 0}

Picture offsets and sizes are points (1/12700 of the file's EMU); "cell" is the anchor's top-left
cell. An .xls gives instead of "offset" and "size" the anchor's own units: "anchor": [dx, dy]
(1/1024 of the cell's width, 1/256 of its height) and the bottom-right "to" and "to_anchor".

Border styles: "thin", "medium", "dashed", "dotted", "thick", "double", "hair" (null: none).
Colours are upper-case RRGGBB; a colour the file leaves to the application is null.
"""
import json
import re
import sys

STYLE_NAMES = {1: "thin", 2: "medium", 3: "dashed", 4: "dotted", 5: "thick", 6: "double",
               7: "hair"}


def col_letter(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def xlsx_color(c):
    if c is None:
        return None
    if getattr(c, "type", None) == "rgb" and isinstance(c.rgb, str):
        return c.rgb[-6:].upper()
    if getattr(c, "type", None) == "indexed" and c.indexed is not None:
        if c.indexed in (64, 65):  # system foreground / background
            return None
        from openpyxl.styles.colors import COLOR_INDEX
        if c.indexed < len(COLOR_INDEX):
            return COLOR_INDEX[c.indexed][-6:].upper()
    return None


def read_xlsx(path):
    import openpyxl
    from openpyxl.utils import range_boundaries
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                if c.value is None:
                    t, v = "blank", None
                elif isinstance(c.value, str):
                    t, v = "s", c.value
                else:
                    t = "n"
                    v = c.value
                    if not isinstance(v, (int, float)):
                        # dates come back converted; keep the serial number of the file
                        from openpyxl.utils.datetime import to_excel
                        v = to_excel(v)
                    v = float(v)
                f = c.font
                fill = None
                if c.fill is not None and c.fill.fill_type == "solid":
                    fill = xlsx_color(c.fill.fgColor)
                b = c.border
                border = {}
                for side in ("left", "right", "top", "bottom"):
                    s = getattr(b, side)
                    border[side] = [s.style if s is not None else None,
                                    xlsx_color(s.color) if s is not None and s.style else None]
                al = c.alignment
                v_al = al.vertical or "bottom"
                cells[c.coordinate] = {
                    "type": t, "value": v,
                    "font": {"name": f.name, "size": float(f.sz) if f.sz else None,
                             "bold": bool(f.b), "italic": bool(f.i),
                             "underline": bool(f.u), "strike": bool(f.strike),
                             "color": xlsx_color(f.color)},
                    "fill": fill,
                    "halign": al.horizontal or "general",
                    "valign": v_al,
                    "wrap": bool(al.wrap_text),
                    "numfmt": c.number_format,
                    "border": border,
                }
        merges = sorted(str(r) for r in ws.merged_cells.ranges)
        row_heights = {}
        for idx, dim in ws.row_dimensions.items():
            if dim.customHeight and dim.ht is not None:
                row_heights[str(idx)] = float(dim.ht)
        col_widths = {}
        for key, dim in ws.column_dimensions.items():
            if dim.customWidth and dim.width is not None:
                for n in range(dim.min, dim.max + 1):
                    col_widths[str(n)] = float(dim.width)
        ps = ws.page_setup
        pm = ws.page_margins
        freeze = None
        if ws.freeze_panes:
            m = re.match(r"([A-Z]+)(\d+)", ws.freeze_panes)
            from openpyxl.utils import column_index_from_string
            freeze = {"rows": int(m.group(2)) - 1, "cols": column_index_from_string(m.group(1)) - 1}
        ptr = ptc = None
        if ws.print_title_rows:
            a, b = ws.print_title_rows.split(":")
            ptr = [int(a.replace("$", "")), int(b.replace("$", ""))]
        if ws.print_title_cols:
            from openpyxl.utils import column_index_from_string
            a, b = ws.print_title_cols.split(":")
            ptc = [column_index_from_string(a.replace("$", "")),
                   column_index_from_string(b.replace("$", ""))]
        view = ws.sheet_view
        default_h = ws.sheet_format.defaultRowHeight if ws.sheet_format.customHeight else None
        out.append({
            "name": ws.title, "cells": cells, "merges": merges,
            "row_heights": row_heights, "default_row_height": default_h,
            "col_widths": col_widths,
            "page": {"paper": int(ps.paperSize) if ps.paperSize else None,
                     "scale": int(ps.scale) if ps.scale else None,
                     "copies": int(ps.copies) if ps.copies else None,
                     "orientation": ps.orientation,
                     "black_and_white": bool(ps.blackAndWhite),
                     "margins": {"left": pm.left, "right": pm.right, "top": pm.top,
                                 "bottom": pm.bottom}},
            "freeze": freeze,
            "print_title_rows": ptr, "print_title_cols": ptc,
            "row_breaks": sorted(b.id for b in ws.row_breaks.brk),
            "gridlines": view.showGridLines is not False,
            "show_zeros": view.showZeros is not False,
        })
    drawings, active = xlsx_drawings(path)
    for sheet, extra in zip(out, drawings):
        sheet.update(extra)
    base = wb._fonts[0]  # the font of the Normal style: the workbook's default
    return {"sheets": out, "active_sheet": active,
            "default_font": {"name": base.name, "size": float(base.sz) if base.sz else None}}


EMU_PER_POINT = 12700.0


def image_size(data):
    """(width, height) in pixels of a PNG, JPEG, GIF or BMP, and its format."""
    import struct as st
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return list(st.unpack(">II", data[16:24])), "png"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return list(st.unpack("<HH", data[6:10])), "gif"
    if data[:2] == b"BM":
        w, h = st.unpack("<ii", data[18:26])
        return [w, abs(h)], "bmp"
    if data[:2] == b"\xff\xd8":
        i = 2
        while i + 9 < len(data):
            marker = data[i + 1]
            length = st.unpack(">H", data[i + 2:i + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                h, w = st.unpack(">HH", data[i + 5:i + 9])
                return [w, h], "jpeg"
            i += 2 + length
        return None, "jpeg"
    return None, None


def xlsx_drawings(path):
    """{sheet part: [picture, ...]} from the package's drawing parts."""
    import posixpath
    import zipfile
    import xml.etree.ElementTree as ET
    NS = {"r": "http://schemas.openxmlformats.org/package/2006/relationships",
          "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
          "a": "http://schemas.openxmlformats.org/drawingml/2006/main"}
    RID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
    z = zipfile.ZipFile(path)
    names = set(z.namelist())

    def rels(part):
        d, f = posixpath.split(part)
        rp = posixpath.join(d, "_rels", f + ".rels")
        out = {}
        if rp in names:
            for r in ET.fromstring(z.read(rp)).findall("r:Relationship", NS):
                out[r.get("Id")] = (r.get("Type"),
                                    posixpath.normpath(posixpath.join(d, r.get("Target"))))
        return out

    wb_rels = rels("xl/workbook.xml")
    wb = ET.fromstring(z.read("xl/workbook.xml"))
    sheets = []
    active = 0
    view = wb.find("{%s}bookViews/{%s}workbookView" % ((wb.tag[1:].split("}")[0],) * 2))
    if view is not None and view.get("activeTab"):
        active = int(view.get("activeTab"))
    for sh in wb.iter():
        if sh.tag.endswith("}sheet"):
            part = wb_rels.get(sh.get(RID + "id"), (None, None))[1]
            pictures = []
            active_cell = None
            if part in names:
                root = ET.fromstring(z.read(part))
                ns = root.tag[1:].split("}")[0]
                for sel in root.iter("{%s}selection" % ns):
                    active_cell = sel.get("activeCell")
                # Without one, a frozen sheet's active cell is the first of its scrolling pane.
                for pane in root.iter("{%s}pane" % ns):
                    if active_cell is None:
                        active_cell = pane.get("topLeftCell")
                for dr in root.iter("{%s}drawing" % ns):
                    srels = rels(part)
                    dpart = srels.get(dr.get(RID + "id"), (None, None))[1]
                    if dpart not in names:
                        continue
                    drels = rels(dpart)
                    droot = ET.fromstring(z.read(dpart))
                    for anchor in list(droot):
                        frm = anchor.find("xdr:from", NS)
                        pic = anchor.find("xdr:pic", NS)
                        if frm is None or pic is None:
                            continue
                        col = int(frm.find("xdr:col", NS).text)
                        row = int(frm.find("xdr:row", NS).text)
                        cx = int(frm.find("xdr:colOff", NS).text)
                        cy = int(frm.find("xdr:rowOff", NS).text)
                        ext = anchor.find("xdr:ext", NS)
                        if ext is None:
                            ext = pic.find("xdr:spPr/a:xfrm/a:ext", NS)
                        size = None
                        if ext is not None:
                            size = [round(int(ext.get("cx")) / EMU_PER_POINT, 2),
                                    round(int(ext.get("cy")) / EMU_PER_POINT, 2)]
                        blip = pic.find("xdr:blipFill/a:blip", NS)
                        media = drels.get(blip.get(RID + "embed"), (None, None))[1]
                        img, fmt = (image_size(z.read(media)) if media in names
                                    else (None, None))
                        pictures.append({
                            "cell": "%s%d" % (col_letter(col + 1), row + 1),
                            "offset": [round(cx / EMU_PER_POINT, 2), round(cy / EMU_PER_POINT, 2)],
                            "size": size, "image": img, "format": fmt})
            sheets.append({"pictures": pictures, "active_cell": active_cell})
    return sheets, active


def read_xls(path):
    import xls_reader  # tests/support/xls_reader.py
    return xls_reader.read(path)


def main():
    path = sys.argv[1]
    if path.lower().endswith(".xls"):
        sys.path.insert(0, __file__.rsplit("/", 1)[0])
        data = read_xls(path)
        # Until the .xls drawing records are read, an .xls answers the same keys as an .xlsx.
        for sheet in data.get("sheets", []):
            sheet.setdefault("pictures", [])
            sheet.setdefault("active_cell", None)
    else:
        data = read_xlsx(path)
    json.dump(data, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
