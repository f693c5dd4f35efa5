/*
 * Builds one shared record on the first call. Initialisation of the static runs once even when
 * threads race, and every caller gets the same object.
 */
#include "server/local_admin_user.h"

#include "core/type_codes.h"

const std::shared_ptr<INNER_ONLINE_USER_RESOURCE>& LocalAdminUser() {
  static const std::shared_ptr<INNER_ONLINE_USER_RESOURCE> user = [] {
    auto record = std::make_shared<INNER_ONLINE_USER_RESOURCE>(kLocalOperatorConnection);
    record->oid = "ZEMB_CLIENT.admin";
    record->type = restype::kUser;
    record->name = "admin";
    record->level = -1;
    return record;
  }();
  return user;
}
