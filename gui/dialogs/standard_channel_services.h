#pragma once
// The adapters through which the channel views and the device and wall dialogs reach the real subsystems:
// the resource manager (as the local administrator), the display-unit library binding, the machine's
// serial ports and message-box questions.
#include <filesystem>

#include "gui/channel_services.h"

class CLORQResourceMgr;
class CCubeSDKDll;

class CResourceManagerServices : public IResourceService, public IResourceEditor {
 public:
  explicit CResourceManagerServices(CLORQResourceMgr& manager) : manager_(manager) {}
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override;
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override;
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

class CMessageBoxQuestions : public IOperatorQuestions {
 public:
  bool Confirm(QWidget* owner, const std::string& text) override;
  void Beep() override;
};
