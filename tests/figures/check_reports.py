#!/usr/bin/python3
"""Every report under its final name in FOLDER whose name ends in SUFFIX is a whole
package carrying what the last step of writing it adds (the standard page footer and
print titles). Prints one line per incomplete file; exit status 1 when there is any.

Usage: check_reports.py FOLDER SUFFIX
"""
import os
import sys
import zipfile


def problem(path):
    try:
        with zipfile.ZipFile(path) as z:
            if z.testzip() is not None:
                return 'a damaged part'
            book = z.read('xl/workbook.xml').decode('utf-8')
            sheet = z.read('xl/worksheets/sheet1.xml').decode('utf-8')
    except Exception as e:  # noqa: BLE001 - any failure to read is the finding
        return 'unreadable (%s)' % e
    if '_xlnm.Print_Titles' not in book:
        return 'no print titles'
    if '<oddFooter>' not in sheet:
        return 'no page footer'
    return None


def main(folder, suffix):
    bad = 0
    for name in sorted(os.listdir(folder)):
        if name.startswith('.') or not name.endswith(suffix):
            continue
        why = problem(os.path.join(folder, name))
        if why:
            print('%s: %s' % (name, why))
            bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
