// sheetjs_writer.cjs IN.tsv OUT.xls: the TSV as one BIFF8 sheet written by
// the npm `xlsx` package (bookType biff8), cells typed like the other writers
// in this benchmark.
const fs = require('fs');
const XLSX = require('xlsx');

const NUMBER = /^-?\d+(\.\d+)?$/;
const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

const [source, target] = process.argv.slice(2);
const lines = fs.readFileSync(source, 'utf8').split('\n');
if (lines[lines.length - 1] === '') lines.pop();
const rows = lines.map((line, r) =>
  line.split('\t').map((text) => {
    if (text === '') return null;
    if (r > 0 && NUMBER.test(text)) return Number(text);
    const date = r > 0 && DATE.exec(text);
    if (date) return new Date(Date.UTC(+date[1], +date[2] - 1, +date[3]));
    return text;
  }));
const sheet = XLSX.utils.aoa_to_sheet(rows, {cellDates: true, dateNF: 'yyyy-mm-dd', UTC: true});
const book = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(book, sheet, 'Sheet1');
XLSX.writeFile(book, target, {bookType: 'biff8'});
