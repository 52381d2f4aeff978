"""What the reader checks share: cell addresses, the cells of a sheet as xlrd
reads them, a run of the npm `xlsx` package over several workbooks, and one
LibreOffice run that converts many workbooks at once."""

import json
import os
import shutil
import subprocess
import tempfile

import xlrd


def col_name(col):
    """0-based column number -> letters."""
    name = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        name = chr(65 + rest) + name
    return name


def addr(row, col):
    """0-based row and column -> "B3"."""
    return f"{col_name(col)}{row + 1}"


def xlrd_sheet_cells(sheet, blanks=False):
    """(row, col, cell) of every cell of an xlrd sheet that holds something,
    0-based; blank cells (a format, no value) too when `blanks`."""
    skipped = (xlrd.XL_CELL_EMPTY,) if blanks else (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            if cell.ctype not in skipped:
                yield r, c, cell


def sheetjs_run(script, *paths):
    """Runs the Node.js `script` (which reads its workbooks with the npm
    `xlsx` package) over `paths`; returns the JSON it prints."""
    result = subprocess.run(["node", "-e", script, *paths], capture_output=True, text=True, timeout=300,
                            env=dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "")))
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return json.loads(result.stdout)


def libreoffice_convert(paths, outdir):
    """Converts every workbook of `paths` to xlsx in one LibreOffice run (it
    takes seconds to start), with a private profile; returns path -> xlsx."""
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        result = subprocess.run(
            [shutil.which("soffice"), "--headless", f"-env:UserInstallation=file://{profile}",
             "--infilter=MS Excel 97", "--convert-to", "xlsx", "--outdir", outdir, *paths],
            capture_output=True, text=True, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout + result.stderr)
    return {p: os.path.join(outdir, os.path.splitext(os.path.basename(p))[0] + ".xlsx") for p in paths}


def run_xlstool(*args):
    """Runs the tool named by $XLSTOOL; returns the finished process."""
    return subprocess.run([os.environ.get("XLSTOOL", ""), *args], capture_output=True, text=True, timeout=120)


def formula_texts(path):
    """{(sheet, row, col): formula text} from `xlstool cells` (1-based)."""
    result = run_xlstool("cells", path)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    texts = {}
    for line in result.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) > 7 and fields[7].startswith("="):
            texts[(int(fields[0]), int(fields[1]), int(fields[2]))] = fields[7]
    return texts
