/*
 * Forwards the requests of screen protection to the library object it was built with.
 */
#include "unitlib/library_screen_protect_host.h"

#include "unitlib/cube_library.h"
#include "unitlib/wall_factory.h"

void CLibraryScreenProtectHost::ApplyUnitOptions(CUBE_WALL& wall, const std::string& unit,
                                                 const CUBE_TEXT_PAIR_LIST& options) {
  // The interface returns nothing, so the results end here and the caller learns of no failed
  // option.
  RESULT_LIST discarded;
  library_.Engine().ApplyUnitOptions(unit, wall, options, discarded);
}

void CLibraryScreenProtectHost::NotifyHost(const std::string& notice) { library_.NotifyHost(notice); }

bool CLibraryScreenProtectHost::IsLcdModel(std::string_view model) const {
  return IsQebLcdModel(library_.ModelTable(), model) || IsLcd08Model(model);
}
