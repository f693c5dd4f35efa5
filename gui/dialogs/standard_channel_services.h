#pragma once
// The adapters through which the channel views and the device and wall dialogs reach the real subsystems:
// the resource manager's changes (as the local administrator), the display-unit library binding, the
// machine's serial ports, the warning beep and the resource picker.
#include <filesystem>

#include "gui/channel_services.h"

class CLORQResourceMgr;
class CCubeSDKDll;

class CResourceManagerEditor : public IResourceEditor {
 public:
  explicit CResourceManagerEditor(CLORQResourceMgr& manager) : manager_(manager) {}
  // A batch in which any record failed counts as failed. Modifications are stored one record at a time.
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR ModifyResources(const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records) override;
  LORQ_RESOURCE_LIST QueryResources(std::int32_t type, const std::vector<std::string>& oids) override;
  std::vector<std::string> EnumXmlUiModels(std::int32_t type) override;

 private:
  CLORQResourceMgr& manager_;
};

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

class CSystemBeep : public IOperatorQuestions {
 public:
  void Beep() override;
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
