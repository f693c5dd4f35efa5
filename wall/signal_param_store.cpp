/*
 * Looks up stored signal parameters through the main resource provider and hands the results over
 * only after the lookup succeeded.
 */
#include "wall/signal_param_store.h"

#include "resdb/resdb_provider.h"
#include "server/resource_mgr.h"

bool CProviderSignalParams::GetSignalParams(const std::string& source, const SIGNAL_PARAM_KEY& key,
                                            std::string& paramFile, SIGNAL_PARAM_LIST& out) {
  const auto provider = resources_.MainProvider();
  if (!provider || !provider->Table().ResDBGetSignalParam) return false;
  // The lookup works on copies, so a failure leaves both paramFile and out as the caller had them.
  std::string file = paramFile;
  SIGNAL_PARAM_LIST found;
  if (!provider->Table().ResDBGetSignalParam(nullptr, source, key, file, found).Succeeded()) return false;
  out.insert(out.end(), found.begin(), found.end());
  paramFile = std::move(file);
  return true;
}
