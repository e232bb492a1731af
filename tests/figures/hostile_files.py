#!/usr/bin/python3
"""Writes the project's collection of hostile .xlsx files into a folder: zip damage,
bombs, XML attacks, bad references, bad text, deep nesting, huge tokens, many
merges, control characters. Each is small on disk; what it claims or inflates to is
what a reader must survive.

Usage: hostile_files.py OUT_DIR
"""
import io
import os
import struct
import sys
import zipfile
import warnings
import zlib

warnings.simplefilter('ignore')  # zipfile warns of the duplicate entry it is asked for

CT = ('<?xml version="1.0" encoding="UTF-8"?>'
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/>'
      '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
      '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
      '</Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>')
WB = ('<?xml version="1.0" encoding="UTF-8"?>'
      '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
      '<sheets><sheet name="{name}" sheetId="1" r:id="rId1"/></sheets></workbook>')
WB_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
           '{extra}</Relationships>')
SST_REL = ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
           'relationships/sharedStrings" Target="sharedStrings.xml"/>')
STY_REL = ('<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
           'relationships/styles" Target="styles.xml"/>')
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'


def sheet(data='', before='', after=''):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet ' + NS + '>' + before +
            '<sheetData>' + data + '</sheetData>' + after + '</worksheet>')


class Streamed:
    """A part given as a list of byte chunks, so huge parts never sit in memory."""

    def __init__(self, chunks):
        self.chunks = chunks


def package(sheet_xml, sst=None, styles=None, name='S', extra_entries=(), wb_extra=''):
    entries = [('[Content_Types].xml', CT), ('_rels/.rels', RELS),
               ('xl/workbook.xml', WB.format(name=name).replace('</sheets>', wb_extra + '</sheets>')),
               ('xl/_rels/workbook.xml.rels',
                WB_RELS.format(extra=(SST_REL if sst is not None else '') +
                               (STY_REL if styles is not None else ''))),
               ('xl/worksheets/sheet1.xml', sheet_xml)]
    if sst is not None:
        entries.append(('xl/sharedStrings.xml', sst))
    if styles is not None:
        entries.append(('xl/styles.xml', styles))
    entries.extend(extra_entries)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for n, d in entries:
            if isinstance(d, Streamed):
                info = zipfile.ZipInfo(n)
                info.compress_type = zipfile.ZIP_DEFLATED
                with z.open(info, 'w', force_zip64=True) as w:
                    for c in d.chunks:
                        w.write(c)
            else:
                z.writestr(zipfile.ZipInfo(n), d, compress_type=zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def repeated(prefix, unit, count, suffix, chunk_units=1 << 16):
    """prefix + unit * count + suffix as chunks."""
    yield prefix.encode()
    block = (unit * chunk_units).encode()
    full, rest = divmod(count, chunk_units)
    for _ in range(full):
        yield block
    yield (unit * rest).encode()
    yield suffix.encode()


def cells(n):
    return ''.join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (i, i, i) for i in range(1, n + 1))


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {}
    good = package(sheet(cells(3)))

    # Zip damage.
    files['zip-truncated'] = good[:len(good) // 2]
    files['zip-random-bytes'] = bytes((i * 7919 + 13) % 256 for i in range(20000))
    files['zip-empty'] = b''
    damaged = bytearray(good)
    at = damaged.find(b'xl/worksheets/sheet1.xml', 40)
    damaged[at + 40:at + 60] = b'\xff' * 20
    files['zip-corrupt-entry'] = bytes(damaged)
    # A central directory claiming an entry of 4 GB.
    lie = bytearray(good)
    cd = lie.rfind(b'PK\x01\x02')
    lie[cd + 24:cd + 28] = struct.pack('<I', 0xFFFFFFF0)
    files['zip-size-lie'] = bytes(lie)
    files['zip-unsafe-name'] = package(sheet(), extra_entries=[('../../evil.xml', '<x/>')])
    # Two parts of one name: readers differ on which one counts.
    files['zip-duplicate-entry'] = package(sheet(cells(3)), extra_entries=[
        ('xl/worksheets/sheet1.xml', sheet('<row r="1"><c r="A1"><v>666</v></c></row>'))])
    files['zip-many-entries'] = package(
        sheet(), extra_entries=[('xl/media/e%d.bin' % i, 'x') for i in range(20000)])

    # Bombs: a part that inflates far past the cap, and one just under it full of rows.
    files['bomb-whitespace'] = package(Streamed(repeated(sheet()[:-len('</worksheet>')],
                                                         ' ', 400 << 20, '</worksheet>')))
    files['bomb-many-cells'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData>',
        '<row>' + '<c><v>1</v></c>' * 100 + '</row>', 20_000, '</sheetData></worksheet>',
        chunk_units=256)))

    # XML attacks.
    files['xml-billion-laughs'] = package(
        '<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa">'
        + ''.join('<!ENTITY %s "%s">' % (chr(98 + i), ('&%s;' % chr(97 + i)) * 10) for i in range(9))
        + ']><worksheet ' + NS + '><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&j;</t></is></c>'
        '</row></sheetData></worksheet>')
    files['xml-external-entity'] = package(
        '<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
        '<worksheet ' + NS + '><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&x;</t></is></c>'
        '</row></sheetData></worksheet>')
    files['xml-malformed'] = package('<worksheet><sheetData><row></sheetData>')

    # Bad references.
    files['ref-column-past-sheet'] = package(sheet('<row r="1"><c r="XFE1"><v>1</v></c></row>'))
    files['ref-huge-row'] = package(sheet('<row r="99999999999999999999"><c><v>1</v></c></row>'))
    # Damage other programs repair (named "repair-*": opened, the repair told).
    files['repair-row-zero'] = package(sheet('<row r="0"><c r="A0"><v>1</v></c></row>'))
    files['repair-tall-row'] = package(sheet('<row r="1" ht="600" customHeight="1"><c r="A1"><v>1</v></c></row>'))
    files['repair-sheet-without-relationship'] = package(
        sheet(cells(1)), wb_extra='<sheet name="Macro1" sheetId="2" r:id="rId9"/>')
    files['ref-bad-merge'] = package(sheet(cells(1), after='<mergeCells><mergeCell ref="A1:ZZZZ9"/></mergeCells>'))
    files['ref-whole-sheet-dimension'] = package(sheet(cells(1), before='<dimension ref="A1:XFD1048576"/>'))
    files['ref-huge-cols'] = package(sheet(cells(1), before='<cols><col min="1" max="16384" width="9"/></cols>'))
    files['repair-shared-string-past-end'] = package(
        sheet('<row r="1"><c r="A1" t="s"><v>999999999</v></c></row>'),
        sst='<sst ' + NS + ' count="99999999999" uniqueCount="99999999999"><si><t>a</t></si></sst>')
    files['ref-style-past-end'] = package(
        sheet('<row r="1"><c r="A1" s="999999"><v>1</v></c></row>'),
        styles='<styleSheet ' + NS + '><cellXfs count="999999999"><xf/></cellXfs></styleSheet>')
    files['ref-relationship-escape'] = package(sheet(), extra_entries=[
        ('xl/worksheets/_rels/sheet1.xml.rels',
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
         'relationships/comments" Target="../../../../../etc/passwd"/></Relationships>')])

    # Bad text.
    files['text-invalid-utf8'] = package(
        sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>@</t></is></c></row>').encode()
        .replace(b'@', b'\xff\xfe\xc3('))
    files['text-raw-control'] = package(sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>a\x01b</t></is></c></row>'))
    files['text-bad-char-reference'] = package(sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>&#1;</t></is></c></row>'))
    files['text-escaped-controls'] = package(
        sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>a_x0001_b_xD800__x000B_</t></is></c></row>'),
        name='a_x0001_b')
    files['text-long-number'] = package(sheet('<row r="1"><c r="A1"><v>' + '7' * (4 << 20) + 'x</v></c></row>'))
    files['text-long-string'] = package(sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>' + '字' * 100000 + '</t></is></c></row>'))

    # Deep nesting: 70 million open elements in a few hundred kilobytes.
    files['nesting-deep'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData><row r="1">', '<a>', 70_000_000, '')))
    files['nesting-deep-shared-strings'] = package(
        sheet(), sst=Streamed(repeated('<sst ' + NS + '><si>', '<r>', 5_000_000, '')))

    # Huge tokens.
    files['token-huge-attribute'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData><row r="1" spans="', '1', 64 << 20,
        '"/></sheetData></worksheet>')))
    files['token-huge-element-name'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData><', 'r', 64 << 20, '/></sheetData></worksheet>')))
    files['token-huge-comment'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData><!--', '>', 64 << 20, '--></sheetData></worksheet>')))
    files['token-many-attributes'] = package(Streamed(repeated(
        '<?xml version="1.0"?><worksheet ' + NS + '><sheetData><row ', 'a="1" ', 1_000_000, '/></sheetData></worksheet>')))

    # Many merges: 800,000 one-row areas.
    merges = ''.join('<mergeCell ref="A%d:C%d"/>' % (i, i) for i in range(1, 800_001))
    files['merges-800k'] = package(sheet(cells(1), after='<mergeCells>' + merges + '</mergeCells>'))
    overlapping = ''.join('<mergeCell ref="A%d:B%d"/>' % (i, i + 1) for i in range(1, 200_001))
    files['merges-overlapping'] = package(sheet(cells(1), after='<mergeCells>' + overlapping + '</mergeCells>'))

    for name, data in files.items():
        with open(os.path.join(out, name + '.xlsx'), 'wb') as f:
            f.write(data)
    print(len(files))


if __name__ == '__main__':
    main(sys.argv[1])
