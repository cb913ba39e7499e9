#!/usr/bin/python3
"""Reads a workbook the export wrote with readers that share nothing with
the writer: msoffcrypto-tool takes off a password to open, LibreOffice
(headless, with a private profile) turns a binary workbook into an Open XML
one, and openpyxl reads the cells; xlrd reads an Excel 97-2003 workbook.
Prints JSON.

  workbook_reader.py read <path> <xlsx|xlsb|xls> [password]
  workbook_reader.py template <path.xltx|path.xltm> [hidden|stray]
  workbook_reader.py xlt <path.xltx> <path.xlt>
"""
import datetime
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile


def decrypt(path, password, out):
    import msoffcrypto
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        with open(out, "wb") as o:
            if office.is_encrypted() and path.endswith(".xls"):
                office.decrypt(o)  # RC4: no integrity data to verify
            else:
                office.decrypt(o, verify_integrity=True)


def convert(path, work):
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to", "xlsx", "--outdir", os.path.join(work, "out"), path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240)
    base = os.path.splitext(os.path.basename(path))[0]
    return os.path.join(work, "out", base + ".xlsx")


def value(v):
    if isinstance(v, datetime.datetime):
        return v.isoformat()
    if isinstance(v, datetime.time):
        return v.isoformat()
    return v


BORDERS = {0: None, 1: "thin", 2: "medium", 3: "dashed", 4: "dotted", 5: "thick", 6: "double"}
ALIGNMENTS = {0: None, 1: "left", 2: "center", 3: "right"}


def read_xls(path):
    """The same picture of an Excel 97-2003 workbook, through xlrd."""
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    cells, fill, looks = {}, {}, {}
    kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_DATE: "d",
             xlrd.XL_CELL_BOOLEAN: "b", xlrd.XL_CELL_BLANK: "n", xlrd.XL_CELL_ERROR: "e"}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                v = bool(v)
            elif cell.ctype == xlrd.XL_CELL_DATE:
                v = xlrd.xldate.xldate_as_datetime(v, book.datemode).isoformat()
            elif cell.ctype == xlrd.XL_CELL_BLANK:
                v = None
            ref = openpyxl_ref(r, c)
            cells[ref] = [kinds[cell.ctype], v, fmt, bool(font.bold)]
            if xf.background.fill_pattern == 1:
                rgb = book.colour_map.get(xf.background.pattern_colour_index)
                if rgb:
                    fill[ref] = "FF%02X%02X%02X" % rgb
            look = [bool(font.italic), BORDERS.get(xf.border.bottom_line_style),
                    ALIGNMENTS.get(xf.alignment.hor_align)]
            if look != [False, None, None]:
                looks[ref] = look
    widths = {openpyxl_ref(0, c)[:-1]: info.width / 256.0 for c, info in sheet.colinfo_map.items()}
    hidden = [c for c, info in sorted(sheet.colinfo_map.items()) if info.hidden]
    hidden_ranges = []
    for c in hidden:
        if hidden_ranges and hidden_ranges[-1][1] == c - 1:
            hidden_ranges[-1][1] = c
        else:
            hidden_ranges.append([c, c])
    heights = {str(r + 1): info.height / 20.0 for r, info in sheet.rowinfo_map.items()
               if info.has_default_height == 0 and info.height_mismatch}
    merged = sorted(openpyxl_ref(r1, c1) + ":" + openpyxl_ref(r2 - 1, c2 - 1)
                    for r1, r2, c1, c2 in sheet.merged_cells)
    return {"cells": cells, "widths": widths, "sheets": book.sheet_names(), "fill": fill,
            "looks": looks, "heights": heights, "merged": merged,
            "hidden": sorted(openpyxl_ref(0, a)[:-1] + ":" + openpyxl_ref(0, b)[:-1]
                             for a, b in hidden_ranges)}


def column_records(z, form):
    """How many column records the first worksheet part holds: <col>
    elements of an Open XML sheet, BrtColInfo records (type 60) of a binary
    one."""
    name = "xl/worksheets/sheet1." + ("bin" if form == "xlsb" else "xml")
    if name not in z.namelist():
        return None
    data = z.read(name)
    if form != "xlsb":
        import xml.etree.ElementTree as ET
        return sum(1 for e in ET.fromstring(data).iter() if e.tag.split("}")[-1] == "col")
    count, i = 0, 0
    while i < len(data):
        kind = data[i] & 0x7F
        if data[i] & 0x80:
            i += 1
            kind |= (data[i] & 0x7F) << 7
        i += 1
        size, shift = 0, 0
        for _ in range(4):
            b = data[i]
            i += 1
            size |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                break
        if kind == 60:
            count += 1
        i += size
    return count


def openpyxl_ref(r, c):
    from openpyxl.utils import get_column_letter
    return get_column_letter(c + 1) + str(r + 1)


def read(path, form, password):
    work = tempfile.mkdtemp(prefix="wbread")
    try:
        result = {}
        if password is not None:
            plain = os.path.join(work, "plain." + form)
            try:
                decrypt(path, password, plain)
            except Exception as e:  # the wrong password, a broken file
                return {"error": type(e).__name__ + ": " + str(e)}
            path = plain
        if form == "xls":
            return read_xls(path)
        with zipfile.ZipFile(path) as z:
            result["parts"] = sorted(z.namelist())
            types = z.read("[Content_Types].xml").decode("utf-8")
            result["macroTypes"] = "macroEnabled.main" in types and form == "xlsx"
            result["templateType"] = "template.main" in types
            result["columnRecords"] = column_records(z, form)
        if form == "xlsb":
            path = convert(path, work)
        import openpyxl
        from openpyxl.utils import get_column_letter
        book = openpyxl.load_workbook(path)
        sheet = book.active
        cells = {}
        for row in sheet.iter_rows():
            for c in row:
                if c.value is None and c.number_format == "General" and not c.font.b:
                    continue
                cells[c.coordinate] = [c.data_type, value(c.value), c.number_format,
                                       bool(c.font.b)]
        result["cells"] = cells
        result["widths"] = {k: d.width for k, d in sheet.column_dimensions.items()
                            if d.customWidth or d.width}
        result["hidden"] = sorted(
            "%s:%s" % (get_column_letter(d.min), get_column_letter(d.max))
            for d in sheet.column_dimensions.values() if d.hidden and d.min and d.max)
        result["sheets"] = book.sheetnames
        result["fill"] = {c.coordinate: c.fill.fgColor.rgb for row in sheet.iter_rows()
                          for c in row if c.fill.fill_type == "solid"}
        result["fontColors"] = {c.coordinate: c.font.color.rgb for row in sheet.iter_rows()
                                for c in row
                                if c.font.color is not None and c.font.color.type == "rgb"}
        result["looks"] = {c.coordinate: [bool(c.font.i), c.border.bottom.style,
                                          c.alignment.horizontal]
                           for row in sheet.iter_rows() for c in row
                           if c.font.i or c.border.bottom.style or c.alignment.horizontal}
        result["heights"] = {str(k): d.height for k, d in sheet.row_dimensions.items()
                             if d.customHeight}
        result["merged"] = sorted(str(m) for m in sheet.merged_cells.ranges)
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def template(path, hidden=False, stray=False):
    """A template: a bold, filled title, a formatted number, cells the export
    writes over (B5, C6: its format stays under a plain number), cells it
    leaves (A4, H4, A30), an italic, centred, underlined title over merged
    cells on a taller row, a width and a second sheet. With stray, among
    the columns an element that is no column, which would hide E to G."""
    import openpyxl
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Quote"
    sheet["A1"] = "Quote"
    sheet["A1"].font = Font(bold=True, size=14)
    sheet["A1"].fill = PatternFill("solid", fgColor="FFFFFF00")
    sheet["B1"] = 0.25
    sheet["B1"].number_format = "0.00%"
    sheet["A4"] = "on the spacing row"
    sheet["C6"] = 0
    sheet["C6"].number_format = "0.000"
    sheet["H4"] = "kept"
    sheet["B5"] = 99
    sheet["B5"].number_format = "#,##0.00"
    sheet["A30"] = "Terms and conditions"
    sheet.column_dimensions["H"].width = 30
    sheet["D1"] = "Merged title"
    sheet["D1"].font = Font(italic=True)
    sheet["D1"].alignment = Alignment(horizontal="center")
    sheet["D1"].border = Border(bottom=Side(style="thin"))
    sheet.merge_cells("D1:F1")
    sheet.row_dimensions[1].height = 30
    if hidden:
        # As a spreadsheet program hides the columns right of a form: one
        # range up to the sheet's last column.
        sheet.column_dimensions.group("I", "XFD", hidden=True, outline_level=0)
    book.create_sheet("Notes")["A1"] = "notes"
    book.template = True
    data = io.BytesIO()
    book.save(data)
    if stray:
        source = zipfile.ZipFile(io.BytesIO(data.getvalue()))
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as out:
            for item in source.infolist():
                content = source.read(item.filename)
                if item.filename == "xl/worksheets/sheet1.xml":
                    content = content.replace(b"<cols>",
                                              b'<cols><coc min="5" max="7" hidden="1"/>', 1)
                out.writestr(item, content)
    if path.endswith(".xltm"):
        # A macro template: the macro-enabled main part and a project part.
        source = zipfile.ZipFile(io.BytesIO(data.getvalue()))
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
            for item in source.infolist():
                content = source.read(item.filename)
                if item.filename == "[Content_Types].xml":
                    content = content.replace(
                        b"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
                        b"application/vnd.ms-excel.template.macroEnabled.main+xml")
                    content = content.replace(
                        b"</Types>",
                        b'<Override PartName="/xl/vbaProject.bin" '
                        b'ContentType="application/vnd.ms-office.vbaProject"/></Types>')
                elif item.filename == "xl/_rels/workbook.xml.rels":
                    content = content.replace(
                        b"</Relationships>",
                        b'<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/'
                        b'2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>')
                out.writestr(item, content)
            out.writestr("xl/vbaProject.bin", b"\xd0\xcf\x11\xe0 not a real project")
    else:
        with open(path, "wb") as f:
            f.write(data.getvalue())
    return {"written": path}


def xlt(source, path):
    """The template as an Excel 97-2003 template, made by LibreOffice."""
    work = tempfile.mkdtemp(prefix="wbxlt")
    try:
        # LibreOffice goes by the extension: the Open XML template as a workbook.
        book = os.path.join(work, "Quote.xlsx")
        shutil.copy(source, book)
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", "xlt:MS Excel 97 Vorlage/Template",
                        "--outdir", os.path.join(work, "out"), book],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=240)
        shutil.copy(os.path.join(work, "out", "Quote.xlt"), path)
        return {"written": path}
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2], sys.argv[3],
                              sys.argv[4] if len(sys.argv) > 4 else None)))
    elif sys.argv[1] == "template":
        mode = sys.argv[3] if len(sys.argv) > 3 else ""
        print(json.dumps(template(sys.argv[2], mode in ("hidden", "stray"), mode == "stray")))
    elif sys.argv[1] == "xlt":
        print(json.dumps(xlt(sys.argv[2], sys.argv[3])))
