#pragma once
// The client-platform link as the database's change-notice sink.
#include <memory>

#include "resdb/notice_link.h"

std::shared_ptr<IResNoticeLink> MakeRedundNoticeLink();
