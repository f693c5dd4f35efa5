#pragma once
// Controllers of devices that no matrix script drives: CErrorController answers every operation with
// {0x3008, 0x10001} (no usable controller); CQueltEPController switches the channels of the maker's EP
// processors through the processor manager.
#include <mutex>

#include "devctrl/device_controller.h"

class CProcessorMgr;

inline constexpr RESULT_PAIR kNoUsableController{0x3008, result_module::kServer};

class CErrorController : public CDeviceController {
 public:
  std::string GetModel() override { return {}; }
  RESULT_PAIR Attach(const LORQ_RESOURCE_PTR&) override { return kNoUsableController; }
  RESULT_PAIR SetScript(const std::string&) override { return kNoUsableController; }
  RESULT_PAIR Reserved3(std::uint32_t) override { return kNoUsableController; }
  RESULT_PAIR Switch(const SWITCH_ROUTES&, std::uint32_t, std::uint32_t*) override { return kNoUsableController; }
  RESULT_PAIR Release(const SWITCH_ROUTES&, std::uint32_t) override { return kNoUsableController; }
  RESULT_PAIR Reserved6(std::uint32_t) override { return kNoUsableController; }
  RESULT_PAIR Reserved7(std::uint32_t) override { return kNoUsableController; }
  RESULT_PAIR Reserved8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return kNoUsableController;
  }
  RESULT_PAIR Reserved9(std::uint32_t, std::uint32_t, std::uint32_t) override { return kNoUsableController; }
  RESULT_PAIR Reserved10(std::uint32_t, std::uint32_t) override { return kNoUsableController; }
};

class CQueltEPController : public CErrorController {
 public:
  explicit CQueltEPController(CProcessorMgr& processors) : processors_(processors) {}

  // Keeps the device's OID, the processor's name. {0, 0x10001}.
  RESULT_PAIR Attach(const LORQ_RESOURCE_PTR& resource) override;
  RESULT_PAIR SetScript(const std::string&) override { return kDone; }
  RESULT_PAIR Reserved3(std::uint32_t) override { return kDone; }
  // Switches each input to its outputs on the processor, in ascending input order; results and delay are
  // left alone. {0, 0x10001}.
  RESULT_PAIR Switch(const SWITCH_ROUTES& routes, std::uint32_t context, std::uint32_t* delayMs) override;
  RESULT_PAIR Release(const SWITCH_ROUTES&, std::uint32_t) override { return kDone; }
  RESULT_PAIR Reserved6(std::uint32_t) override { return kDone; }
  RESULT_PAIR Reserved7(std::uint32_t) override { return kDone; }

  std::string Oid() const;

 private:
  static constexpr RESULT_PAIR kDone{0, result_module::kServer};
  CProcessorMgr& processors_;
  mutable std::mutex lock_;
  std::string oid_;
};
