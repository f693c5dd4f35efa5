#pragma once
// The error of the SQLite wrapper: a result code and the message "<code name>[<code>]: <detail>".
#include <exception>
#include <string>
#include <string_view>

// Code of the wrapper's own errors (a statement without a compiled statement, a bad field index, ...).
inline constexpr int kCppSqliteError = 1000;

class CppSQLite3Exception : public std::exception {
 public:
  // extendedCode is SQLite's extended result code when known (for constraint failures), else the code.
  CppSQLite3Exception(int code, std::string_view detail, int extendedCode = -1);

  int Code() const { return code_; }
  int ExtendedCode() const { return extendedCode_; }
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // "SQLITE_BUSY" for 5, "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for codes without a name.
  static const char* CodeName(int code);

 private:
  int code_;
  int extendedCode_;
  std::string message_;
};
