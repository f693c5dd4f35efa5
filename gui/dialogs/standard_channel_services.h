#pragma once
// The adapters through which the channel views and the device and wall dialogs reach the real subsystems:
// the display-unit library binding, the machine's serial ports and the resource picker.
// The resource manager's changes come through the application's resource adapter.
#include <filesystem>

#include "gui/channel_services.h"

class CCubeSDKDll;

class CCubeLibraryBinding : public ICubeLibraryQueries {
 public:
  explicit CCubeLibraryBinding(CCubeSDKDll& library) : library_(library) {}
  RESULT_PAIR GetCubeChannelProperty(const std::string& wallOid, GRID_POINT cell, CUBE_HARDWAREINFO& info) override;
  RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models) override;

 private:
  CCubeSDKDll& library_;
};

class CSystemSerialPorts : public ISerialPortNames {
 public:
  explicit CSystemSerialPorts(std::filesystem::path configIni) : configIni_(std::move(configIni)) {}
  std::vector<std::string> KnownPorts() override;

 private:
  std::filesystem::path configIni_;
};

// The resource picker dialog of the views.
class CResourcePickerDialog : public IResourcePicker {
 public:
  explicit CResourcePickerDialog(const VIEW_SERVICES& views) : views_(views) {}
  LORQ_RESOURCE_LIST PickResources(QWidget* owner, std::int32_t type, const std::set<std::int32_t>& kinds,
                                   bool multiple) override;

 private:
  VIEW_SERVICES views_;
};
