/*
 * Mounts a tiny FUSE file system on a given folder and records the id of each thread whose request
 * reaches it. The constructor hands the opened device to the kernel and starts a thread that polls
 * it, notes the asker and replies from fixed data. The set of askers is shared with the test's
 * threads under a mutex. The destructor wakes the serving thread through a pipe, joins it and then
 * unmounts.
 */
#pragma once
// A file system of one file, served by this test through FUSE on a thread of its own: it answers every request at
// once and lets the system keep nothing of what it answered, so that every look at the file (a stat) asks it, and it
// notes which threads asked. What asks it would wait on a network file system whose server stopped answering.
// Mounting needs root; Mounted() is false where it could not be mounted.
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_descriptor.h"

namespace test_support {

class AskedFileSystem {
 public:
  // A failed step returns early and leaves mounted_ false, with the thread not started. The
  // destructor copes with each of these half-built states.
  explicit AskedFileSystem(const std::filesystem::path& mountPoint) : point_(mountPoint) {
    std::filesystem::create_directories(point_);
    if (device_.get() < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
    // The rootmode is octal: 40000 is the directory type bit, which tells the kernel that the root
    // is a folder.
    const std::string options = "fd=" + std::to_string(device_.get()) + ",rootmode=40000,user_id=0,group_id=0";
    if (::mount("zemb-test", point_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return;
    mounted_ = true;
    serving_ = std::thread([this] { Serve(); });
  }
  ~AskedFileSystem() {
    if (serving_.joinable()) {
      (void)!::write(stop_[1], "x", 1);
      serving_.join();
    }
    // A lazy unmount detaches the folder at once even if something still holds it open, where a
    // plain one would fail as busy.
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
    for (const int end : stop_) {
      if (end >= 0) ::close(end);
    }
  }
  AskedFileSystem(const AskedFileSystem&) = delete;
  AskedFileSystem& operator=(const AskedFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  std::filesystem::path File() const { return point_ / "file"; }
  // Whether thread tid asked the file system anything.
  bool AskedBy(pid_t tid) const {
    std::lock_guard lock(mutex_);
    return askers_.count(tid) != 0;
  }

 private:
  // Node 1 is the root in FUSE, so the file takes the next number.
  static constexpr std::uint64_t kFile = 2;

  void Serve() {
    // The kernel fails a read whose buffer is too small for the largest request it may send, so
    // there are 128 KiB beyond the required minimum.
    std::vector<char> request(FUSE_MIN_READ_BUFFER + (1 << 17));
    for (;;) {
      pollfd ready[2] = {{device_.get(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0 && errno != EINTR) return;
      // The stop pipe is looked at before the device, so waiting requests cannot delay the end.
      if (ready[1].revents != 0) return;
      if (ready[0].revents == 0) continue;
      const ssize_t got = ::read(device_.get(), request.data(), request.size());
      // ENOENT means the request was withdrawn before it was read, so the loop goes on. Other
      // errors, such as ENODEV after an unmount, end the thread.
      if (got < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
      if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
      fuse_in_header in;
      std::memcpy(&in, request.data(), sizeof in);
      // The kernel's own requests may carry pid 0 and belong to no asker. The id is noted before
      // the answer goes out, so a thread that got its answer is already found by AskedBy.
      if (in.pid != 0) {
        std::lock_guard lock(mutex_);
        askers_.insert(static_cast<pid_t>(in.pid));
      }
      Answer(in, request.data() + sizeof in);
    }
  }

  void Answer(const fuse_in_header& in, const char* argument) {
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_in asked;
        std::memcpy(&asked, argument, sizeof asked);
        fuse_init_out init{};
        init.major = FUSE_KERNEL_VERSION;
        init.minor = FUSE_KERNEL_MINOR_VERSION;
        init.max_readahead = asked.max_readahead;
        init.max_write = 4096;
        init.time_gran = 1;
        return Reply(in, 0, &init, sizeof init);
      }
      case FUSE_LOOKUP: {
        if (in.nodeid != FUSE_ROOT_ID || std::strcmp(argument, "file") != 0) return Reply(in, -ENOENT);
        // The zeroed validity times make the kernel treat the name and attributes as expired at
        // once, so the next stat asks again.
        fuse_entry_out entry{};
        entry.nodeid = kFile;
        entry.attr = Attributes(kFile);
        return Reply(in, 0, &entry, sizeof entry);
      }
      case FUSE_GETATTR: {
        fuse_attr_out attributes{};
        attributes.attr = Attributes(in.nodeid);
        return Reply(in, 0, &attributes, sizeof attributes);
      }
      case FUSE_OPEN:
      case FUSE_OPENDIR: {
        const fuse_open_out opened{};
        return Reply(in, 0, &opened, sizeof opened);
      }
      case FUSE_FLUSH:
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR:
      case FUSE_DESTROY: return Reply(in, 0);
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT: return;  // none is answered
      default: return Reply(in, -ENOSYS);
    }
  }

  static fuse_attr Attributes(std::uint64_t node) {
    fuse_attr attributes{};
    attributes.ino = node;
    attributes.mode = node == kFile ? (S_IFREG | 0644) : (S_IFDIR | 0755);
    attributes.nlink = node == kFile ? 1 : 2;
    attributes.blksize = 4096;
    return attributes;
  }

  // error is 0 or a negative errno. The unique number ties the reply to its request, and the
  // kernel takes a reply as one write, so header and payload are joined in one buffer first.
  void Reply(const fuse_in_header& in, int error, const void* answer = nullptr, std::size_t size = 0) {
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + size);
    out.error = error;
    out.unique = in.unique;
    std::vector<char> reply(sizeof out + size);
    std::memcpy(reply.data(), &out, sizeof out);
    if (size != 0) std::memcpy(reply.data() + sizeof out, answer, size);
    (void)!::write(device_.get(), reply.data(), reply.size());
  }

  const std::filesystem::path point_;
  // Opened before the constructor's body runs, which checks the descriptor before mounting.
  platform::FileDescriptor device_{::open("/dev/fuse", O_RDWR | O_CLOEXEC)};
  int stop_[2] = {-1, -1};
  bool mounted_ = false;
  mutable std::mutex mutex_;
  std::set<pid_t> askers_;
  std::thread serving_;
};

}  // namespace test_support
