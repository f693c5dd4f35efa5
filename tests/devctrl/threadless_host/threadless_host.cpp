// Starts the script process that lies beside it (zemb_script_host in its own folder) with no thread to spare: its
// process limit (RLIMIT_NPROC) is 1, the process itself. Root is not held to that limit, so as root it first
// becomes nobody. Exits with 126 when the limit holds no one here (a thread could still be started).
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr int kLimitHoldsNoOne = 126;
constexpr int kNotStarted = 127;

void* Nothing(void*) { return nullptr; }

}  // namespace

int main(int, char** argv) {
  std::error_code error;
  const std::filesystem::path host = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
                                     "zemb_script_host";
  if (error) return kNotStarted;
  if (::getuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t user = nobody ? nobody->pw_uid : 65534;
    const gid_t group = nobody ? nobody->pw_gid : 65534;
    // The limit comes after the change of user: set before it, a user over its limit could not exec.
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) return kNotStarted;
  }
  const rlimit one{1, 1};
  if (::setrlimit(RLIMIT_NPROC, &one) != 0) return kNotStarted;
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, Nothing, nullptr) == 0) {
    ::pthread_join(thread, nullptr);
    return kLimitHoldsNoOne;
  }
  ::execv(host.c_str(), argv);
  return kNotStarted;
}
