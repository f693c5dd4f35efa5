/*
 * Maps a resource-type code to a new table object, handed out through the common base class and
 * owned by the caller. No object is kept or shared here, so two calls with the same code give two
 * separate objects. The result is never null, since unlisted codes get the generic table.
 */
#include "resdb/table_factory.h"

#include "core/type_codes.h"
#include "resdb/cube_table.h"
#include "resdb/decollator_table.h"
#include "resdb/dvr_table.h"
#include "resdb/group_table.h"
#include "resdb/layout_table.h"
#include "resdb/matrix_tables.h"
#include "resdb/processor_table.h"
#include "resdb/resource_server_table.h"
#include "resdb/scene_table.h"
#include "resdb/scheme_table.h"
#include "resdb/signal_pool_table.h"
#include "resdb/signal_table.h"
#include "resdb/user_table.h"
#include "resdb/wall_table.h"

namespace resdb {
std::unique_ptr<CLORQResourceTable> CreateResourceTable(std::int32_t type) {
  switch (type) {
    case restype::kGroup: return std::make_unique<CGroupResourceTable>();
    case restype::kUser: return std::make_unique<CUserResourceTable>();
    case restype::kSignal: return std::make_unique<CSignalResourceTable>();
    // Several class names use another word than their type code, as here, so the pairing should be
    // read from this switch and not guessed from the names.
    case restype::kScene: return std::make_unique<CModeResourceTable>();
    case restype::kScheme: return std::make_unique<CPlanResourceTable>();
    case restype::kSignalPool: return std::make_unique<CSignalPoolResourceTable>();
    case restype::kWall: return std::make_unique<CWallResourceTable>();
    case restype::kMatrix: return std::make_unique<CMatrixResourceTable>();
    case restype::kMDevice: return std::make_unique<CMDeviceResourceTable>();
    case restype::kDvs: return std::make_unique<CDvsResourceTable>();
    case restype::kNDecollator: return std::make_unique<CNDecollatorResourceTable>();
    case restype::kDistributor: return std::make_unique<CDistributorResourceTable>();
    case restype::kProcessor: return std::make_unique<CProcessorResourceTable>();
    case restype::kUnit: return std::make_unique<CCubeResourceTable>();
    case restype::kPreview: return std::make_unique<CPreviewResourceTable>();
    case restype::kLabelBox: return std::make_unique<CMarkBoxResourceTable>();
    // This class is given the type code, as the generic table below is; the other classes are made
    // without it.
    case restype::kDvr: return std::make_unique<CDVRResourceTable>(type);
    case restype::kMDeviceLayout: return std::make_unique<CMDeviceLayoutResourceTable>();
    case restype::kResourceServer: return std::make_unique<C3RdResourceServerTable>();
    // The generic table has no type built in, so the code must be passed on for it to know which
    // type it stands for.
    default: return std::make_unique<CLORQResourceTable>(type);
  }
}
}  // namespace resdb
