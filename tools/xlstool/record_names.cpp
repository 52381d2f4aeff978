/*
 * Translates the numeric id of an .xls record into a readable name. The names sit in a constant
 * table ordered by id, and RecordName finds an entry by binary search. The order is therefore a
 * condition for correct answers, not a matter of style, and it is checked while compiling. There
 * is no changing state and no set-up call, so lookups can be made at any time and from several
 * threads at once.
 */
#include "tools/xlstool/record_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace xlstool {

namespace {

// Sorted by id.
constexpr std::pair<uint16_t, std::string_view> kNames[] = {
    {0x0006, "FORMULA"},        {0x000A, "EOF"},           {0x000C, "CALCCOUNT"},     {0x000D, "CALCMODE"},
    {0x000E, "PRECISION"},      {0x000F, "REFMODE"},       {0x0010, "DELTA"},         {0x0011, "ITERATION"},
    {0x0012, "PROTECT"},        {0x0013, "PASSWORD"},      {0x0014, "HEADER"},        {0x0015, "FOOTER"},
    {0x0017, "EXTERNSHEET"},    {0x0018, "NAME"},          {0x0019, "WINDOWPROTECT"}, {0x001A, "VERTICALPAGEBREAKS"},
    {0x001B, "HORIZONTALPAGEBREAKS"}, {0x001C, "NOTE"},    {0x001D, "SELECTION"},     {0x0022, "1904"},
    {0x0023, "EXTERNNAME"},     {0x0026, "LEFTMARGIN"},    {0x0027, "RIGHTMARGIN"},   {0x0028, "TOPMARGIN"},
    {0x0029, "BOTTOMMARGIN"},   {0x002A, "PRINTHEADERS"},  {0x002B, "PRINTGRIDLINES"}, {0x002F, "FILEPASS"},
    {0x0031, "FONT"},           {0x003C, "CONTINUE"},      {0x003D, "WINDOW1"},       {0x0040, "BACKUP"},
    {0x0041, "PANE"},           {0x0042, "CODEPAGE"},      {0x004D, "PLS"},           {0x0050, "DCON"},
    {0x0051, "DCONREF"},        {0x0052, "DCONNAME"},      {0x0055, "DEFCOLWIDTH"},   {0x0059, "XCT"},
    {0x005A, "CRN"},            {0x005B, "FILESHARING"},   {0x005C, "WRITEACCESS"},   {0x005D, "OBJ"},
    {0x005E, "UNCALCED"},       {0x005F, "SAVERECALC"},    {0x0060, "TEMPLATE"},      {0x0063, "OBJPROTECT"},
    {0x007D, "COLINFO"},        {0x007F, "IMDATA"},        {0x0080, "GUTS"},          {0x0081, "WSBOOL"},
    {0x0082, "GRIDSET"},        {0x0083, "HCENTER"},       {0x0084, "VCENTER"},       {0x0085, "BOUNDSHEET"},
    {0x0086, "WRITEPROT"},      {0x008C, "COUNTRY"},       {0x008D, "HIDEOBJ"},       {0x0090, "SORT"},
    {0x0092, "PALETTE"},        {0x0099, "STANDARDWIDTH"}, {0x009B, "FILTERMODE"},    {0x009C, "FNGROUPCOUNT"},
    {0x009D, "AUTOFILTERINFO"}, {0x009E, "AUTOFILTER"},    {0x00A0, "SCL"},           {0x00A1, "SETUP"},
    {0x00AE, "SCENMAN"},        {0x00AF, "SCENARIO"},      {0x00B0, "SXVIEW"},        {0x00BD, "MULRK"},
    {0x00BE, "MULBLANK"},       {0x00C1, "MMS"},           {0x00D3, "OBPROJ"},        {0x00D5, "SXIDSTM"},
    {0x00D6, "RSTRING"},        {0x00D7, "DBCELL"},        {0x00DA, "BOOKBOOL"},      {0x00DD, "SCENPROTECT"},
    {0x00E0, "XF"},             {0x00E1, "INTERFACEHDR"},  {0x00E2, "INTERFACEEND"},  {0x00E5, "MERGECELLS"},
    {0x00E9, "BITMAP"},         {0x00EB, "MSODRAWINGGROUP"}, {0x00EC, "MSODRAWING"},  {0x00ED, "MSODRAWINGSELECTION"},
    {0x00EF, "PHONETICINFO"},   {0x00FC, "SST"},           {0x00FD, "LABELSST"},      {0x00FF, "EXTSST"},
    {0x013D, "TABID"},          {0x015F, "LABELRANGES"},   {0x0160, "USESELFS"},      {0x0161, "DSF"},
    {0x01AE, "SUPBOOK"},        {0x01AF, "PROT4REV"},      {0x01B0, "CONDFMT"},       {0x01B1, "CF"},
    {0x01B2, "DVAL"},           {0x01B6, "TXO"},           {0x01B7, "REFRESHALL"},    {0x01B8, "HLINK"},
    {0x01BA, "CODENAME"},       {0x01BC, "PROT4REVPASS"},  {0x01BE, "DV"},            {0x01C0, "EXCEL9FILE"},
    {0x01C1, "RECALCID"},       {0x0200, "DIMENSIONS"},    {0x0201, "BLANK"},         {0x0203, "NUMBER"},
    {0x0204, "LABEL"},          {0x0205, "BOOLERR"},       {0x0207, "STRING"},        {0x0208, "ROW"},
    {0x020B, "INDEX"},          {0x0221, "ARRAY"},         {0x0225, "DEFAULTROWHEIGHT"}, {0x0236, "TABLE"},
    {0x023E, "WINDOW2"},        {0x027E, "RK"},            {0x0293, "STYLE"},         {0x041E, "FORMAT"},
    {0x04BC, "SHRFMLA"},        {0x0800, "HLINKTOOLTIP"},  {0x0809, "BOF"},           {0x0862, "SHEETEXT"},
    {0x0863, "BOOKEXT"},        {0x0867, "FEATHEADR"},     {0x0868, "FEAT"},          {0x087C, "XFCRC"},
    {0x087D, "XFEXT"},          {0x088B, "PLV"},           {0x088C, "COMPAT12"},      {0x088E, "TABLESTYLES"},
    {0x0892, "STYLEEXT"},       {0x0896, "THEME"},         {0x089A, "MTRSETTINGS"},   {0x089B, "COMPRESSPICTURES"},
    {0x08A3, "FORCEFULLCALCULATION"}, {0x1001, "UNITS"},   {0x1002, "CHART"},         {0x1003, "SERIES"},
    {0x1006, "DATAFORMAT"},     {0x1007, "LINEFORMAT"},    {0x1009, "MARKERFORMAT"},  {0x100A, "AREAFORMAT"},
    {0x100B, "PIEFORMAT"},      {0x100C, "ATTACHEDLABEL"}, {0x100D, "SERIESTEXT"},    {0x1014, "CHARTFORMAT"},
    {0x1015, "LEGEND"},         {0x1016, "SERIESLIST"},    {0x1017, "BAR"},           {0x1018, "LINE"},
    {0x1019, "PIE"},            {0x101A, "AREA"},          {0x101B, "SCATTER"},       {0x101C, "CHARTLINE"},
    {0x101D, "AXIS"},           {0x101E, "TICK"},          {0x101F, "VALUERANGE"},    {0x1020, "CATSERRANGE"},
    {0x1021, "AXISLINEFORMAT"}, {0x1022, "CHARTFORMATLINK"}, {0x1024, "DEFAULTTEXT"}, {0x1025, "TEXT"},
    {0x1026, "FONTX"},          {0x1027, "OBJECTLINK"},    {0x1032, "FRAME"},         {0x1033, "BEGIN"},
    {0x1034, "END"},            {0x1035, "PLOTAREA"},      {0x103A, "CHART3D"},       {0x103C, "PICF"},
    {0x103D, "DROPBAR"},        {0x103E, "RADAR"},         {0x103F, "SURFACE"},       {0x1040, "RADARAREA"},
    {0x1041, "AXISPARENT"},     {0x1043, "LEGENDXN"},      {0x1044, "SHTPROPS"},      {0x1045, "SERTOCRT"},
    {0x1046, "AXESUSED"},       {0x1048, "SBASEREF"},      {0x104A, "SERPARENT"},     {0x104B, "SERAUXTREND"},
    {0x104E, "IFMT"},           {0x104F, "POS"},           {0x1050, "ALRUNS"},        {0x1051, "AI"},
    {0x105B, "SERAUXERRBAR"},   {0x105D, "SERFMT"},        {0x1060, "FBI"},           {0x1061, "BOPPOP"},
    {0x1062, "AXCEXT"},         {0x1063, "DAT"},           {0x1064, "PLOTGROWTH"},    {0x1065, "SIINDEX"},
    {0x1066, "GELFRAME"},       {0x1067, "BOPPOPCUSTOM"},
};

}  // namespace

// An id without an entry gives an empty view and no error, so a caller that prints names has to
// test for that and choose its own text, such as the number. A view that is not empty points at a
// string literal in the table; it stays valid for the whole run and must not be freed.
std::string_view RecordName(uint16_t id) {
  // A new row in the wrong place stops the build here instead of making some ids impossible to
  // find at run time. The comparison looks at ids alone, so names may stand in any order. Two rows
  // with the same id would still pass this check, and the search would then return the first of
  // them, leaving the second without effect; keep each id to one row.
  static_assert(std::is_sorted(std::begin(kNames), std::end(kNames),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
  // Finds the first entry whose id is not less than the wanted one, which may be a match, the next
  // higher id or the end of the table. The lambda takes an entry and a plain id because the two
  // sides differ in type; it must order by id just as the check above does.
  const auto it = std::lower_bound(std::begin(kNames), std::end(kNames), id,
                                   [](const auto& entry, uint16_t value) { return entry.first < value; });
  // Tests for the end first, since dereferencing it would be undefined, and then for equality,
  // since the search also stops at a near miss. For 0x00FD it stops on that very entry and gives
  // "LABELSST". For 0x00FE it stops on 0x00FF, the ids differ, and the result is empty. For
  // 0xFFFF, above the last id 0x1067, it reaches the end and the result is empty as well.
  return it != std::end(kNames) && it->first == id ? it->second : std::string_view();
}

}  // namespace xlstool
