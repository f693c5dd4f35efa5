#pragma once
// The stored signal parameters of device channels, as the window engine reads them from the resource
// database.
#include <string>

#include "resdb/signal_param_key.h"

class CLORQResourceMgr;

class ISignalParamStore {
 public:
  virtual ~ISignalParamStore() = default;
  // Appends the parameters stored for the key and the source (a signal or device OID) in the parameter
  // file (empty: the source's own file) to out. True when the store was searched: paramFile then holds the
  // file searched, empty when the source names none.
  virtual bool GetSignalParams(const std::string& source, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                               SIGNAL_PARAM_LIST& out) = 0;
};

// Reads through the resource manager's main provider; nothing when it has none or lacks the entry.
class CProviderSignalParams : public ISignalParamStore {
 public:
  explicit CProviderSignalParams(CLORQResourceMgr& resources) : resources_(resources) {}
  bool GetSignalParams(const std::string& source, const SIGNAL_PARAM_KEY& key, std::string& paramFile,
                       SIGNAL_PARAM_LIST& out) override;

 private:
  CLORQResourceMgr& resources_;
};
