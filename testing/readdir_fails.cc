// Preloaded into a program under test (LD_PRELOAD), makes every reading of a
// directory fail as a failing disk or an old 32-bit glibc's EOVERFLOW would.

// Both names are defined here, so neither may stand for the other; and so
// is getdents64, which a program that reads the batches itself calls.
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <sys/types.h>

#include <cerrno>

extern "C" {

struct dirent* readdir(DIR*) {
  errno = EIO;
  return nullptr;
}

struct dirent64* readdir64(DIR*) {
  errno = EIO;
  return nullptr;
}

ssize_t getdents64(int, void*, size_t) {
  errno = EIO;
  return -1;
}

}
