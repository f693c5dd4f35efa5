/*
 * Writes log text as SQL literals and closes an opened store at destruction.
 */
#include "server/user_log.h"

void INNER_USERLOG::WriteXml(const std::string&) const {}

void INNER_USERLOG::WriteSqlText(std::ostream& out) const { out << "''"; }

void WriteSqlLiteral(std::ostream& out, std::string_view text) {
  out << '\'';
  for (char c : text) {
    // The text it's comes out as 'it''s'.
    if (c == '\'') out << '\'';
    out << c;
  }
  out << '\'';
}

CUserLogManager::~CUserLogManager() {
  if (opened) db_.Close();
}
