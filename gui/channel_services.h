#pragma once
// What the channel lists, the device and channel view and the device and wall dialogs need beyond the
// view services: changes to stored resources, the display-unit library's model table and unit
// descriptions, the modal resource picker, the machine's serial ports and the warning beep.
// The application plugs in adapters to the real subsystems; tests plug in fakes.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "devctrl/cube_host_records.h"
#include "gui/view_services.h"
#include "server/resource_change.h"

class QWidget;

// The resource manager's changes, on behalf of the local administrator. Each call is one batch, stored
// whole or not at all.
class IResourceEditor {
 public:
  virtual ~IResourceEditor() = default;
  // New records only: an OID already stored fails.
  virtual RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) = 0;
  // Stored records; observers told, messages posted. A failure may leave the records before it changed.
  virtual RESULT_PAIR ModifyResources(const LORQ_RESOURCE_LIST& records) = 0;
  virtual RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records) = 0;
  // The changes in one transaction: all stored or none; observers told and messages posted after the
  // commit, change by change. One result per record, in order (the resource manager's StoreChanges).
  virtual RESULT_PAIR StoreChanges(const RESOURCE_CHANGE_LIST& changes, RESOURCE_OPRESULT_LIST& results) = 0;
  // The stored records (with details) of those OIDs that exist.
  virtual LORQ_RESOURCE_LIST QueryResources(std::int32_t type, const std::vector<std::string>& oids) = 0;
  // Model names with user-interface texts of the type, in natural order.
  virtual std::vector<std::string> EnumXmlUiModels(std::int32_t type) = 0;
};

// The display-unit library's descriptions.
class ICubeLibraryQueries {
 public:
  virtual ~ICubeLibraryQueries() = default;
  // The unit at that cell of a wall registered with the library; the result is also in the record.
  virtual RESULT_PAIR GetCubeChannelProperty(const std::string& wallOid, GRID_POINT cell, CUBE_HARDWAREINFO& info) = 0;
  // The library's model table, in its order; untouched on failure.
  virtual RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) = 0;
};

// "COM<n>" names of the serial ports this machine has, ascending.
class ISerialPortNames {
 public:
  virtual ~ISerialPortNames() = default;
  virtual std::vector<std::string> KnownPorts() = 0;
};

// Every pointer is set and outlives the views and dialogs that use it.
struct CHANNEL_SERVICES {
  IResourceService* resources = nullptr;
  IResourceEditor* editor = nullptr;
  ICubeLibraryQueries* cubes = nullptr;
  IResourcePicker* picker = nullptr;
  ISerialPortNames* ports = nullptr;
  INotifier* notifier = nullptr;
  IBeeper* beeper = nullptr;  // a field that does not read as a number
  std::string language = "chs";
};
