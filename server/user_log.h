#pragma once
// The user-log record a store would keep for one client command, and the user-log store. The request
// dispatcher owns a store but nothing writes to it yet.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/result_pair.h"
#include "core/singleton.h"
#include "resdb/sqlite_manager.h"

struct INNER_USERLOG {
  virtual ~INNER_USERLOG() = default;
  // Writes the record's detail into a file of the given path; the base record has no detail.
  virtual void WriteXml(const std::string& path) const;
  // Writes the detail as one SQL text literal; the base writes the empty literal "''".
  virtual void WriteSqlText(std::ostream& out) const;

  std::uint32_t command = 0;  // the client command's identifier
  std::string userid;
  std::string username;
  RESULT_PAIR result;
  std::string time;
  std::shared_ptr<const void> request;
  std::shared_ptr<const void> reply;
};

// Writes text as an SQL literal: in single quotes, every quote inside doubled, so that the literal always
// ends where the text ends.
void WriteSqlLiteral(std::ostream& out, std::string_view text);

inline constexpr const char* kUserLogStoreFileName = "userlog.sql";

class CUserLogManager : public CSingleton<CUserLogManager>, public CSQLiteManager {
 public:
  CUserLogManager() = default;  // made and deleted by the request dispatcher
  ~CUserLogManager() override;

 private:
  bool opened = false;
  std::shared_ptr<const void> writer;  // empty
  std::string path;
};
