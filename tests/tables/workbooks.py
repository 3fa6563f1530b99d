#!/usr/bin/python3
"""Workbooks made and read by another program than Vornix, for the table tests.

  write OUT.xlsx SHEETS.json [--shared] [--phonetic]
      openpyxl writes the sheets of SHEETS ({"sheets": [{"name": N, "rows": [[cell, ...], ...]}]},
      a cell a JSON string, number, boolean or null; a row that is null is left out). openpyxl
      writes strings inline; --shared moves them into a shared-string table afterwards, as Excel
      keeps them, and --phonetic gives every non-ASCII one a phonetic reading (<rPh>), as Excel
      does for Chinese text.
  dump IN.xlsx
      every sheet as openpyxl reads it: a line "#SHEET name", then each row's values joined by
      TAB (an empty cell as nothing), each line ended by LF.
  raw OUT.xlsx SHEET.xml [SHARED.xml]
      a workbook of one sheet whose XML is given as it is.
  wide OUT.xlsx COLUMNS
      one sheet whose first row has COLUMNS cells, streamed into the archive.
  bigcell OUT.xlsx BYTES inline|shared
      one sheet whose cell A1 holds BYTES digits, inline or as a shared string.
"""

import html
import json
import re
import sys
import zipfile
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                 '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                 '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                 '</Types>')
PACKAGE_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                '</Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % MAIN)
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                 '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                 '</Relationships>')
SHEET_HEAD = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>' % MAIN
SHEET_TAIL = '</sheetData></worksheet>'
EMPTY_SST = '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="0" uniqueCount="0"/>' % MAIN


def write(out, spec_path, shared, phonetic):
    import openpyxl
    with open(spec_path, encoding="utf-8") as f:
        layout = json.load(f)
    book = openpyxl.Workbook()
    book.remove(book.active)
    for sheet in layout["sheets"]:
        ws = book.create_sheet(sheet["name"])
        for r, row in enumerate(sheet["rows"], start=1):
            if row is None:
                continue
            for c, value in enumerate(row, start=1):
                if value is not None:
                    ws.cell(row=r, column=c, value=value)
    book.save(out)
    if shared:
        to_shared_strings(out, phonetic)


def to_shared_strings(path, phonetic):
    """Moves every inline string of the package's sheets into xl/sharedStrings.xml."""
    with zipfile.ZipFile(path) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    strings, index = [], {}
    cell = re.compile(r'<c ([^>]*)t="inlineStr"([^>]*)><is><t([^>]*)>(.*?)</t></is></c>', re.S)

    def shared(m):
        text = m.group(4)
        if text not in index:
            index[text] = len(strings)
            strings.append((m.group(3), text))
        return '<c %st="s"%s><v>%d</v></c>' % (m.group(1), m.group(2), index[text])

    for name in list(parts):
        if name.startswith("xl/worksheets/") and name.endswith(".xml"):
            parts[name] = cell.sub(shared, parts[name].decode("utf-8")).encode("utf-8")
    items = []
    for attrs, text in strings:
        reading = ""
        if phonetic and any(ord(ch) > 127 for ch in html.unescape(text)):
            reading = '<rPh sb="0" eb="1"><t>PINYIN</t></rPh>'
        items.append("<si><t%s>%s</t>%s</si>" % (attrs, text, reading))
    parts["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
                                     % (MAIN, len(strings), len(strings), "".join(items))).encode("utf-8")
    rels = parts["xl/_rels/workbook.xml.rels"].decode("utf-8")
    if "sharedStrings" not in rels:
        rels = rels.replace("</Relationships>",
                            '<Relationship Id="rIdShared" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        parts["xl/_rels/workbook.xml.rels"] = rels.encode("utf-8")
    types = parts["[Content_Types].xml"].decode("utf-8")
    if "sharedStrings" not in types:
        types = types.replace("</Types>",
                              '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
        parts["[Content_Types].xml"] = types.encode("utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def dump(path):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    out = []
    for ws in book.worksheets:
        out.append("#SHEET " + ws.title)
        for row in ws.iter_rows(values_only=True):
            out.append("\t".join("" if v is None else str(v) for v in row))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


def package(out, sheet_writer, shared_xml=EMPTY_SST):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        if callable(shared_xml):
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                shared_xml(f)
        else:
            z.writestr("xl/sharedStrings.xml", shared_xml)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            sheet_writer(f)


def raw(out, sheet_path, shared_path=None):
    with open(sheet_path, "rb") as f:
        sheet = f.read()
    shared = EMPTY_SST
    if shared_path:
        with open(shared_path, "rb") as f:
            shared = f.read()
    package(out, lambda f: f.write(sheet), shared)


def wide(out, columns):
    def sheet(f):
        f.write(SHEET_HEAD.encode() + b'<row r="1">')
        chunk = b"<c><v>1</v></c>" * 65536
        left = columns
        while left > 0:
            n = min(left, 65536)
            f.write(chunk if n == 65536 else b"<c><v>1</v></c>" * n)
            left -= n
        f.write(b"</row>" + SHEET_TAIL.encode())
    package(out, sheet)


def bigcell(out, size, where):
    block = b"1" * (1 << 20)

    def digits(f):
        left = size
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n

    if where == "inline":
        def sheet(f):
            f.write(SHEET_HEAD.encode() + b'<row r="1"><c r="A1" t="inlineStr"><is><t>')
            digits(f)
            f.write(b"</t></is></c></row>" + SHEET_TAIL.encode())
        package(out, sheet)
    else:
        def shared(f):
            f.write(('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s"><si><t>' % MAIN).encode())
            digits(f)
            f.write(b"</t></si></sst>")
        package(out, lambda f: f.write((SHEET_HEAD + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + SHEET_TAIL).encode()),
                shared)


def main(argv):
    command = argv[1]
    if command == "write":
        write(argv[2], argv[3], "--shared" in argv, "--phonetic" in argv)
    elif command == "dump":
        dump(argv[2])
    elif command == "raw":
        raw(argv[2], argv[3], argv[4] if len(argv) > 4 else None)
    elif command == "wide":
        wide(argv[2], int(argv[3]))
    elif command == "bigcell":
        bigcell(argv[2], int(argv[3]), argv[4])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
