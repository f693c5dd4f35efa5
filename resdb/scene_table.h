#pragma once
// Scenes (ZEMB_SCENE): the window layout of a wall, what to close and clear before it is applied, and
// the layouts of further walls (slave-mode entries, ZEMB_MODE_SUBWALL); every window is one SCENE_WINDOW
// row. A restricted user who creates a scene is granted it; deleting it withdraws his grant.
#include <map>
#include <string>
#include <vector>

#include "core/scene_records.h"
#include "resdb/resource_table.h"

class CModeResourceTable : public CLORQResourceTable {
 public:
  CModeResourceTable();

  // Both refuse ({-1, 0x40001}) a scene whose windows cannot all be stored apart: two windows of one wall
  // that agree in type, rectangle, desktop and z-order, or a further wall that is the scene's own wall,
  // empty, or named twice.
  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  // Wall id (compared with case) to the window list that receives that wall's windows.
  using WindowTargets = std::map<std::string, std::vector<MODE_WINDOW>*>;
  static void ReadSceneWindows(CppSQLite3DB& db, const std::string& wallId, WindowTargets& targets,
                               const std::string& sceneOid);
  static void ReadSceneSubwalls(CppSQLite3DB& db, std::vector<MODE_SUBWALL_ITEM>& slaveMode, WindowTargets& targets,
                                const std::string& sceneOid);
  static void DeleteSceneChildren(CppSQLite3DB& db, const std::string& sceneOid);
  static void WriteSceneWindows(CppSQLite3DB& db, const std::string& sceneOid, const std::string& wallId,
                                const std::vector<MODE_WINDOW>& windows);
  static void WriteSceneSubwalls(CppSQLite3DB& db, const std::string& sceneOid,
                                 const std::vector<MODE_SUBWALL_ITEM>& slaveMode);
};
