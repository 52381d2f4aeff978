/*
 * Names the 16-bit ids that open each record header, so that code can compare and switch on them
 * instead of using bare numbers. The values belong to the file format: changing one would misread
 * existing workbooks and write records under the wrong id. Since the constants are inline
 * constexpr, they can serve as case labels, as in ReadRecord, and many sources can include them
 * without duplicate definitions.
 */
#pragma once
// Ids of the BIFF8 records the engine knows by name. The record framing
// recognises followers (TABLE, ARRAY, STRING, HLINKTOOLTIP) by these ids, not
// by class, so it needs none of the cell or hyperlink classes.

#include <cstdint>

namespace xls::biff {

// The one record that may be followed by a TABLE or ARRAY, which ReadRecord then hands to its
// AttachFollower.
inline constexpr uint16_t kIdFormula = 0x0006;
// ReadRecordHeader also returns this id, with size 0, when the stream runs out, so a loop that
// stops here also ends on a stream without a final EOF record.
inline constexpr uint16_t kIdEof = 0x000A;
inline constexpr uint16_t kIdPrecision = 0x000E;
inline constexpr uint16_t kIdRefMode = 0x000F;
inline constexpr uint16_t kIdHeader = 0x0014;
inline constexpr uint16_t kIdFooter = 0x0015;
inline constexpr uint16_t kIdExternSheet = 0x0017;
inline constexpr uint16_t kIdName = 0x0018;
inline constexpr uint16_t kIdVerticalPageBreaks = 0x001A;
inline constexpr uint16_t kIdHorizontalPageBreaks = 0x001B;
inline constexpr uint16_t kIdNote = 0x001C;
inline constexpr uint16_t kId1904 = 0x0022;
inline constexpr uint16_t kIdExternName = 0x0023;
inline constexpr uint16_t kIdLeftMargin = 0x0026;
inline constexpr uint16_t kIdRightMargin = 0x0027;
inline constexpr uint16_t kIdTopMargin = 0x0028;
inline constexpr uint16_t kIdBottomMargin = 0x0029;
inline constexpr uint16_t kIdPrintGridLines = 0x002B;
inline constexpr uint16_t kIdFilePass = 0x002F;
inline constexpr uint16_t kIdFont = 0x0031;
// ReadRecord chains these to the record before them, so they do not come back as records of their
// own when they directly follow one.
inline constexpr uint16_t kIdContinue = 0x003C;
inline constexpr uint16_t kIdWindow1 = 0x003D;
inline constexpr uint16_t kIdPane = 0x0041;
inline constexpr uint16_t kIdPls = 0x004D;
inline constexpr uint16_t kIdDefColWidth = 0x0055;
inline constexpr uint16_t kIdXct = 0x0059;
inline constexpr uint16_t kIdCrn = 0x005A;
inline constexpr uint16_t kIdObj = 0x005D;
// The ascending order breaks here: 0x007F stands before 0x0060 and 0x007D. Check the whole list
// for a value before adding an id.
inline constexpr uint16_t kIdImData = 0x007F;
inline constexpr uint16_t kIdTemplate = 0x0060;
inline constexpr uint16_t kIdColInfo = 0x007D;
inline constexpr uint16_t kIdGuts = 0x0080;
inline constexpr uint16_t kIdWsBool = 0x0081;
inline constexpr uint16_t kIdHCenter = 0x0083;
inline constexpr uint16_t kIdVCenter = 0x0084;
inline constexpr uint16_t kIdBoundSheet = 0x0085;
inline constexpr uint16_t kIdPalette = 0x0092;
inline constexpr uint16_t kIdStandardWidth = 0x0099;
inline constexpr uint16_t kIdFilterMode = 0x009B;
inline constexpr uint16_t kIdAutoFilterInfo = 0x009D;
inline constexpr uint16_t kIdAutoFilter = 0x009E;
inline constexpr uint16_t kIdScl = 0x00A0;
inline constexpr uint16_t kIdSetup = 0x00A1;
inline constexpr uint16_t kIdMulRk = 0x00BD;
inline constexpr uint16_t kIdMulBlank = 0x00BE;
inline constexpr uint16_t kIdObProj = 0x00D3;
inline constexpr uint16_t kIdRString = 0x00D6;
inline constexpr uint16_t kIdDbCell = 0x00D7;
inline constexpr uint16_t kIdBookBool = 0x00DA;
inline constexpr uint16_t kIdXf = 0x00E0;
inline constexpr uint16_t kIdMergeCells = 0x00E5;
inline constexpr uint16_t kIdMsoDrawingGroup = 0x00EB;
inline constexpr uint16_t kIdMsoDrawing = 0x00EC;
inline constexpr uint16_t kIdMsoDrawingSelection = 0x00ED;
inline constexpr uint16_t kIdSst = 0x00FC;
inline constexpr uint16_t kIdLabelSst = 0x00FD;
inline constexpr uint16_t kIdExtSst = 0x00FF;
inline constexpr uint16_t kIdTabId = 0x013D;
inline constexpr uint16_t kIdSupBook = 0x01AE;
inline constexpr uint16_t kIdCondFmt = 0x01B0;
inline constexpr uint16_t kIdCf = 0x01B1;
inline constexpr uint16_t kIdDVal = 0x01B2;
inline constexpr uint16_t kIdTxo = 0x01B6;
inline constexpr uint16_t kIdHLink = 0x01B8;
inline constexpr uint16_t kIdCodeName = 0x01BA;
inline constexpr uint16_t kIdRecalcId = 0x01C1;
inline constexpr uint16_t kIdDimensions = 0x0200;
inline constexpr uint16_t kIdBlank = 0x0201;
inline constexpr uint16_t kIdNumber = 0x0203;
inline constexpr uint16_t kIdLabel = 0x0204;
inline constexpr uint16_t kIdBoolErr = 0x0205;
// Accepted only straight after FORMULA, SHRFMLA, ARRAY or TABLE. It is not attached to them: the
// next ReadRecord call returns it as a separate record.
inline constexpr uint16_t kIdString = 0x0207;
inline constexpr uint16_t kIdRow = 0x0208;
inline constexpr uint16_t kIdIndex = 0x020B;
inline constexpr uint16_t kIdArray = 0x0221;
// A different value from kIdExternName, so a test for one does not match the other.
inline constexpr uint16_t kIdExternName2 = 0x0223;
inline constexpr uint16_t kIdDefaultRowHeight = 0x0225;
inline constexpr uint16_t kIdTable = 0x0236;
inline constexpr uint16_t kIdWindow2 = 0x023E;
inline constexpr uint16_t kIdRk = 0x027E;
inline constexpr uint16_t kIdStyle = 0x0293;
inline constexpr uint16_t kIdFormat = 0x041E;
inline constexpr uint16_t kIdShrFmla = 0x04BC;
// Accepted only after an HLINK and its CONTINUE records; the HLINK then takes ownership of it.
inline constexpr uint16_t kIdHLinkTooltip = 0x0800;
// Stored low byte first like the other ids, so the stream holds the bytes 09 08.
inline constexpr uint16_t kIdBof = 0x0809;
inline constexpr uint16_t kIdBookExt = 0x0863;
inline constexpr uint16_t kIdChartBegin = 0x1033;
inline constexpr uint16_t kIdChartEnd = 0x1034;
inline constexpr uint16_t kIdChartAi = 0x1051;
inline constexpr uint16_t kIdFbi = 0x1060;

}  // namespace xls::biff
