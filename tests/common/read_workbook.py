#!/usr/bin/python3
# Reads an export workbook back with independent readers and prints it as
# JSON: every cell with its type, value, number format and boldness, and the
# column widths in 1/256 of a character.
#   read_workbook.py xls PATH [PASSWORD]   python3-xlrd (and python3-msoffcrypto-tool)
#   read_workbook.py xlsx PATH             the Open XML parts themselves
#   read_workbook.py calc PATH PASSWORD    LibreOffice Calc (through python3-uno,
#                                          headless, with a private profile):
#                                          the first sheet's texts
# Exit code 3: the password was refused.
import io
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET


def column_letters(c):
    s = ''
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def read_xls(path, password):
    import xlrd
    data = open(path, 'rb').read()
    if password is not None:
        import msoffcrypto
        from msoffcrypto.exceptions import InvalidKeyError
        f = msoffcrypto.OfficeFile(io.BytesIO(data))
        try:
            f.load_key(password=password)
        except InvalidKeyError as e:
            print(json.dumps({'refused': type(e).__name__}))
            sys.exit(3)
        out = io.BytesIO()
        f.decrypt(out)
        data = out.getvalue()
    book = xlrd.open_workbook(file_contents=data, formatting_info=True, ragged_rows=True)
    sheet = book.sheet_by_index(0)
    cells = {}
    kinds = {xlrd.XL_CELL_TEXT: 's', xlrd.XL_CELL_NUMBER: 'n', xlrd.XL_CELL_DATE: 'd',
             xlrd.XL_CELL_BOOLEAN: 'b', xlrd.XL_CELL_BLANK: 'blank'}
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                value = bool(value)
            cells[column_letters(c) + str(r + 1)] = {
                't': kinds.get(cell.ctype, str(cell.ctype)), 'v': value,
                'bold': bool(book.font_list[xf.font_index].bold),
                'format': fmt}
    widths = {column_letters(c): info.width for c, info in sheet.colinfo_map.items()}
    return {'sheets': book.nsheets, 'name': sheet.name, 'cells': cells, 'widths': widths,
            'encrypted': password is not None}


NS = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
BUILTIN = {0: 'General', 14: 'm/d/yy', 22: 'm/d/yy h:mm', 49: '@'}


def unescape(text):
    # Characters XML cannot hold as they are, written as _xHHHH_.
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), text)


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    styles = ET.fromstring(z.read('xl/styles.xml'))
    numfmts = {int(n.get('numFmtId')): n.get('formatCode')
               for n in styles.findall('m:numFmts/m:numFmt', NS)}
    fonts = [f.find('m:b', NS) is not None and f.find('m:b', NS).get('val', '1') != '0'
             for f in styles.findall('m:fonts/m:font', NS)]
    xfs = [(int(x.get('numFmtId', 0)), int(x.get('fontId', 0)))
           for x in styles.findall('m:cellXfs/m:xf', NS)]
    shared = []
    if 'xl/sharedStrings.xml' in z.namelist():
        for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', NS):
            shared.append(unescape(''.join(t.text or '' for t in si.iter('{%s}t' % NS['m']))))
    sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
    cells = {}
    for c in sheet.iter('{%s}c' % NS['m']):
        fmt_id, font = xfs[int(c.get('s', 0))]
        fmt = numfmts.get(fmt_id, BUILTIN.get(fmt_id, str(fmt_id)))
        t = c.get('t', 'n')
        v = c.find('m:v', NS)
        if t == 's':
            kind, value = 's', shared[int(v.text)]
        elif t == 'inlineStr' or t == 'str':
            kind, value = 's', unescape(''.join(x.text or '' for x in c.iter('{%s}t' % NS['m'])))
        elif t == 'b':
            kind, value = 'b', v.text == '1'
        elif v is None:
            kind, value = 'blank', ''
        else:
            kind, value = 'n', float(v.text)
            if fmt_id in (14, 22):
                kind = 'd'
        cells[c.get('r')] = {'t': kind, 'v': value, 'bold': fonts[font], 'format': fmt}
    widths = {}
    for col in sheet.iter('{%s}col' % NS['m']):
        for i in range(int(col.get('min')) - 1, int(col.get('max'))):
            widths[column_letters(i)] = int(round(float(col.get('width')) * 256))
    return {'cells': cells, 'widths': widths}


def read_calc(path, password):
    """Opens the workbook in LibreOffice with the password, as a user would."""
    import os
    import shutil
    import subprocess
    import tempfile
    import time
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    work = tempfile.mkdtemp(prefix='calcread')
    pipe = 'mdrcalc%d' % os.getpid()
    office = subprocess.Popen(
        ['soffice', '-env:UserInstallation=file://' + os.path.join(work, 'profile'),
         '--headless', '--invisible', '--norestore', '--nologo',
         '--accept=pipe,name=%s;urp;' % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            'com.sun.star.bridge.UnoUrlResolver', local)
        context = None
        for _ in range(480):
            try:
                context = resolver.resolve(
                    'uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                break
            except NoConnectException:
                time.sleep(0.25)
        desktop = context.ServiceManager.createInstanceWithContext(
            'com.sun.star.frame.Desktop', context)
        try:
            doc = desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(os.path.abspath(path)), '_blank', 0,
                (prop('Hidden', True), prop('ReadOnly', True), prop('Password', password)))
        except Exception as e:  # the filter refuses the password
            doc = None
        if doc is None:
            result = None
        else:
            sheet = doc.Sheets.getByIndex(0)
            used = sheet.createCursor()
            used.gotoEndOfUsedArea(False)
            cells = {}
            for r in range(used.RangeAddress.EndRow + 1):
                for c in range(used.RangeAddress.EndColumn + 1):
                    text = sheet.getCellByPosition(c, r).String
                    if text:
                        cells[column_letters(c) + str(r + 1)] = text
            result = {'cells': cells}
            doc.close(True)
        try:
            desktop.terminate()
        except Exception:  # the bridge goes with the office
            pass
        office.wait(60)
    finally:
        if office.poll() is None:
            office.kill()
            office.wait()
        shutil.rmtree(work, ignore_errors=True)
    if result is None:
        print(json.dumps({'refused': 'LibreOffice'}))
        sys.exit(3)
    return result


if __name__ == '__main__':
    kind, path = sys.argv[1], sys.argv[2]
    if kind == 'xls':
        result = read_xls(path, sys.argv[3] if len(sys.argv) > 3 else None)
    elif kind == 'calc':
        result = read_calc(path, sys.argv[3])
    else:
        result = read_xlsx(path)
    print(json.dumps(result))
