#pragma once
// What the plan, scene and matrix-script dialogs need beyond the views' services: the matrix models'
// scripts, applying and capturing scenes on the walls, the resource picker and the beep of a refused entry. The application plugs in adapters to the real subsystems; tests plug in fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/window_records.h"
#include "gui/view_services.h"

struct MODE_RESOURCE;
class QDialog;
class QWidget;

// The matrix models' switch scripts (keyed data "SCRIPT_MATRIX": model, script).
using MATRIX_SCRIPT_ROWS = std::vector<std::pair<std::string, std::string>>;
class IMatrixScriptStore {
 public:
  virtual ~IMatrixScriptStore() = default;
  // The matrix models, in the store's order.
  virtual std::vector<std::string> EnumMatrixModels() = 0;
  // The stored scripts of these models (models compared without case); missing ones are left out.
  virtual MATRIX_SCRIPT_ROWS GetScripts(const std::vector<std::string>& models) = 0;
  virtual RESULT_PAIR SetScripts(const MATRIX_SCRIPT_ROWS& rows) = 0;
  virtual RESULT_PAIR DeleteScripts(const std::vector<std::string>& models) = 0;
};

// Scenes on the walls: the wall manager and wall engines, on behalf of the local administrator.
class ISceneService {
 public:
  virtual ~ISceneService() = default;
  // Applies the scene to its wall under the wall's lock taken for reading. nullopt: no engine has the
  // scene's wall, nothing was done.
  virtual std::optional<RESULT_PAIR> ApplyScene(const MODE_RESOURCE& scene) = 0;
  // A copy of the windows open on the wall, taken under the wall's lock for reading; nullopt when no
  // engine has that wall.
  virtual std::optional<std::vector<LORQ_WINDOW>> CaptureWindows(const std::string& wallOid) = 0;
};

// Every pointer that a dialog uses is set and outlives the dialog. The resource service is called from the
// operator thread and, for GetResource, from a plan's runner thread: its adapter must allow both.
struct DIALOG_SERVICES {
  IResourceService* resources = nullptr;
  ISceneService* scenes = nullptr;
  IResourcePicker* picker = nullptr;
  INotifier* notifier = nullptr;
  IBeeper* beeper = nullptr;
  IMatrixScriptStore* scripts = nullptr;
  std::string language = "chs";
  // Runs a dialog modally and returns its result; exec() when unset. Tests drive the dialog instead.
  std::function<int(QDialog&)> runDialog;
};

// The dialog run as the services say.
int RunModalDialog(const DIALOG_SERVICES& services, QDialog& dialog);

// Stores one record in the group; the outcome of the request.
RESULT_PAIR AddRecord(IResourceService& resources, const std::string& groupOid, const LORQ_RESOURCE_PTR& record);
