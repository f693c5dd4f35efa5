/*
 * Compares the columns the program's statements name with those the tables of an opened store
 * have. The expected names stand in one constant list, which ReadColumns hands out and
 * MissingColumns walks table by table, cutting each text at its blanks. Each name is looked up in
 * SQLite's schema, and a row number name found there is checked again against the table's declared
 * columns. The result is a list of texts for the caller; the store itself is not changed.
 */
#include "resdb/read_columns.h"

#include <sqlite3.h>

#include "platform/text.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
namespace {
// Exactly one blank may stand between two names, also where a text runs over two literals: without
// the blank before the closing quote, PLANOPTION and MDEVICEOPTION would join into one name that
// no table has, and a doubled blank would yield an empty name.
constexpr TABLE_COLUMNS kReadColumns[] = {
    {"ZEMB_CLIENT",
     "OID NAME PASSWORD PRIORITY ALLOWREPEAT PERMISSIONS EXTRA GROUPID WALLOPTION SIGNALOPTION MODEOPTION PLANOPTION "
     "MDEVICEOPTION"},
    {"ZEMB_GROUP", "OID NAME LEAF GROUPID"},
    {"ZEMB_MDEVICE", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_MATRIX", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_PREVIEW", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_NDECOLLATOR", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_DVS", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_DISTRIBUTOR", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"ZEMB_SCHEME", "OID NAME MANUAL REPEAT WEEK SCHEDULE WALL_ID GROUPID"},
    {"ZEMB_SIGNALPOOL", "OID NAME MILLISECONDS GROUPID"},
    {"XML_UI", "TYPE MODEL XML"},
    {"MATRIX_SCRIPT", "MODEL SCRIPT"},
    {"CUSTOM_PIXELDATA", "OID DATA"},
    {"SIGNAL_PARAM_FILE", "SIGNAL_ID PARAM_FILE"},
    {"OUTCHANNELPORT", "OID CHANNEL OUTPUT AVAILABLEINPUT CHANNEL_TYPE"},
    {"VWALL_BHPROC_INFO", "OID PROC_ID BEGIN_X BEGIN_Y END_X END_Y"},
    {"VWALL_UNIT_INFO", "OID CUBE_ID X Y"},
    {"VWALL_SIGBORADS", "WALL_ID PROC_ID IP SLOT CHANNEL X Y BORAD_TYPE"},
    {"SIGNALCIRCLELIST", "OID SIGNAL_ID"},
    {"BHPROCESSOR_SIGBORADS", "OID IP SLOT CHANNEL X Y BORAD_TYPE"},
    {"NDECOLLATOR_WINDOW", "OID OUTPORT INPORT LEFT TOP WIDTH HEIGHT"},
    {"NDECOLLATOR", "OID ROW COLUMN OUTPORT"},
    {"SCHEME_EVENT", "OID TYPE MILLISECONDS RESOURCE_ID"},
    {"ZEMB_PROCESSOR", "OID NAME MODEL CTRLSTRING COMMVERSION ROW COLUMN WIDTH HEIGHT BEGIN_X BEGIN_Y END_X END_Y GROUPID"},
    {"ZEMB_THIRDRESOURCESERVER", "OID NAME MODEL EXTRA GROUPID"},
    {"CLIENT_OPERABLE_RES", "USERID RESOURCEID RESOURCETYPE"},
    {"CLIENT_OPERABLE_GROUP", "USERID GROUPID"},
    {"ZEMB_UNIT",
     "OID NAME MODEL CTRLSTRING ROW COLUMN WIDTH HEIGHT X Y EXTRA GROUPID ENGINEMODEL ENGINEMCUVER ENGINEFPGAVER "
     "ENGINEFLASHVER"},
    {"CLIENT_VWALL_RES", "USERID WALLID START_COLUMN START_ROW END_COLUMN END_ROW"},
    {"ZEMB_MODE_SUBWALL", "OID WALL_ID DESKTOP_MODE CLOSED_DESKTOP_MODE CLOSED_WND_TYPE CLEAR_AREA CUBE_DESKTOP_MODE"},
    {"PARAM_TABLE", "PARAM_FILE DEVICE_ID DEVICE_TYPE CHANNEL SIGNAL_OUTPUT PARAM_XML MODEL"},
    {"ZEMB_VWALL", "OID NAME ROW COLUMN WIDTH HEIGHT GROUPID SYNC_X SYNC_Y WHOLEWIDTH WHOLEHEIGHT"},
    {"SCENE_WINDOW",
     "OID PARAM_FILE GROUP_ID WINDOW_TYPE LEFT TOP WIDTH HEIGHT DESKTOP_TYPE Z_ORDER LOOP CUBE SPATH_ROAD WALL_ID"},
    {"ZEMB_LABEL_BOX", "OID NAME MODEL CTRLSTRING EXTRA GROUPID"},
    {"MDEVICE_POSITION", "OID DEV_ID BEGIN_X BEGIN_Y END_X END_Y"},
    {"ZEMB_MDEVICE_LAYOUT", "OID NAME ROW COLUMN GROUPID"},
    {"ZEMB_SIGNAL", "OID NAME OUTPUT MODEL EXTRA GROUPID ATTACHAUDIO SOUNDCHANNELS"},
    {"ZEMB_SCENE",
     "OID NAME WALL_ID DESKTOP_MODE CLOSED_DESKTOP_MODE CLOSED_WND_TYPE CLEAR_AREA CUBE_DESKTOP_MODE EXTRA GROUPID "
     "MDEVICE_VIDEO_CLOSE MDEVICE_AUDIO_CLOSE"},
    {"INCHANNELPORT", "OID CHANNEL HEADWATER_OID HEADWATER_TYPE HEADWATER_CHANNEL OUTPUT DESC OUTPUTCOUNT"},
};

// The names SQLite gives the row number of a table that declares no column of that name.
bool IsRowNumberName(std::string_view column) {
  // Of the names listed above only OID matches; the other two are here so that a column added
  // under such a name gets the stricter check too.
  return platform::EqualsNoCase(column, "OID") || platform::EqualsNoCase(column, "ROWID") ||
         platform::EqualsNoCase(column, "_ROWID_");
}
}  // namespace

std::span<const TABLE_COLUMNS> ReadColumns() { return kReadColumns; }

std::vector<std::string> MissingColumns(CppSQLite3DB& db) {
  // Looked up in the schema SQLite holds in memory, one name at a time, and no row is read, so that the
  // check costs the start next to nothing.
  const auto has = [&](std::string_view table, const char* column) {
    // A null column asks only whether the table exists. "main" keeps a temporary or attached table
    // of the same name from answering. The view is copied into a string because SQLite needs a
    // terminating zero.
    return sqlite3_table_column_metadata(db.Handle(), "main", std::string(table).c_str(), column, nullptr, nullptr,
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // SQLite answers a name of the row number (OID, ROWID, _ROWID_) with the row number when the table
  // declares no such column: only the table's declared columns tell whether it has one. A table whose
  // columns cannot be listed is not said to lack it.
  const auto declares = [&](std::string_view table, const std::string& column) {
    try {
      auto stmt = db.CompileStatement("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE;");
      stmt.Bind(1, table);
      stmt.Bind(2, column);
      return !stmt.ExecQuery().Eof();
    } catch (const CppSQLite3Exception&) {
      // Counts the column as declared, so a failed query adds no entry to the result.
      return true;
    }
  };
  std::vector<std::string> missing;
  // Without an open connection the answer is an empty list, the same as for a store that lacks
  // nothing.
  if (!db.Handle()) return missing;
  for (const TABLE_COLUMNS& read : kReadColumns) {
    // Skips an absent table before its columns are tried; otherwise each of them would be
    // reported.
    if (!has(read.table, nullptr)) continue;
    // For "OID DATA" the first pass finds the blank at 3, takes "OID" and leaves "DATA"; the
    // second finds no blank, takes "DATA" whole and leaves nothing, which ends the loop.
    for (std::string_view rest = read.columns; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      const std::string column(rest.substr(0, blank));
      // The statement behind declares runs only for a row number name that the first lookup has
      // accepted. An ordinary table without an OID column passes has but fails declares, so its
      // OID is reported.
      const bool present = has(read.table, column.c_str()) &&
                           (!IsRowNumberName(column) || declares(read.table, column));
      if (!present) missing.push_back(std::string(read.table) + "." + column);
      // The test for npos is needed: npos + 1 wraps to 0, so substr would return the same last
      // name and the loop would not end.
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  }
  return missing;
}
}  // namespace resdb
