/*
 * Wraps the system calls that change files so that a process-wide hook can make them fail. A
 * wrapper first asks the hook through Allowed; a refusal leaves the hook's value in errno and
 * returns failure, so callers meet it like a real error. Calls let through run under Retrying,
 * except close, and WriteAllAt builds a full write from repeated pwrite calls.
 */
#include "files/write_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace kelmarin::writecalls {
namespace {

WriteFaultHook& Hook() {
  // Built on first use, so it does not depend on the order of static initialisation across files.
  static WriteFaultHook hook;
  return hook;
}

// True when the hook lets the call go ahead; otherwise errno holds its answer.
bool Allowed(WriteCall call) {
  const WriteFaultHook& hook = Hook();
  if (!hook) return true;
  const int error = hook(call);
  if (error == 0) return true;
  errno = error;
  return false;
}

// The hook is asked before this loop, so a call repeated after EINTR is not a new point for it.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

std::string_view WriteCallName(WriteCall call) {
  switch (call) {
    case WriteCall::Create: return "create";
    case WriteCall::OpenForUpdate: return "open for update";
    case WriteCall::OpenFolder: return "open folder";
    case WriteCall::Write: return "write";
    case WriteCall::Sync: return "sync";
    case WriteCall::Close: return "close";
    case WriteCall::ChangeMode: return "change mode";
    case WriteCall::Rename: return "rename";
  }
  return "?";
}

void SetWriteFaultHook(WriteFaultHook hook) { Hook() = std::move(hook); }

int CreateExclusive(const char* path, mode_t mode) {
  if (!Allowed(WriteCall::Create)) return -1;
  return Retrying([&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
}

int OpenForUpdate(const char* path) {
  if (!Allowed(WriteCall::OpenForUpdate)) return -1;
  return Retrying([&] { return ::open(path, O_WRONLY | O_CLOEXEC); });
}

int OpenFolder(const char* path) {
  if (!Allowed(WriteCall::OpenFolder)) return -1;
  return Retrying([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

int Sync(int fd) {
  if (!Allowed(WriteCall::Sync)) return -1;
  return Retrying([&] { return ::fsync(fd); });
}

int SyncFileSystem(int fd) {
  // Shares its WriteCall value with Sync, so a hook cannot tell the two apart.
  if (!Allowed(WriteCall::Sync)) return -1;
  return Retrying([&] { return ::syncfs(fd); });
}

int Close(int fd) {
  if (!Allowed(WriteCall::Close)) {
    // The descriptor is let go all the same, as a failing close lets it go.
    const int error = errno;
    ::close(fd);
    // The real close may overwrite errno, so the hook's value is put back.
    errno = error;
    return -1;
  }
  // A close interrupted by a signal has still released the descriptor on
  // Linux; it is not retried.
  return ::close(fd);
}

int ChangeMode(int fd, mode_t mode) {
  if (!Allowed(WriteCall::ChangeMode)) return -1;
  return Retrying([&] { return ::fchmod(fd, mode); });
}

int Rename(const char* from, const char* to) {
  if (!Allowed(WriteCall::Rename)) return -1;
  return Retrying([&] { return ::rename(from, to); });
}

// A short pwrite moves done forward and the loop goes on: of 10 bytes at offset 100, 4 taken leave
// 6 for offset 104. A size of 0 makes no call and succeeds.
bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset, std::size_t* written) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (done < size) {
    if (!Allowed(WriteCall::Write)) {
      ok = false;
      break;
    }
    const ssize_t got =
        Retrying([&] { return ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done)); });
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) {
      // No progress and no reason given: a device that takes nothing more.
      errno = EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // Set on success and failure alike; PatchFileInPlace tells from it whether the file changed.
  if (written != nullptr) *written = done;
  return ok;
}

}  // namespace kelmarin::writecalls
