/*
 * Replaces and removes whole files, changing the target only in one last step. Both replacing
 * functions fill a temporary file in the target's own folder, set its mode, flush and close it,
 * and only then rename it over the target. ReplaceFileInFolder and RemoveFileInFolder name entries
 * relative to one open folder, while ReplaceFileAtomically works on paths and leaves cleanup to
 * TempFile. Failures return false with a text mostly built from errno, which must be read before a
 * cleanup call can change it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/file_descriptor.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return false;
}

std::string Describe(const char* step, const fs::path& path, int err) {
  return std::string(step) + " " + path.string() + ": " + std::strerror(err);
}

// One write may take only part of the bytes, so the loop goes on with the rest: of 10 bytes with 4
// written, 6 are left. Empty content succeeds without a write, and after false errno is still that
// of the failed write.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Closes and removes the temporary file unless it was renamed into place.
class TempFile {
 public:
  // mkstemp writes the unique text into name_ itself, so name_ must stay declared before fd_,
  // which is initialised after it.
  explicit TempFile(std::string pattern) : name_(std::move(pattern)), fd_(::mkstemp(name_.data())) {
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    Close();
    if (created_ && !renamed_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Created() const { return created_; }
  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }
  bool Close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // Cleared even when close failed, so that the destructor does not close a number that may by
    // then belong to another file.
    fd_ = -1;
    return rc == 0;
  }
  void Renamed() { renamed_ = true; }

 private:
  std::string name_;
  int fd_;
  bool created_ = false;
  bool renamed_ = false;
};


bool IsPlainName(std::string_view name) {
  // The length 2 keeps the zero byte in the searched set; a name holding one would be cut short at
  // c_str().
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The folder itself, refusing a symbolic link in its place.
int OpenFolderNoFollow(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
}  // namespace

bool ReplaceFileInFolder(const fs::path& folder, std::string_view name, std::string_view content, std::string* error,
                         unsigned newFileMode) {
  const std::string file(name);
  if (!IsPlainName(name)) return Fail(error, "\"" + file + "\" is no plain file name");
  FileDescriptor dir(OpenFolderNoFollow(folder));
  if (dir.get() < 0) return Fail(error, Describe("cannot open the folder", folder, errno));

  // This process's id and a number of its own make the name unique; one left by an earlier process that
  // had the same id is skipped.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = std::string(kTemporaryMarker) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // O_EXCL makes a taken name fail with EEXIST: if .tmp-812-0 is left over, the next try is
    // .tmp-812-1.
    fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return Fail(error, Describe("cannot create a file in", folder, errno));
  FileDescriptor out(fd);
  const auto failWith = [&](const char* step) {
    // Saved first, as unlinkat may overwrite it.
    const int err = errno;
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return Fail(error, Describe(step, folder / file, err));
  };
  // Flushed before the rename, so that after a crash the name does not lead to data that never
  // reached the disk.
  if (::fchmod(out.get(), static_cast<mode_t>(newFileMode)) != 0 || !WriteAll(out.get(), content) ||
      ::fsync(out.get()) != 0 || !out.Close()) {
    return failWith("cannot write");
  }
  // rename replaces an entry of that name, a link included, and never follows it.
  if (::renameat(dir.get(), temp.c_str(), dir.get(), file.c_str()) != 0) return failWith("cannot replace");
  ::fsync(dir.get());
  return true;
}

bool RemoveFileInFolder(const fs::path& folder, std::string_view name, std::string* error) {
  const std::string file(name);
  if (!IsPlainName(name)) return Fail(error, "\"" + file + "\" is no plain file name");
  FileDescriptor dir(OpenFolderNoFollow(folder));
  if (dir.get() < 0) {
    // Without the folder there is no entry either.
    if (errno == ENOENT) return true;
    return Fail(error, Describe("cannot open the folder", folder, errno));
  }
  if (::unlinkat(dir.get(), file.c_str(), 0) != 0 && errno != ENOENT) {
    return Fail(error, Describe("cannot remove", folder / file, errno));
  }
  return true;
}

bool ReplaceFileAtomically(const fs::path& given, std::string_view content, std::string* error, unsigned newFileMode) {
  std::error_code ec;
  // A symbolic link stays in place; the file it names is replaced.
  fs::path path = given;
  if (fs::is_symlink(fs::symlink_status(given, ec))) {
    // Resolved first, because a rename onto the link would replace the link itself.
    path = fs::weakly_canonical(given, ec);
    if (ec) return Fail(error, given.string() + ": " + ec.message());
  }
  fs::file_status status = fs::status(path, ec);
  bool exists = fs::exists(status);
  // rename asks for write permission on the folder, not on the file, so only this check spares a
  // file of mode 0444.
  if (exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return Fail(error, path.string() + " is read-only");
  }
  // The same folder keeps both names on one file system, which rename needs; a bare "a.txt" uses
  // ".".
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  TempFile temp((folder / (path.filename().string() + kTemporaryMarker + std::to_string(::getpid()) + "-XXXXXX")).string());
  if (!temp.Created()) return Fail(error, Describe("cannot create a file beside", path, errno));

  // Keep the permissions of the file being replaced.
  mode_t mode = exists ? static_cast<mode_t>(status.permissions() & fs::perms::all) : static_cast<mode_t>(newFileMode);
  if (::fchmod(temp.Fd(), mode) != 0 || !WriteAll(temp.Fd(), content) || ::fsync(temp.Fd()) != 0) {
    return Fail(error, Describe("cannot write", temp.Name(), errno));
  }
  if (!temp.Close()) return Fail(error, Describe("cannot write", temp.Name(), errno));
  if (::rename(temp.Name().c_str(), path.c_str()) != 0) {
    return Fail(error, Describe("cannot replace", path, errno));
  }
  temp.Renamed();
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a folder that cannot be opened is no failure.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace platform
