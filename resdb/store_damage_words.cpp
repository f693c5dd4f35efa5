/*
 * Tells from a file's first bytes whether it can be an SQLite database, and builds the lines shown
 * for a store that does not open or is damaged. HoldsNoDatabase looks at the file itself, without
 * SQLite and without writing to it; the line builders only join strings, the English text first
 * and the Chinese second. They share no state, so they may be called in any order.
 */
#include "resdb/store_damage_words.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/shell_word.h"

namespace resdb {
namespace {
constexpr char kSqliteHeader[] = "SQLite format 3";  // with its NUL, the first 16 bytes of every database
}

bool HoldsNoDatabase(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when path names a FIFO, which the
  // regular-file test below then turns away.
  const platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  // False here also means "cannot tell": a path that does not open or is no regular file is not
  // called a foreign file.
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return false;
  char header[sizeof kSqliteHeader] = {};
  const ssize_t read = ::pread(fd.get(), header, sizeof header, 0);
  if (read < 0) return false;
  // A file of 1 to 15 bytes cannot hold the header, so a short read counts as no database.
  return static_cast<std::size_t>(read) < sizeof header || std::memcmp(header, kSqliteHeader, sizeof header) != 0;
}

platform::WORDS NotAStoreLine(const std::string& path) {
  const std::string file = platform::ShellWord(path);
  // The suffix is added before quoting, so that path and suffix form one shell word.
  const std::string aside = "mv " + file + " " + platform::ShellWord(path + ".aside");
  return {"the resource store " + path + " is no store: it does not begin as an SQLite database does (a file of "
              "another kind, or a store overwritten from its start); put the store back from a backup, or move this "
              "file aside (" + aside + ") and start the program again, which makes a new, empty store",
          "资源库 " + path + " 不是资源库：它的开头不是 SQLite 数据库的开头（另一种文件，或从开头被覆盖的资源库）；请从备份"
              "恢复资源库，或把此文件移开（" + aside + "）后重新启动程序，程序会新建一个空的资源库"};
}

platform::WORDS CannotOpenLine(const std::string& path, const platform::WORDS& why) {
  return platform::WORDS{"the resource store " + path + " cannot be opened: ", "资源库 " + path + " 无法打开："} + why;
}

platform::WORDS MissingTablesLine(const std::string& path, const std::string& names) {
  return {"the resource store " + path + " is damaged: it has no table " + names +
              "; what belongs there can be neither read nor stored",
          "资源库 " + path + " 已损坏：缺少表 " + names + "；其中的内容既无法读取也无法保存"};
}

platform::WORDS MissingColumnsLine(const std::string& path, const std::string& names) {
  return {"the resource store " + path + " is damaged: it has no column " + names +
              "; the rows of those tables can be neither read nor stored whole",
          "资源库 " + path + " 已损坏：缺少列 " + names + "；这些表的行无法完整读取或保存"};
}

platform::WORDS FailedQuickCheckLine(const std::string& path, const std::string& finding) {
  return {"the resource store " + path + " is damaged: SQLite's quick check finds \"" + finding +
              "\"; what can be read of it is shown, and nothing is stored into it in this run",
          "资源库 " + path + " 已损坏：SQLite 的快速检查发现“" + finding + "”；显示其中能读出的内容，本次运行不会向其中保存任何内容"};
}

}  // namespace resdb
