"""`xlstool edit`: each case applies a list of ops to a new workbook or to a
workbook of another program. Three independent readers (python3-xlrd, the
npm `xlsx` package, LibreOffice headless through a conversion to xlsx) read
the input and the output into one summary each: sheet names, order and
visibility, cell values, merged ranges, column widths, custom row heights,
hidden rows and columns, frozen panes, the active tab and the 1904 option.
The case's expectation turns the input's summary into the output's, so
everything the ops should not touch is compared as well."""

import copy
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

import xlrd

from office_readers import addr, col_name, libreoffice_convert

XLSTOOL = os.environ.get("XLSTOOL", "")
CORPUS = os.environ.get("WR_CORPUS_DIR", "")
NODE_PATH = os.environ.get("NODE_PATH", "")


class Any:
    """Matches whatever the reader gives, also nothing (an entry the op may add or drop)."""

    def __repr__(self):
        return "ANY"


ANY = Any()


class Approx:
    """A number within a tolerance: a reader's own rounding of widths and heights."""

    def __init__(self, value, tolerance):
        self.value, self.tolerance = value, tolerance

    def __repr__(self):
        return f"~{self.value}"


# Summaries ---------------------------------------------------------------------

def empty_sheet(name, hidden=False):
    return {"name": name, "hidden": hidden, "cells": {}, "merges": [], "widths": {}, "heights": {},
            "hcols": [], "hrows": [], "frozen": None, "breaks": [], "zoom": 100, "grid": True}


def xlrd_summary(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets, active = [], None
    for index, sheet in enumerate(book.sheets()):
        s = empty_sheet(sheet.name, sheet.visibility != 0)
        for r in range(sheet.nrows):
            for c, cell in enumerate(sheet.row(r)):
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    value = bool(value)
                elif cell.ctype == xlrd.XL_CELL_ERROR:
                    value = "#ERR"
                s["cells"][addr(r, c)] = value
        s["merges"] = sorted(f"{addr(r1, c1)}:{addr(r2 - 1, c2 - 1)}" for r1, r2, c1, c2 in sheet.merged_cells)
        s["widths"] = {col_name(c): info.width / 256 for c, info in sheet.colinfo_map.items()}
        s["hcols"] = sorted(col_name(c) for c, info in sheet.colinfo_map.items() if info.hidden)
        s["heights"] = {str(r + 1): info.height / 20 for r, info in sheet.rowinfo_map.items() if info.height_mismatch}
        s["hrows"] = sorted(str(r + 1) for r, info in sheet.rowinfo_map.items() if info.hidden)
        if sheet.panes_are_frozen:
            s["frozen"] = [sheet.horz_split_pos, sheet.vert_split_pos]
        s["breaks"] = sorted(b[0] for b in sheet.horizontal_page_breaks)
        s["zoom"] = sheet.scl_mag_factor or 100
        s["grid"] = bool(sheet.show_grid_lines)
        if sheet.sheet_visible:
            active = index
        sheets.append(s)
    return {"sheets": sheets, "date1904": bool(book.datemode), "active": active}


SHEETJS_SCRIPT = r"""
const X = require('xlsx');
const out = {};
const letters = (c) => X.utils.encode_col(c);
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path, {cellStyles: true});
  const props = (wb.Workbook && wb.Workbook.Sheets) || [];
  const sheets = wb.SheetNames.map((name, i) => {
    const ws = wb.Sheets[name];
    const cells = {};
    for (const a of Object.keys(ws)) {
      if (a[0] === '!') continue;
      const c = ws[a];
      if (c.t === 'z' || c.v === undefined) continue;
      let v = c.v;
      if (c.t === 'e') v = '#ERR';
      else if (typeof v === 'number' && !isFinite(v)) v = String(v);
      cells[a] = v;
    }
    const widths = {}, heights = {}, hcols = [], hrows = [];
    (ws['!cols'] || []).forEach((c, i) => {
      if (!c) return;
      if (c.width !== undefined) widths[letters(i)] = c.width;
      if (c.hidden) hcols.push(letters(i));
    });
    (ws['!rows'] || []).forEach((r, i) => {
      if (!r) return;
      if (r.hpt !== undefined) heights[String(i + 1)] = r.hpt;
      if (r.hidden) hrows.push(String(i + 1));
    });
    return {name, hidden: !!(props[i] && props[i].Hidden), cells,
            merges: (ws['!merges'] || []).map((m) => X.utils.encode_range(m)).sort(),
            widths, heights, hcols: hcols.sort(), hrows: hrows.sort(), frozen: null,
            breaks: null, zoom: null, grid: null};
  });
  const date1904 = !!(wb.Workbook && wb.Workbook.WBProps && wb.Workbook.WBProps.date1904);
  out[path] = {sheets, date1904, active: null};
}
console.log(JSON.stringify(out));
"""


def sheetjs_summaries(paths):
    result = subprocess.run(["node", "-e", SHEETJS_SCRIPT, *paths], capture_output=True, text=True, timeout=300,
                            env=dict(os.environ, NODE_PATH=NODE_PATH))
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL_NS = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def truthy(value):
    return value in ("1", "true")


def split_addr(a):
    m = re.fullmatch(r"([A-Z]+)(\d+)", a)
    return m.group(1), m.group(2)


def xlsx_summary(path):
    """A LibreOffice conversion to xlsx, read with the standard library."""
    with zipfile.ZipFile(path) as z:
        workbook = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {rel.get("Id"): rel.get("Target") for rel in rels.iter(REL_NS + "Relationship")}
        strings = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
                strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
        pr = workbook.find("m:workbookPr", NS)
        view = workbook.find("m:bookViews/m:workbookView", NS)
        summary = {"sheets": [], "date1904": pr is not None and truthy(pr.get("date1904")),
                   "active": int(view.get("activeTab", "0")) if view is not None else 0}
        for entry in workbook.findall("m:sheets/m:sheet", NS):
            target = targets[entry.get("{%s}id" % NS["r"])]
            member = "xl/" + target if not target.startswith("/") else target[1:]
            s = empty_sheet(entry.get("name"), entry.get("state", "visible") != "visible")
            if not member.startswith("xl/worksheets/"):
                summary["sheets"].append(s)  # a chart sheet: name and visibility only
                continue
            root = ET.fromstring(z.read(member))
            for c in root.iter("{%s}c" % NS["m"]):
                kind, v = c.get("t", "n"), c.find("m:v", NS)
                if kind == "inlineStr":
                    value = "".join(t.text or "" for t in c.iter("{%s}t" % NS["m"]))
                elif v is None or v.text is None:
                    continue
                elif kind == "s":
                    value = strings[int(v.text)]
                elif kind == "str":
                    value = v.text
                elif kind == "b":
                    value = v.text == "1"
                elif kind == "e":
                    value = "#ERR"
                else:
                    value = float(v.text)
                s["cells"][c.get("r")] = value
            s["merges"] = sorted(m.get("ref") for m in root.iter("{%s}mergeCell" % NS["m"]))
            for col in root.iter("{%s}col" % NS["m"]):
                for i in range(int(col.get("min")) - 1, min(int(col.get("max")), 256)):
                    s["widths"][col_name(i)] = float(col.get("width", "0"))
                    if truthy(col.get("hidden")):
                        s["hcols"].append(col_name(i))
            for row in root.iter("{%s}row" % NS["m"]):
                if truthy(row.get("customHeight")):
                    s["heights"][row.get("r")] = float(row.get("ht"))
                if truthy(row.get("hidden")):
                    s["hrows"].append(row.get("r"))
            s["hcols"].sort()
            s["hrows"].sort()
            s["breaks"] = sorted(int(b.get("id")) for b in root.findall("m:rowBreaks/m:brk", NS))
            view = root.find("m:sheetViews/m:sheetView", NS)
            if view is not None:
                s["zoom"] = int(view.get("zoomScale", "100"))
                s["grid"] = view.get("showGridLines", "true") in ("1", "true")
            pane = root.find("m:sheetViews/m:sheetView/m:pane", NS)
            if pane is not None and pane.get("state") in ("frozen", "frozenSplit"):
                s["frozen"] = [int(float(pane.get("ySplit", "0"))), int(float(pane.get("xSplit", "0")))]
            summary["sheets"].append(s)
    return summary


# Expectations: each turns a summary of the input into that of the output -------

def sheet(number):
    return lambda m: m["sheets"][number - 1]


def set_cell(number, a, value):
    def apply(m, reader):
        m["sheets"][number - 1]["cells"][a] = value
    return apply


def recalculated(number, a, value):
    """A formula LibreOffice computes anew: what it reads there now."""
    def apply(m, reader):
        if reader == "libreoffice":
            m["sheets"][number - 1]["cells"][a] = value
    return apply


def merge(number, ref):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        s["merges"] = sorted(s["merges"] + [ref])
    return apply


def unmerge(number, ref):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        s["merges"] = [r for r in s["merges"] if r != ref]
    return apply


def width(number, col, chars):
    def apply(m, reader):
        m["sheets"][number - 1]["widths"][col] = Approx(chars, 0.5)
    return apply


def height(number, row, points):
    def apply(m, reader):
        m["sheets"][number - 1]["heights"][row] = Approx(points, 0.5)
    return apply


def hide_col(number, col):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        s["hcols"] = sorted(set(s["hcols"]) | {col})
        s["widths"][col] = ANY  # a hidden column reads with width 0 in some readers
    return apply


def hide_row(number, row):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        s["hrows"] = sorted(set(s["hrows"]) | {row})
        s["heights"][row] = ANY
    return apply


def freeze(number, rows, cols):
    def apply(m, reader):
        if reader != "sheetjs":  # SheetJS does not read panes from this format
            m["sheets"][number - 1]["frozen"] = [rows, cols]
    return apply


def insert_sheet(before, name=ANY):
    def apply(m, reader):
        new = empty_sheet(name)
        new["widths"] = ANY  # the template's own column settings
        new["heights"] = ANY
        new["zoom"] = ANY
        new["grid"] = ANY
        new["breaks"] = ANY
        m["sheets"].insert(before - 1, new)
        if m["active"] is not None and m["active"] >= before - 1:
            # The sheet the workbook opens on moves with the sheets after it in
            # xlrd's reading (the tab's selected flag); LibreOffice reads the
            # workbook's active tab number, which an insertion does not move.
            m["active"] = m["active"] + 1 if reader == "xlrd" else ANY
    return apply


def copy_sheet(source, before, name=ANY):
    def apply(m, reader):
        new = copy.deepcopy(m["sheets"][source - 1])
        new["name"] = name
        m["sheets"].insert(before - 1, new)
        if m["active"] is not None and m["active"] >= before - 1:
            # The sheet the workbook opens on moves with the sheets after it in
            # xlrd's reading (the tab's selected flag); LibreOffice reads the
            # workbook's active tab number, which an insertion does not move.
            m["active"] = m["active"] + 1 if reader == "xlrd" else ANY
    return apply


def delete_sheet(number):
    def apply(m, reader):
        del m["sheets"][number - 1]
        m["active"] = ANY  # moves to a visible neighbour; checked in its own case
    return apply


def page_break(number, row):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        if s["breaks"] is not None:
            s["breaks"] = sorted(set(s["breaks"]) | {row})
    return apply


def sheet_view(number, **values):
    def apply(m, reader):
        s = m["sheets"][number - 1]
        for key, value in values.items():
            if s[key] is not None:
                s[key] = value
    return apply


def rename(number, name):
    def apply(m, reader):
        m["sheets"][number - 1]["name"] = name
    return apply


def hide_sheet(number):
    def apply(m, reader):
        m["sheets"][number - 1]["hidden"] = True
    return apply


def select(number):
    def apply(m, reader):
        if m["active"] is not None:
            m["active"] = number - 1
    return apply


def option_1904(value):
    def apply(m, reader):
        m["date1904"] = value
    return apply


# Each case: name, source ("new" = `xlstool new --sheets 2`, else a corpus
# file whose sheets are all worksheets), ops, expectations in op order.
CASES = [
    ("new_values", "new", ["set:A1=hello", "value:B2=3.5", "sheet=2", "set:C3=other sheet", "value:A1=-7"],
     [set_cell(1, "A1", "hello"), set_cell(1, "B2", 3.5), set_cell(2, "C3", "other sheet"), set_cell(2, "A1", -7.0)]),
    ("new_layout", "new",
     ["merge:B2:C4", "width:B=20", "height:3=30", "hide-col:E", "hide-row:6", "freeze:B3"],
     [merge(1, "B2:C4"), width(1, "B", 20), height(1, "3", 30), hide_col(1, "E"), hide_row(1, "6"),
      freeze(1, 2, 1)]),
    ("new_sheets", "new",
     ["set:A1=first", "insert-sheet:2", "copy-sheet:1>4", "rename:Renamed", "sheet=2", "rename:Inserted",
      "hide-sheet", "select:3"],
     [set_cell(1, "A1", "first"), insert_sheet(2), copy_sheet(1, 4), rename(1, "Renamed"), rename(2, "Inserted"),
      hide_sheet(2), select(3)]),
    ("new_view_and_print", "new", ["page-break:10", "page-break:25", "zoom:150", "sheet=2", "gridlines:0"],
     [page_break(1, 10), page_break(1, 25), sheet_view(1, zoom=150), sheet_view(2, grid=False)]),
    ("poi_features_view", "poi_features.xls", ["sheet=2", "page-break:12", "zoom:75", "gridlines:0"],
     [page_break(2, 12), sheet_view(2, zoom=75, grid=False)]),
    ("new_merge_then_unmerge", "new", ["merge:A1:B2", "merge:D4:F4", "unmerge:A1:A1"],
     [merge(1, "A1:B2"), merge(1, "D4:F4"), unmerge(1, "A1:B2")]),
    ("new_delete_sheet", "new", ["sheet=2", "set:A1=second", "delete-sheet:1"],
     [set_cell(2, "A1", "second"), delete_sheet(1)]),
    ("new_1904", "new", ["value:A1=100", "option:1904=1"], [set_cell(1, "A1", 100.0), option_1904(True)]),
    ("lo_features_cells", "lo_features.xls",
     ["sheet=2", "set:A1=changed", "value:D20=42", "merge:F30:G31", "width:C=12.5", "height:25=40"],
     [set_cell(2, "A1", "changed"), set_cell(2, "D20", 42.0), merge(2, "F30:G31"), width(2, "C", 12.5),
      height(2, "25", 40)]),
    ("poi_features_layout", "poi_features.xls",
     ["sheet=3", "hide-col:H", "hide-row:30", "set:J40=new text", "select:2"],
     [hide_col(3, "H"), hide_row(3, "30"), set_cell(3, "J40", "new text"), select(2)]),
    ("xlwt_features_sheets", "xlwt_features.xls", ["copy-sheet:2>5", "sheet=5", "rename:Copy", "delete-sheet:4"],
     [copy_sheet(2, 5), rename(5, "Copy"), delete_sheet(4)]),
    # The copy's formulas read the second sheet; once the first sheet is gone
    # their references must follow it for LibreOffice to compute the same values.
    ("poi_features_delete_shifts", "poi_features.xls", ["select:2", "copy-sheet:1>6", "delete-sheet:1"],
     # SUM(MyNumbers): the name's range was on the deleted sheet.
     [select(2), copy_sheet(1, 6), delete_sheet(1), recalculated(5, "B55", "#ERR")]),
    ("swe_features_delete_shifts", "swe_features.xls", ["select:2", "copy-sheet:1>5", "delete-sheet:1"],
     [select(2), copy_sheet(1, 5), delete_sheet(1)]),
    ("gnm_features_merge_freeze", "gnm_features.xls", ["sheet=1", "merge:K50:L52", "freeze:C4"],
     [merge(1, "K50:L52"), freeze(1, 3, 2)]),
    # Its writer marks every tab selected, the hidden one too, which a save
    # refuses: selecting one sheet first makes it savable.
    ("sheetjs_features_insert", "sheetjs_features.xls", ["select:1", "insert-sheet:1", "sheet=1", "set:A1=front"],
     [select(1), insert_sheet(1), set_cell(1, "A1", "front")]),
]

# Ops every reader must see undone: the output's content is the input's.
ROUND_TRIPS = [
    ("roundtrip_new", "new", ["insert-sheet:2", "delete-sheet:2"]),
    # Inserted and deleted at the end: a sheet inserted before others does not
    # shift the workbook's references yet (the insertion's own fault).
    ("roundtrip_lo_features", "lo_features.xls", ["insert-sheet:5", "delete-sheet:5"]),
    ("roundtrip_xlwt_features", "xlwt_features.xls", ["insert-sheet:5", "sheet=5", "set:A1=gone", "delete-sheet:5"]),
    ("roundtrip_poi_copy", "poi_features.xls", ["copy-sheet:2>6", "delete-sheet:6"]),
]

BAD_OPS = [
    ["bogus:1"], ["set:A1"], ["set:ZZZ1=x"], ["value:A1=abc"], ["merge:A1"], ["width:B=-1"], ["height:0=10"],
    ["sheet=9"], ["delete-sheet:0"], ["copy-sheet:1"], ["hide-sheet:1"], ["option:1904=maybe"],
    ["option:nosuch=1"], ["freeze:A0"], ["set:A1=ok", "merge:A1:B2", "merge:B2:C3"],
]


def matches(expected, actual, where=""):
    """None when `actual` fits `expected`, else a text saying where it does not."""
    if isinstance(expected, Any):
        return None
    if isinstance(expected, Approx):
        ok = isinstance(actual, (int, float)) and abs(actual - expected.value) <= expected.tolerance
        return None if ok else f"{where}: {actual!r} is not {expected!r}"
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            return f"{where}: {actual!r} is not a mapping"
        for key in set(expected) | set(actual):
            if key not in expected:
                return f"{where}.{key}: unexpected {actual[key]!r}"
            if key not in actual:
                if isinstance(expected[key], Any):
                    continue
                return f"{where}.{key}: missing, expected {expected[key]!r}"
            problem = matches(expected[key], actual[key], f"{where}.{key}")
            if problem:
                return problem
        return None
    if isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            return f"{where}: {actual!r} is not {expected!r}"
        for i, (e, a) in enumerate(zip(expected, actual)):
            problem = matches(e, a, f"{where}[{i}]")
            if problem:
                return problem
        return None
    if isinstance(expected, float) and isinstance(actual, (int, float)):
        return None if expected == actual else f"{where}: {actual!r} != {expected!r}"
    return None if expected == actual else f"{where}: {actual!r} != {expected!r}"


# Under CI the corpus must be there: the checks then run and fail without it.
@unittest.skipUnless(XLSTOOL and (CORPUS and os.path.isdir(CORPUS) or os.environ.get("CI") == "true"),
                     "XLSTOOL or the corpus missing")
class EditVerbTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="xlstool-edit-")
        cls.inputs, cls.outputs = {}, {}
        new = os.path.join(cls.dir, "in_new.xls")
        cls.run_tool("new", new, "--sheets", "2")
        for name, source, ops, *_ in CASES + ROUND_TRIPS:
            if source == "new":
                src = new
            else:
                src = os.path.join(cls.dir, "in_" + source)
                if not os.path.exists(src):
                    shutil.copyfile(os.path.join(CORPUS, source), src)
            out = os.path.join(cls.dir, f"out_{name}.xls")
            cls.run_tool("edit", src, out, *ops)
            cls.inputs[name], cls.outputs[name] = src, out
        files = sorted(set(cls.inputs.values()) | set(cls.outputs.values()))
        cls.summaries = {"xlrd": {p: xlrd_summary(p) for p in files}}
        cls.summaries["sheetjs"] = sheetjs_summaries(files) if shutil.which("node") else None
        if shutil.which("soffice"):
            # One LibreOffice run for every file: it takes seconds to start.
            converted = libreoffice_convert(files, os.path.join(cls.dir, "lo"))
            cls.summaries["libreoffice"] = {p: xlsx_summary(x) for p, x in converted.items()}
        else:
            cls.summaries["libreoffice"] = None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @staticmethod
    def run_tool(*args):
        result = subprocess.run([XLSTOOL, *args], capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            raise AssertionError(f"xlstool {' '.join(args)}: {result.stderr}")

    def readers(self):
        for reader in ("xlrd", "sheetjs", "libreoffice"):
            if self.summaries[reader] is None:
                continue
            yield reader, self.summaries[reader]

    def test_cases(self):
        for name, _, ops, expectations in CASES:
            for reader, summaries in self.readers():
                with self.subTest(case=name, reader=reader):
                    expected = copy.deepcopy(summaries[self.inputs[name]])
                    for expectation in expectations:
                        expectation(expected, reader)
                    problem = matches(expected, summaries[self.outputs[name]])
                    self.assertIsNone(problem, f"ops {ops}")

    def test_round_trips_give_the_input(self):
        for name, _, ops in ROUND_TRIPS:
            for reader, summaries in self.readers():
                with self.subTest(case=name, reader=reader):
                    expected = copy.deepcopy(summaries[self.inputs[name]])
                    self.assertIsNone(matches(expected, summaries[self.outputs[name]]), f"ops {ops}")

    def test_deleting_the_active_sheet_selects_a_visible_one(self):
        out = os.path.join(self.dir, "deleted_active.xls")
        src = os.path.join(self.dir, "in_new.xls")
        # Three sheets, the third selected and the second hidden: deleting the
        # third leaves the first as the only visible place to open on.
        self.run_tool("edit", src, out, "insert-sheet:3", "sheet=2", "hide-sheet", "select:3", "delete-sheet:3")
        book = xlrd.open_workbook(out, formatting_info=True)
        self.assertEqual(book.nsheets, 2)
        self.assertEqual([s.sheet_visible for s in book.sheets()], [1, 0])
        self.assertEqual([s.sheet_selected for s in book.sheets()], [1, 0])

    def test_bad_ops_name_the_op_and_write_nothing(self):
        src = os.path.join(self.dir, "in_new.xls")
        for ops in BAD_OPS:
            with self.subTest(ops=ops):
                out = os.path.join(self.dir, "bad.xls")
                result = subprocess.run([XLSTOOL, "edit", src, out, *ops], capture_output=True, text=True,
                                        timeout=60)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"op '{ops[-1]}'", result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_existing_output_is_refused_and_kept(self):
        src = os.path.join(self.dir, "in_new.xls")
        out = os.path.join(self.dir, "taken.xls")
        with open(out, "wb") as f:
            f.write(b"keep me")
        result = subprocess.run([XLSTOOL, "edit", src, out, "set:A1=x"], capture_output=True, text=True, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"keep me")

    def test_damaged_input_gives_the_engine_error(self):
        with open(os.path.join(CORPUS, "lo_features.xls"), "rb") as f:
            data = f.read()
        damaged = {"truncated": data[:len(data) // 2], "header_only": data[:512],
                   "garbled": data[:4096] + bytes((b * 7 + 3) & 0xFF for b in data[4096:12288]) + data[12288:]}
        for kind, content in damaged.items():
            with self.subTest(kind=kind):
                src = os.path.join(self.dir, f"damaged_{kind}.xls")
                out = os.path.join(self.dir, f"damaged_{kind}_out.xls")
                with open(src, "wb") as f:
                    f.write(content)
                result = subprocess.run([XLSTOOL, "edit", src, out, "set:A1=x", "merge:B2:C3", "delete-sheet:2"],
                                        capture_output=True, text=True, timeout=60)
                # Refused with a message (no crash: a signal gives a negative code), or,
                # where the damage spared what is read, a file every reader opens.
                self.assertGreaterEqual(result.returncode, 0, result.stderr)
                if result.returncode != 0:
                    self.assertTrue(result.stderr.startswith("xlstool edit: "), result.stderr)
                    self.assertFalse(os.path.exists(out))
                else:
                    xlrd.open_workbook(out)


if __name__ == "__main__":
    unittest.main()
