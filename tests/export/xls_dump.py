#!/usr/bin/python3
"""Prints a workbook as the tests read it, one tab-separated line each:
   sheet <name> <rows> <cols>
   cell <row> <col> <type> <value> <format> <font> <size> <bold> <italic> <underline> <strike> <colour>
type is text, number, empty or other; colour is RRGGBB or auto. .xls is read with xlrd (with
formatting), .xlsx with openpyxl (read-only, without fonts). Only the rows named after the file
(comma-separated, or a-b ranges) are printed; all rows when none are named."""
import sys


def wanted(spec, nrows):
    if not spec:
        return range(nrows)
    rows = []
    for part in spec.split(','):
        if '-' in part:
            a, b = part.split('-')
            rows.extend(range(int(a), min(int(b), nrows - 1) + 1))
        elif int(part) < nrows:
            rows.append(int(part))
    return rows


def esc(text):
    return str(text).replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


def dump_xls(path, spec):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    print('sheet\t%s\t%d\t%d' % (esc(sheet.name), sheet.nrows, sheet.ncols))
    for r in wanted(spec, sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            kind = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number',
                    xlrd.XL_CELL_EMPTY: 'empty', xlrd.XL_CELL_BLANK: 'empty'}.get(cell.ctype, 'other')
            if kind == 'empty':
                continue
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            font = book.font_list[xf.font_index]
            rgb = book.colour_map.get(font.colour_index)
            colour = 'auto' if rgb is None else '%02X%02X%02X' % rgb
            value = cell.value if kind == 'text' else repr(float(cell.value))
            print('cell\t%d\t%d\t%s\t%s\t%s\t%s\t%g\t%d\t%d\t%d\t%d\t%s' % (
                r, c, kind, esc(value), esc(fmt), esc(font.name), font.height / 20.0, font.bold,
                font.italic, font.underline_type, font.struck_out, colour))


def dump_xlsx(path, spec):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    rows = wanted(spec, sheet.max_row or 0)
    keep = set(rows)
    print('sheet\t%s\t%d\t%d' % (esc(sheet.title), sheet.max_row or 0, sheet.max_column or 0))
    for r, row in enumerate(sheet.iter_rows()):
        if r not in keep:
            continue
        for c, cell in enumerate(row):
            if cell.value is None:
                continue
            kind = 'text' if isinstance(cell.value, str) else 'number'
            value = cell.value if kind == 'text' else repr(float(cell.value))
            print('cell\t%d\t%d\t%s\t%s\t%s\t\t0\t0\t0\t0\t0\tauto' % (r, c, kind, esc(value), esc(cell.number_format)))


if __name__ == '__main__':
    path = sys.argv[1]
    spec = sys.argv[2] if len(sys.argv) > 2 else ''
    (dump_xlsx if path.endswith('.xlsx') else dump_xls)(path, spec)
