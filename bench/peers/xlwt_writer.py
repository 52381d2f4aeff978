#!/usr/bin/python3
"""xlwt_writer.py IN.tsv OUT.xls: the TSV as one BIFF8 sheet written by xlwt.

Cells are typed as the other writers in this benchmark type them: integers
and decimals as numbers, YYYY-MM-DD as dates, the rest as text; the first
line is the title row.
"""
import datetime
import re
import sys

import xlwt

NUMBER = re.compile(r"^-?\d+(\.\d+)?$")
DATE = re.compile(r"^(\d{4})-(\d{2})-(\d{2})$")


def main(source, target):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    with open(source, encoding="utf-8") as tsv:
        for r, line in enumerate(tsv):
            for c, text in enumerate(line.rstrip("\n").split("\t")):
                if not text:
                    continue
                if r > 0 and NUMBER.match(text):
                    sheet.write(r, c, float(text))
                elif r > 0 and DATE.match(text):
                    y, m, d = map(int, DATE.match(text).groups())
                    sheet.write(r, c, datetime.date(y, m, d), date_style)
                else:
                    sheet.write(r, c, text)
    book.save(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
