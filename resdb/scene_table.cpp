/*
 * Keeps a scene as one ZEMB_SCENE row plus child rows: SCENE_WINDOW for the windows,
 * ZEMB_MODE_SUBWALL for the further walls. Update and Insert write the scene row first and then,
 * in the same RunWrite, clear the child rows under its OID and insert the record's own. ReadRecord
 * takes the further walls first, because their entries own the lists into which the window rows
 * are then sorted by wall id. The tables are tied together by the scene's OID, and the selects,
 * readers and binders depend on matching column positions.
 */
#include "resdb/scene_table.h"

#include <set>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"
#include "resdb/text_forms.h"
#include "resdb/user_right_table.h"

namespace {
using resdb::DbResult;

// Expects OID, NAME, WALL_ID, DESKTOP_MODE and CLOSED_DESKTOP_MODE in columns 0 to 4. Both the
// brief select and SELECT * feed it, so ZEMB_SCENE must begin with these columns in the order
// BriefSelect names them.
void ReadBriefFields(const CppSQLite3Query& query, BASE_MODE_RESOURCE& scene) {
  scene.type = restype::kScene;
  CLORQResourceTable::ReadOidAndName(query, scene);
  scene.wallid = query.GetStringField(2);
  scene.desktopmode = TextToBool(query.GetTextView(3));
  scene.closeDesktopType = query.GetIntField(4);
}

// Whether every window and further wall of the scene gets rows of its own, so that it reads back whole.
bool StoresApart(const MODE_RESOURCE& scene) {
  // The set starts with the scene's own wall and the empty id, so a further wall with either one
  // fails at its insert. With own wall A, the entries B, C pass, while B, B or a single A is
  // refused. Windows are not compared here; equal ones are left to the insert in
  // WriteSceneWindows.
  std::set<std::string> walls = {scene.wallid, ""};
  for (const auto& entry : scene.slavemode)
    if (!walls.insert(entry.wallid).second) return false;
  return true;
}

// The statement's one parameter must be the OID. The count of removed rows is ignored, since a
// scene may have no child rows.
void DeleteBySceneOid(CppSQLite3DB& db, const char* sql, const std::string& sceneOid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, sceneOid);
  stmt.ExecDML();
}

// Positions 1 to 10 are the columns Update sets and 11 is the OID. Insert names its columns in the
// same order and adds GROUPID as 12, so a new column means renumbering here and changing both
// statements.
void BindSceneColumns(CppSQLite3Statement& stmt, const MODE_RESOURCE& scene) {
  stmt.Bind(1, scene.name);
  stmt.Bind(2, scene.wallid);
  stmt.Bind(3, BoolToText(scene.desktopmode));
  stmt.Bind(4, scene.closeDesktopType);
  stmt.Bind(5, resdb::WindowTypesToText(scene.closedwndtype));
  stmt.Bind(6, resdb::RectsToText(scene.cleararea));
  stmt.Bind(7, resdb::CubeDesktopToText(scene.CubeDesktop));
  stmt.Bind(8, resdb::NestedMapToText(scene.extra));
  stmt.Bind(9, resdb::UIntsToText(scene.ModeMDeviceVideoClose));
  stmt.Bind(10, resdb::UIntsToText(scene.ModeMDeviceAudioClose));
  stmt.Bind(11, scene.oid);
}
}  // namespace

CModeResourceTable::CModeResourceTable() : CLORQResourceTable(restype::kScene) {}

void CModeResourceTable::BriefSelect(std::string& out) const {
  out = "SELECT OID, NAME, WALL_ID, DESKTOP_MODE, CLOSED_DESKTOP_MODE FROM " + TableName();
}

// A brief record carries no windows or further walls, so no child table is read and the connection
// goes unused.
void CModeResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto scene = std::make_shared<BASE_MODE_RESOURCE>();
  ReadBriefFields(query, *scene);
  out = std::move(scene);
}

// The row comes from SELECT *, so the numbers below are positions in ZEMB_SCENE itself: a column
// inserted in the middle of that table would shift them.
void CModeResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  ReadBriefFields(query, *scene);
  WindowTargets targets;
  ReadSceneSubwalls(db, scene->slavemode, targets, scene->oid);
  // Assigned after the further walls are entered, so the scene's own list wins over an entry with
  // the same id. With own wall A and a further wall B, targets maps A and the empty id to
  // scene->window, and B to that entry's list.
  targets[scene->wallid] = &scene->window;
  targets[""] = &scene->window;
  ReadSceneWindows(db, scene->wallid, targets, scene->oid);
  resdb::TextToWindowTypes(query.GetTextView(5), scene->closedwndtype);
  resdb::TextToRects(query.GetTextView(6), scene->cleararea);
  resdb::CubeDesktopFromText(query.GetTextView(7), scene->CubeDesktop);
  resdb::NestedMapFromText(query.GetTextView(8), scene->extra);
  resdb::TextToUInts(query.GetTextView(10), scene->ModeMDeviceVideoClose);
  resdb::TextToUInts(query.GetTextView(11), scene->ModeMDeviceAudioClose);
  out = std::move(scene);
}

// Leaves in targets pointers into the elements of slaveMode, so the caller must not grow or
// reorder that vector until the windows have been read.
void CModeResourceTable::ReadSceneSubwalls(CppSQLite3DB& db, std::vector<MODE_SUBWALL_ITEM>& slaveMode,
                                           WindowTargets& targets, const std::string& sceneOid) {
  auto stmt = db.CompileStatement(
      "SELECT WALL_ID, CLOSED_WND_TYPE, CLEAR_AREA, CUBE_DESKTOP_MODE FROM ZEMB_MODE_SUBWALL WHERE OID = ? "
      "ORDER BY rowid;");
  stmt.Bind(1, sceneOid);
  // Entries are completed first and entered as targets afterwards: the list may still grow meanwhile.
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    // Without a wall id there is no key under which windows could be filed.
    if (q.FieldIsNull(0)) continue;
    MODE_SUBWALL_ITEM entry;
    entry.wallid = q.GetStringField(0);
    resdb::TextToWindowTypes(q.GetTextView(1), entry.closedwndtype);
    resdb::TextToRects(q.GetTextView(2), entry.cleararea);
    resdb::CubeDesktopFromText(q.GetTextView(3), entry.CubeDesktop);
    slaveMode.push_back(std::move(entry));
  }
  // emplace keeps the pointer already there, so if two rows name the same wall, the first entry
  // gets the windows and the later one stays empty.
  for (auto& entry : slaveMode) targets.emplace(entry.wallid, &entry.window);
}

void CModeResourceTable::ReadSceneWindows(CppSQLite3DB& db, const std::string& wallId, WindowTargets& targets,
                                          const std::string& sceneOid) {
  // Rowid order normally follows insertion, so windows come back in the order WriteSceneWindows
  // stored them.
  auto stmt = db.CompileStatement(
      "SELECT PARAM_FILE, GROUP_ID, WINDOW_TYPE, [LEFT], TOP, WIDTH, HEIGHT, DESKTOP_TYPE, Z_ORDER, LOOP, CUBE, "
      "SPATH_ROAD, WALL_ID FROM SCENE_WINDOW WHERE OID = ? ORDER BY rowid;");
  stmt.Bind(1, sceneOid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    // A row with NULL in SPATH_ROAD is left out of the scene altogether.
    if (q.FieldIsNull(11)) continue;
    // NULL in WALL_ID stands for the wall passed as wallId. A window whose wall has no target is
    // skipped; its row stays in the table until the scene's child rows are next cleared.
    const std::string key = q.FieldIsNull(12) ? wallId : q.GetStringField(12);
    auto target = targets.find(key);
    if (target == targets.end()) continue;
    MODE_WINDOW window;
    window.paramfile = q.GetStringField(0);
    window.groupid = q.GetStringField(1);
    window.type = WindowTypeFromText(q.GetTextView(2));
    window.wndrect = {q.GetIntField(3), q.GetIntField(4), q.GetIntField(5), q.GetIntField(6)};
    window.WallDesktopmode = q.GetIntField(7);
    window.zorder = q.GetIntField(8);
    window.loop = q.GetIntField(9);
    window.cube = q.GetIntField(10);
    resdb::SpathRoadsFromText(q.GetTextView(11), window.spathroad);
    target->second->push_back(std::move(window));
  }
}

// Opens no savepoint itself, so it belongs inside a write that also covers the scene row.
void CModeResourceTable::DeleteSceneChildren(CppSQLite3DB& db, const std::string& sceneOid) {
  DeleteBySceneOid(db, "DELETE FROM SCENE_WINDOW WHERE OID = ?;", sceneOid);
  DeleteBySceneOid(db, "DELETE FROM ZEMB_MODE_SUBWALL WHERE OID = ?;", sceneOid);
}

void CModeResourceTable::WriteSceneWindows(CppSQLite3DB& db, const std::string& sceneOid, const std::string& wallId,
                                           const std::vector<MODE_WINDOW>& windows) {
  // OR ABORT: a second window with the same key must fail the write, not replace the first.
  auto stmt = db.CompileStatement(
      "INSERT OR ABORT INTO SCENE_WINDOW (OID, PARAM_FILE, GROUP_ID, WINDOW_TYPE, [LEFT], TOP, WIDTH, HEIGHT, "
      "DESKTOP_TYPE, Z_ORDER, LOOP, CUBE, SPATH_ROAD, WALL_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  // One compiled statement serves the whole list. All 14 parameters are bound again on each pass,
  // so no value carries over from the window before.
  for (const auto& window : windows) {
    stmt.Bind(1, sceneOid);
    stmt.Bind(2, window.paramfile);
    stmt.Bind(3, window.groupid);
    stmt.Bind(4, WindowTypeToText(window.type));
    stmt.Bind(5, window.wndrect.left);
    stmt.Bind(6, window.wndrect.top);
    stmt.Bind(7, window.wndrect.width);
    stmt.Bind(8, window.wndrect.height);
    stmt.Bind(9, window.WallDesktopmode);
    stmt.Bind(10, window.zorder);
    stmt.Bind(11, window.loop);
    stmt.Bind(12, window.cube);
    stmt.Bind(13, resdb::SpathRoadsToText(window.spathroad));
    stmt.Bind(14, wallId);
    stmt.ExecDML();
  }
}

void CModeResourceTable::WriteSceneSubwalls(CppSQLite3DB& db, const std::string& sceneOid,
                                            const std::vector<MODE_SUBWALL_ITEM>& slaveMode) {
  auto stmt = db.CompileStatement(
      "INSERT INTO ZEMB_MODE_SUBWALL (OID, WALL_ID, CLOSED_WND_TYPE, CLEAR_AREA, CUBE_DESKTOP_MODE) "
      "VALUES (?, ?, ?, ?, ?);");
  // Each entry yields one subwall row and then its windows under its own wall id: two entries with
  // three windows and none give two subwall rows and three window rows.
  for (const auto& entry : slaveMode) {
    stmt.Bind(1, sceneOid);
    stmt.Bind(2, entry.wallid);
    stmt.Bind(3, resdb::WindowTypesToText(entry.closedwndtype));
    stmt.Bind(4, resdb::RectsToText(entry.cleararea));
    stmt.Bind(5, resdb::CubeDesktopToText(entry.CubeDesktop));
    stmt.ExecDML();
    WriteSceneWindows(db, sceneOid, entry.wallid, entry.window);
  }
}

RESULT_PAIR CModeResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto scene = RecordCast<MODE_RESOURCE>(record);
  if (!scene) return DbResult(resdb::kNotFound);
  if (!StoresApart(*scene)) return DbResult(resdb::kFailed);
  // Looked up before the write, so groupOut is filled even when the update then fails.
  GetGroupId(db, scene->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "UPDATE ZEMB_SCENE SET NAME = ?, WALL_ID = ?, DESKTOP_MODE = ?, CLOSED_DESKTOP_MODE = ?, CLOSED_WND_TYPE = ?, "
        "CLEAR_AREA = ?, CUBE_DESKTOP_MODE = ?, EXTRA = ?, MDEVICE_VIDEO_CLOSE = ?, MDEVICE_AUDIO_CLOSE = ? "
        "WHERE OID = ?;");
    BindSceneColumns(stmt, *scene);
    // SQLite also counts a matched row whose values stay the same, so zero means that no scene has
    // this OID, not that nothing changed.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows([&] {
      // The old rows go first; otherwise windows that did not change would collide with their own
      // stored copies.
      DeleteSceneChildren(db, scene->oid);
      WriteSceneWindows(db, scene->oid, scene->wallid, scene->window);
      WriteSceneSubwalls(db, scene->oid, scene->slavemode);
    });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CModeResourceTable::Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                                       const LORQ_RESOURCE_PTR& record) {
  auto scene = RecordCast<MODE_RESOURCE>(record);
  if (!scene) return DbResult(resdb::kNotFound);
  if (!StoresApart(*scene)) return DbResult(resdb::kFailed);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_SCENE (NAME, WALL_ID, DESKTOP_MODE, CLOSED_DESKTOP_MODE, CLOSED_WND_TYPE, CLEAR_AREA, "
        "CUBE_DESKTOP_MODE, EXTRA, MDEVICE_VIDEO_CLOSE, MDEVICE_AUDIO_CLOSE, OID, GROUPID) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    BindSceneColumns(stmt, *scene);
    stmt.Bind(12, groupOid);
    stmt.ExecDML();
    // The grant is part of the same write: if it fails, the new scene row is undone too, and a
    // restricted user is not left with a scene he cannot see.
    if (!IsAdmin(userOid) && CUserRightTable().GrantResources(db, userOid, Type(), {scene->oid}).Failed())
      return DbResult(resdb::kFailed);
    WriteChildRows([&] {
      DeleteSceneChildren(db, scene->oid);  // rows left by an earlier scene of this OID are not this scene's
      WriteSceneWindows(db, scene->oid, scene->wallid, scene->window);
      WriteSceneSubwalls(db, scene->oid, scene->slavemode);
    });
    return DbResult(resdb::kOk);
  });
}

// The child rows are deleted by the OID as stored, which may differ in case from the record's.
// Passing userOid withdraws that user's grant in the same write. A scene has no members, so the
// list of removed rows is left untouched.
RESULT_PAIR CModeResourceTable::Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  return DeleteWithChildRows(
      db, record->oid, groupOut, [&](const std::string& oid) { DeleteSceneChildren(db, oid); }, userOid);
}
