#pragma once
// A loaded shared object, closed when the object dies.
#include <filesystem>
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  // Empty path: the running program itself (its exported functions).
  explicit DynamicLibrary(const std::filesystem::path& file);
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }  // why loading failed
  void* Symbol(const char* name) const;                // null when missing
  template <typename F>
  F Function(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
