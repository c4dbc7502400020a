"""Reads an .xls workbook with xlrd (formatting_info=True) into the shape read_workbook.py
documents. xlrd leaves out page setup and margins; those come from the workbook stream's own
SETUP and margin records, found through xlrd's compound-document reader."""
import struct

import xlrd
from xlrd import compdoc

STYLE_NAMES = {1: "thin", 2: "medium", 3: "dashed", 4: "dotted", 5: "thick", 6: "double",
               7: "hair"}
HALIGN = {0: "general", 1: "left", 2: "center", 3: "right"}
VALIGN = {0: "top", 1: "center", 2: "bottom"}


def col_letter(n):
    s = ""
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def cell_name(r, c):
    return "%s%d" % (col_letter(c + 1), r + 1)


def records(stream, pos):
    """Yields (id, data) from pos up to and including the next EOF record."""
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        data = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        yield rid, data
        if rid == 0x000A:
            return


def sheet_settings(stream):
    """Page setup and margins of every sheet, in sheet order."""
    offsets = []
    for rid, data in records(stream, 0):
        if rid == 0x0085:
            offsets.append(struct.unpack_from("<I", data, 0)[0])
    out = []
    for off in offsets:
        page = {"paper": None, "scale": None, "copies": None, "orientation": None,
                "black_and_white": False,
                "margins": {"left": 0.75, "right": 0.75, "top": 1.0, "bottom": 1.0}}
        for rid, data in records(stream, off):
            if rid in (0x0026, 0x0027, 0x0028, 0x0029):
                side = {0x26: "left", 0x27: "right", 0x28: "top", 0x29: "bottom"}[rid]
                page["margins"][side] = struct.unpack_from("<d", data, 0)[0]
            elif rid == 0x00A1:
                paper, scale, _, _, _, flags = struct.unpack_from("<6H", data, 0)
                copies = struct.unpack_from("<H", data, 32)[0]
                if not flags & 0x0004:  # the printer settings are valid
                    page["paper"] = paper or None
                    page["scale"] = scale if scale != 100 else None
                    page["copies"] = copies if copies > 1 else None
                    if not flags & 0x0040:
                        page["orientation"] = "portrait" if flags & 0x0002 else "landscape"
                page["black_and_white"] = bool(flags & 0x0008)
        out.append(page)
    return out


def art_records(data, pos, end):
    """Yields (type, instance, body start, body length) of OfficeArt records, into containers."""
    while pos + 8 <= end:
        verinst, rtype, length = struct.unpack_from("<HHI", data, pos)
        yield rtype, verinst >> 4, pos + 8, length
        if verinst & 0xF == 0xF:
            yield from art_records(data, pos + 8, min(end, pos + 8 + length))
        pos += 8 + length


def continued(stream, pos, first_id):
    """The data of the record at pos with its CONTINUE records, and the position after them."""
    data = b""
    rid = first_id
    while pos + 4 <= len(stream):
        r, size = struct.unpack_from("<HH", stream, pos)
        if r != rid:
            break
        data += stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        rid = 0x003C
    return data, pos


def sheet_drawings(stream):
    """Per sheet: its pictures (anchor cell, raw anchor offsets, the picture's size and format)
    and active cell, from the drawing records; and the active sheet."""
    import read_workbook
    blips = []
    offsets = []
    active = 0
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        if rid == 0x00EB:
            data, pos = continued(stream, pos, 0x00EB)
            for rtype, inst, body, length in art_records(data, 0, len(data)):
                if rtype != 0xF007:  # a store entry: its picture follows its 36 bytes
                    continue
                btype = struct.unpack_from("<H", data, body + 38)[0]
                blen = struct.unpack_from("<I", data, body + 40)[0]
                blob = data[body + 36 + 8 + 17:body + 36 + 8 + blen]
                if btype == 0xF01F:
                    blob = b"BM" + b"\0" * 12 + blob
                blips.append(read_workbook.image_size(blob))
            continue
        data = stream[pos + 4:pos + 4 + size]
        if rid == 0x0085:
            offsets.append(struct.unpack_from("<I", data, 0)[0])
        elif rid == 0x003D:
            active = struct.unpack_from("<H", data, 10)[0]
        pos += 4 + size
        if rid == 0x000A:
            break
    out = []
    for off in offsets:
        drawing = b""
        active_cell = None
        for rid, data in records(stream, off):
            if rid == 0x00EC:
                drawing += data
            elif rid == 0x001D:
                row, col = struct.unpack_from("<HH", data, 1)
                active_cell = cell_name(row, col)
        pictures = []
        pib = None
        for rtype, inst, body, length in art_records(drawing, 0, len(drawing)):
            if rtype == 0xF00B:
                for k in range(inst):
                    pid, value = struct.unpack_from("<HI", drawing, body + 6 * k)
                    if pid & 0x3FFF == 0x0104:
                        pib = value
            elif rtype == 0xF010 and length >= 18:
                c1, dx1, r1, dy1, c2, dx2, r2, dy2 = struct.unpack_from("<8H", drawing, body + 2)
                img, fmt = blips[pib - 1] if pib and pib <= len(blips) else (None, None)
                pictures.append({"cell": cell_name(r1, c1), "anchor": [dx1, dy1],
                                 "to": cell_name(r2, c2), "to_anchor": [dx2, dy2],
                                 "image": img, "format": fmt})
        out.append({"pictures": pictures, "active_cell": active_cell})
    return out, active


def colour(book, index):
    rgb = book.colour_map.get(index)
    if rgb is None:
        return None
    return "%02X%02X%02X" % rgb


def print_titles(book, sheet_index):
    rows = cols = None
    for nobj in book.name_obj_list:
        if nobj.name != "Print_Titles" or nobj.scope != sheet_index:
            continue
        if nobj.result is None or not isinstance(nobj.result.value, list):
            continue
        for ref in nobj.result.value:
            _, _, rlo, rhi, clo, chi = ref.coords
            if clo == 0 and chi == 256 and not (rlo == 0 and rhi == 65536):
                rows = [rlo + 1, rhi]
            elif rlo == 0 and rhi == 65536:
                cols = [clo + 1, chi]
    return rows, cols


def read(path):
    book = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True)
    with open(path, "rb") as f:
        doc = compdoc.CompDoc(f.read())
    stream = doc.get_named_stream("Workbook")
    settings = sheet_settings(stream)
    sheets = []
    for sx in range(book.nsheets):
        sh = book.sheet_by_index(sx)
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    t, v = "s", cell.value
                elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    t, v = "n", float(cell.value)
                elif cell.ctype == xlrd.XL_CELL_BLANK:
                    t, v = "blank", None
                else:
                    t, v = "other", cell.value
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                bd = xf.border
                border = {}
                for side in ("left", "right", "top", "bottom"):
                    style = getattr(bd, side + "_line_style")
                    border[side] = [STYLE_NAMES.get(style),
                                    colour(book, getattr(bd, side + "_colour_index"))
                                    if style else None]
                bg = xf.background
                fill = colour(book, bg.pattern_colour_index) if bg.fill_pattern == 1 else None
                cells[cell_name(r, c)] = {
                    "type": t, "value": v,
                    "font": {"name": font.name, "size": font.height / 20.0,
                             "bold": font.weight >= 700, "italic": bool(font.italic),
                             "underline": bool(font.underline_type),
                             "strike": bool(font.struck_out),
                             "color": None if font.colour_index == 0x7FFF
                             else colour(book, font.colour_index)},
                    "fill": fill,
                    "halign": HALIGN.get(xf.alignment.hor_align, "other"),
                    "valign": VALIGN.get(xf.alignment.vert_align, "other"),
                    "wrap": bool(xf.alignment.text_wrapped),
                    "numfmt": book.format_map[xf.format_key].format_str,
                    "border": border,
                }
        merges = sorted("%s:%s" % (cell_name(rlo, clo), cell_name(rhi - 1, chi - 1))
                        for rlo, rhi, clo, chi in sh.merged_cells)
        row_heights = {str(r + 1): info.height / 20.0
                       for r, info in sh.rowinfo_map.items() if info.height_mismatch}
        col_widths = {str(c + 1): info.width / 256.0 for c, info in sh.colinfo_map.items()}
        freeze = None
        if sh.panes_are_frozen:
            freeze = {"rows": sh.horz_split_pos, "cols": sh.vert_split_pos}
        ptr, ptc = print_titles(book, sx)
        sheets.append({
            "name": sh.name, "cells": cells, "merges": merges,
            "row_heights": row_heights,
            "default_row_height": sh.default_row_height / 20.0
            if sh.default_row_height_mismatch else None,
            "col_widths": col_widths,
            "page": settings[sx] if sx < len(settings) else None,
            "freeze": freeze,
            "print_title_rows": ptr, "print_title_cols": ptc,
            "row_breaks": sorted(b[0] for b in sh.horizontal_page_breaks),
            "gridlines": bool(sh.show_grid_lines),
            "show_zeros": bool(sh.show_zero_values),
        })
    drawings, active = sheet_drawings(stream)
    for sheet, extra in zip(sheets, drawings):
        sheet.update(extra)
    base = book.font_list[0]  # font 0 is the workbook's default
    return {"sheets": sheets, "active_sheet": active,
            "default_font": {"name": base.name, "size": base.height / 20.0}}
