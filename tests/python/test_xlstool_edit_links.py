"""`xlstool edit` with defined names, hyperlinks, comments and auto-filters:
each case applies its ops to a new workbook or to a workbook of another
program, and three independent readers (python3-xlrd, the npm `xlsx`
package, LibreOffice headless through a conversion to xlsx) read input and
output into one summary each: the defined names with the block each stands
for, the auto-filter of each sheet, the hyperlinks and the comments. The
case's additions turn the input's summary into the output's, so what was
there before must survive unchanged."""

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

FILTER = "_FilterDatabase"


def block(text):
    """'$B$1:$B$3' or 'B1' -> 'B1:B3' / 'B1:B1'; None for anything else."""
    text = text.replace("$", "")
    if re.fullmatch(r"[A-Z]{1,3}[0-9]+", text):
        return f"{text}:{text}"
    return text if re.fullmatch(r"[A-Z]{1,3}[0-9]+:[A-Z]{1,3}[0-9]+", text) else None


def sheet_ref(text, sheet_names):
    """"'My sheet'!$A$1:$B$2" -> (sheet index, 'A1:B2'); None for other formulas."""
    match = re.fullmatch(r"(?:'((?:[^']|'')+)'|([^!']+))!(\S+)", text.strip())
    if not match:
        return None
    name = (match.group(1) or "").replace("''", "'") or match.group(2)
    area = block(match.group(3).replace(".", ""))
    if name not in sheet_names or area is None:
        return None
    return [name, area]


# Sheets are known by name: one reader leaves chart sheets out of its list.
def empty_summary(sheet_names):
    return {"names": {}, "filters": {}, "links": {n: {} for n in sheet_names},
            "comments": {n: {} for n in sheet_names}}


def put_name(summary, name, scope, ref):
    """`scope`: the sheet name of a local name, None for a workbook-wide one."""
    name = name.removeprefix("_xlnm.")
    if name == FILTER:
        summary["filters"][scope] = ref[1] if ref else None
    else:
        summary["names"][f"{name}@{scope or ''}"] = ref


# Readers -----------------------------------------------------------------------

def xlrd_summary(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    names = book.sheet_names()
    summary = empty_summary(names)
    for name in book.name_obj_list:
        ref = None
        result = name.result
        if result is not None and result.kind == xlrd.oREF and len(result.value) == 1:
            r = result.value[0]
            if r.shtxlo + 1 == r.shtxhi and 0 <= r.shtxlo < len(names):
                ref = [names[r.shtxlo], f"{addr(r.rowxlo, r.colxlo)}:{addr(r.rowxhi - 1, r.colxhi - 1)}"]
        put_name(summary, name.name, names[name.scope] if 0 <= name.scope < len(names) else None, ref)
    for sheet in book.sheets():
        for link in sheet.hyperlink_list:
            target = link.url_or_path if link.type == "url" else (
                "#" + link.textmark if link.type == "workbook" else None)
            if target is not None:
                summary["links"][sheet.name][addr(link.frowx, link.fcolx)] = target
        for (row, col), note in sheet.cell_note_map.items():
            summary["comments"][sheet.name][addr(row, col)] = note.text
    return summary


SHEETJS_SCRIPT = r"""
const X = require('xlsx');
const out = {};
for (const path of process.argv.slice(1)) {
  const wb = X.readFile(path, {cellStyles: true});
  const sheets = wb.SheetNames.map((name) => {
    const ws = wb.Sheets[name];
    const links = {}, comments = {};
    for (const key of Object.keys(ws)) {
      if (key[0] === '!') continue;
      const cell = ws[key];
      if (cell.l && cell.l.Target) links[key] = cell.l.Target;
      if (cell.c && cell.c.length) comments[key] = cell.c.map((c) => c.t).join('');
    }
    return {links, comments, filter: ws['!autofilter'] ? ws['!autofilter'].ref : null};
  });
  const names = ((wb.Workbook || {}).Names || []).map((n) => ({name: n.Name, ref: n.Ref, sheet: n.Sheet}));
  out[path] = {names, sheets, sheetNames: wb.SheetNames};
}
process.stdout.write(JSON.stringify(out));
"""


def sheetjs_summaries(paths):
    result = subprocess.run(["node", "-e", SHEETJS_SCRIPT, *paths], capture_output=True, text=True, timeout=300,
                            env=dict(os.environ, NODE_PATH=NODE_PATH))
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    summaries = {}
    for path, raw in json.loads(result.stdout).items():
        names = raw["sheetNames"]
        summary = empty_summary(names)
        for name in raw["names"]:
            scope = names[name["sheet"]] if name.get("sheet") is not None else None
            put_name(summary, name["name"], scope, sheet_ref(name["ref"], names))
        for sheet_name, sheet in zip(names, raw["sheets"]):
            summary["links"][sheet_name] = sheet["links"]
            # This reader keeps the bytes of the font runs after a comment's text.
            summary["comments"][sheet_name] = {k: v.split("\u0000")[0] for k, v in sheet["comments"].items()}
            if sheet["filter"] and sheet_name in summary["filters"]:
                summary["filters"][sheet_name] = block(sheet["filter"])
        summaries[path] = summary
    return summaries


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"
R_ID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def rels_of(zf, part):
    folder, name = os.path.split(part)
    path = f"{folder}/_rels/{name}.rels"
    if path not in zf.namelist():
        return {}
    root = ET.fromstring(zf.read(path))
    return {r.get("Id"): (r.get("Type").rsplit("/", 1)[-1], r.get("Target"), r.get("TargetMode"))
            for r in root.iter(REL + "Relationship")}


def xlsx_summary(path):
    with zipfile.ZipFile(path) as zf:
        book = ET.fromstring(zf.read("xl/workbook.xml"))
        book_rels = rels_of(zf, "xl/workbook.xml")
        sheets = book.findall("m:sheets/m:sheet", NS)
        names = [s.get("name") for s in sheets]
        summary = empty_summary(names)
        for defined in book.findall("m:definedNames/m:definedName", NS):
            scope = names[int(defined.get("localSheetId"))] if defined.get("localSheetId") is not None else None
            put_name(summary, defined.get("name"), scope, sheet_ref(defined.text or "", names))
        for sheet_name, s in zip(names, sheets):
            part = "xl/" + book_rels[s.get(R_ID)][1].lstrip("/").removeprefix("xl/")
            root = ET.fromstring(zf.read(part))
            rels = rels_of(zf, part)
            auto = root.find("m:autoFilter", NS)
            if auto is not None and sheet_name in summary["filters"]:
                summary["filters"][sheet_name] = block(auto.get("ref"))
            for link in root.findall("m:hyperlinks/m:hyperlink", NS):
                if link.get(R_ID):
                    kind, target, mode = rels[link.get(R_ID)]
                    if mode == "External" and re.match(r"[a-z]+:", target):
                        summary["links"][sheet_name][link.get("ref")] = target
                elif link.get("location"):
                    summary["links"][sheet_name][link.get("ref")] = "#" + link.get("location")
            for kind, target, _ in rels.values():
                if kind != "comments":
                    continue
                comments = ET.fromstring(zf.read(os.path.normpath(os.path.join(os.path.dirname(part), target))))
                for comment in comments.iter(f"{{{NS['m']}}}comment"):
                    text = "".join(t.text or "" for t in comment.iter(f"{{{NS['m']}}}t"))
                    summary["comments"][sheet_name][comment.get("ref")] = text
    return summary


# Additions: each turns the input's summary into the output's ------------------

def name(key, sheet, area):
    return lambda s: s["names"].__setitem__(f"{key}@", [sheet, area])


def link(sheet, cell, target):
    return lambda s: s["links"][sheet].__setitem__(cell, target)


def comment(sheet, cell, text):
    return lambda s: s["comments"][sheet].__setitem__(cell, text)


def autofilter(sheet, area):
    return lambda s: s["filters"].__setitem__(sheet, area)


CASES = [
    ("new_all", "new",
     ["name:Total=Sheet1!$B$1:$B$3", "sheet=2", "name:Here=C5", "comment:D4=on the second sheet",
      "sheet=1", "set:A1=site", "set:B2=place", "link:A1=https://example.org/a?b=1", "link:B2=#Sheet!C3", "comment:A1=Hello 批注",
      "comment:C7=second", "autofilter:A1:C10"],
     [name("Total", "Sheet1", "B1:B3"), name("Here", "Sheet", "C5:C5"), comment("Sheet", "D4", "on the second sheet"),
      link("Sheet1", "A1", "https://example.org/a?b=1"), link("Sheet1", "B2", "#Sheet!C3"),
      comment("Sheet1", "A1", "Hello 批注"), comment("Sheet1", "C7", "second"), autofilter("Sheet1", "A1:C10")]),
    ("lo_features", "lo_features.xls",
     ["name:Total='Types 类型'!$B$1:$B$3", "set:C1=web", "link:C1=https://example.org/", "comment:C1=added",
      "autofilter:A1:D20", "sheet=2", "comment:B2=on a sheet with an empty drawing"],
     [name("Total", "Types 类型", "B1:B3"), link("Types 类型", "C1", "https://example.org/"),
      comment("Types 类型", "C1", "added"), autofilter("Types 类型", "A1:D20"),
      comment("Text 文本", "B2", "on a sheet with an empty drawing")]),
    ("swe_charts", "swe_charts.xls",
     ["comment:A1=next to the charts", "set:A2=mail", "link:A2=mailto:someone@example.org", "sheet=4",
      "comment:B5=after"],
     [comment("Data", "A1", "next to the charts"), link("Data", "A2", "mailto:someone@example.org"),
      comment("After charts", "B5", "after")]),
    ("poi_features", "poi_features.xls",
     ["comment:C3=more", "set:D1=see", "link:D1=#Text!A1", "name:Extra=Text!$A$1:$C$2", "sheet=3", "autofilter:B2:C5"],
     [comment("Types 类型", "C3", "more"), link("Types 类型", "D1", "#Text!A1"), name("Extra", "Text", "A1:C2"),
      autofilter("Layout", "B2:C5")]),
]


# Under CI the corpus must be there: the checks then run and fail without it.
@unittest.skipUnless(XLSTOOL and (CORPUS and os.path.isdir(CORPUS) or os.environ.get("CI") == "true"),
                     "XLSTOOL or the corpus missing")
class EditLinksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="xlstool-edit-links-")
        cls.inputs, cls.outputs = {}, {}
        new = os.path.join(cls.dir, "in_new.xls")
        cls.run_tool("new", new, "--sheets", "2")
        for case, source, ops, _ in CASES:
            src = new if source == "new" else os.path.join(CORPUS, source)
            out = os.path.join(cls.dir, f"out_{case}.xls")
            cls.run_tool("edit", src, out, *ops)
            cls.inputs[case], cls.outputs[case] = src, out
        files = sorted(set(cls.inputs.values()) | set(cls.outputs.values()))
        cls.summaries = {"xlrd": {p: xlrd_summary(p) for p in files}}
        cls.summaries["sheetjs"] = sheetjs_summaries(files) if shutil.which("node") else None
        if shutil.which("soffice"):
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

    def test_cases(self):
        for case, _, ops, additions in CASES:
            for reader in ("xlrd", "sheetjs", "libreoffice"):
                summaries = self.summaries[reader]
                if summaries is None:
                    continue
                with self.subTest(case=case, reader=reader):
                    expected = copy.deepcopy(summaries[self.inputs[case]])
                    for addition in additions:
                        addition(expected)
                    self.assertEqual(summaries[self.outputs[case]], expected, f"ops {ops}")

    def test_refused_ops_leave_no_output(self):
        src = os.path.join(self.dir, "in_new.xls")
        for op, message in [("name:A1=Sheet1!$A$1", 'Invalid name: "A1"'),
                            ("name:Total=Nowhere!$A$1", "no sheet named 'Nowhere'"),
                            ("autofilter:C3:A1x", ""),
                            ("comment:A1=" + "x" * 32768, "The comment is too long")]:
            with self.subTest(op=op[:40]):
                out = os.path.join(self.dir, "refused.xls")
                result = subprocess.run([XLSTOOL, "edit", src, out, "name:Total=Sheet1!$A$1", op],
                                        capture_output=True, text=True, timeout=60)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
