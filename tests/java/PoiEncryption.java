// PoiEncryption write IN.xls OUT.xls PASSWORD: the workbook written again by
// the HSSF writer, encrypted (RC4 through CryptoAPI) with PASSWORD, or plain
// when PASSWORD is empty.
// PoiEncryption cells IN.xls PASSWORD: every cell of an encrypted workbook,
// one line each: sheet, row, column (0-based), then N:number, S:text,
// B:TRUE/FALSE or E:code; a formula cell gives its cached result.
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;

import org.apache.poi.hssf.record.crypto.Biff8EncryptionKey;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiEncryption {
  public static void main(String[] args) throws Exception {
    if (args[0].equals("write")) {
      HSSFWorkbook book;
      try (InputStream in = new FileInputStream(args[1])) {
        book = new HSSFWorkbook(in);
      }
      // An empty password writes the workbook unencrypted.
      Biff8EncryptionKey.setCurrentUserPassword(args[3].isEmpty() ? null : args[3]);
      try (OutputStream out = new FileOutputStream(args[2])) {
        book.write(out);
      }
      return;
    }
    Biff8EncryptionKey.setCurrentUserPassword(args[2]);
    try (InputStream in = new FileInputStream(args[1]); HSSFWorkbook book = new HSSFWorkbook(in)) {
      for (int s = 0; s < book.getNumberOfSheets(); ++s) {
        Sheet sheet = book.getSheetAt(s);
        for (Row row : sheet) {
          for (Cell cell : row) {
            CellType type = cell.getCellType();
            if (type == CellType.FORMULA) type = cell.getCachedFormulaResultType();
            String value;
            switch (type) {
              case NUMERIC: value = "N:" + cell.getNumericCellValue(); break;
              case STRING: value = "S:" + cell.getRichStringCellValue().getString(); break;
              case BOOLEAN: value = "B:" + (cell.getBooleanCellValue() ? "TRUE" : "FALSE"); break;
              case ERROR: value = "E:" + cell.getErrorCellValue(); break;
              default: continue;
            }
            System.out.println(s + "\t" + row.getRowNum() + "\t" + cell.getColumnIndex() + "\t"
                               + value.replace("\n", "\\n").replace("\t", "\\t"));
          }
        }
      }
    }
  }
}
