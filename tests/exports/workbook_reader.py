#!/usr/bin/python3
"""Reads a workbook the export wrote with readers that share nothing with
the writer: msoffcrypto-tool takes off a password to open, LibreOffice
(headless, with a private profile) turns a binary workbook into an Open XML
one, and openpyxl reads the cells. Prints JSON.

  workbook_reader.py read <path> <xlsx|xlsb> [password]
  workbook_reader.py template <path.xltx|path.xltm>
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
        with zipfile.ZipFile(path) as z:
            result["parts"] = sorted(z.namelist())
            types = z.read("[Content_Types].xml").decode("utf-8")
            result["macroTypes"] = "macroEnabled.main" in types and form == "xlsx"
            result["templateType"] = "template.main" in types
        if form == "xlsb":
            path = convert(path, work)
        import openpyxl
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
        result["sheets"] = book.sheetnames
        result["fill"] = {c.coordinate: c.fill.fgColor.rgb for row in sheet.iter_rows()
                          for c in row if c.fill.fill_type == "solid"}
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def template(path):
    """A template: a bold, filled title, a formatted number, cells the export
    writes over (B5, C6: its format stays under a plain number), cells it
    leaves (A4, H4, A30), a width and a second sheet."""
    import openpyxl
    from openpyxl.styles import Font, PatternFill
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
    book.create_sheet("Notes")["A1"] = "notes"
    book.template = True
    data = io.BytesIO()
    book.save(data)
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


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2], sys.argv[3],
                              sys.argv[4] if len(sys.argv) > 4 else None)))
    elif sys.argv[1] == "template":
        print(json.dumps(template(sys.argv[2])))
