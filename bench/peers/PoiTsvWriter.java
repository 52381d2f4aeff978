// PoiTsvWriter IN.tsv OUT.xls: the TSV as one BIFF8 sheet written by the
// HSSF writer, cells typed like the other writers in this benchmark.
import java.io.BufferedReader;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.time.LocalDate;
import java.time.ZoneId;
import java.util.Date;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;

public class PoiTsvWriter {
  private static final Pattern NUMBER = Pattern.compile("^-?\\d+(\\.\\d+)?$");
  private static final Pattern DATE = Pattern.compile("^(\\d{4})-(\\d{2})-(\\d{2})$");

  public static void main(String[] args) throws Exception {
    try (HSSFWorkbook book = new HSSFWorkbook();
         BufferedReader in = Files.newBufferedReader(Paths.get(args[0]), StandardCharsets.UTF_8)) {
      HSSFSheet sheet = book.createSheet("Sheet1");
      HSSFCellStyle dateStyle = book.createCellStyle();
      dateStyle.setDataFormat(book.createDataFormat().getFormat("yyyy-mm-dd"));
      String line;
      int r = 0;
      while ((line = in.readLine()) != null) {
        HSSFRow row = sheet.createRow(r);
        String[] fields = line.split("\t", -1);
        for (int c = 0; c < fields.length; ++c) {
          String text = fields[c];
          if (text.isEmpty()) continue;
          HSSFCell cell = row.createCell(c);
          Matcher date = DATE.matcher(text);
          if (r > 0 && NUMBER.matcher(text).matches()) {
            cell.setCellValue(Double.parseDouble(text));
          } else if (r > 0 && date.matches()) {
            LocalDate day = LocalDate.of(Integer.parseInt(date.group(1)), Integer.parseInt(date.group(2)),
                                         Integer.parseInt(date.group(3)));
            cell.setCellValue(Date.from(day.atStartOfDay(ZoneId.systemDefault()).toInstant()));
            cell.setCellStyle(dateStyle);
          } else {
            cell.setCellValue(text);
          }
        }
        ++r;
      }
      try (OutputStream out = new FileOutputStream(args[1])) {
        book.write(out);
      }
    }
  }
}
