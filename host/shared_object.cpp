/*
 * Creates, opens and closes shared files, with flock telling a live object from a left-over one.
 * create() and open() both get a checked, private descriptor from open_file() and then try for an
 * exclusive lock, which is refused while anybody else holds one. A successful call ends with a
 * shared lock, kept until close().
 */
#include "shared_object.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

HostError SharedObject::open_file(const char* kind, const char* name, int flags) {
  if (!name || !*name || strchr(name, '/')) return HOST_ERROR_BAD_NAME;
  if (unsigned(snprintf(path, sizeof path, "/dev/shm/qel-%u-%s-%s", geteuid(), kind, name)) >= sizeof path)
    return HOST_ERROR_NAME_TOO_LONG;
  descriptor = ::open(path, flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (descriptor < 0) return last_error();
  struct stat status;
  if (fstat(descriptor, &status) || status.st_uid != geteuid() || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return HOST_ERROR_ACCESS_DENIED;
  }
  descriptor = make_private(descriptor);
  return descriptor < 0 ? HOST_ERROR_TOO_MANY_HANDLES : HOST_OK;
}

HostError SharedObject::create(const char* kind, const char* name, unsigned size) {
  if (HostError error = open_file(kind, name, O_CREAT)) return error;
  if (flock(descriptor, LOCK_EX | LOCK_NB)) {
    close_private(descriptor);
    return HOST_ERROR_ALREADY_EXISTS;
  }
  // Cutting the file to nothing first drops left-over contents, so the new bytes read as zero.
  if (ftruncate(descriptor, 0) || posix_fallocate(descriptor, 0, size)) {
    close();
    return HOST_ERROR_NO_MEMORY;
  }
  flock(descriptor, LOCK_SH);
  return HOST_OK;
}

HostError SharedObject::open(const char* kind, const char* name) {
  if (HostError error = open_file(kind, name, 0)) return error;
  // Getting this lock means that nobody uses the file, so close() removes it.
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
    close();
    return HOST_ERROR_FILE_NOT_FOUND;
  }
  flock(descriptor, LOCK_SH);
  return HOST_OK;
}

void SharedObject::close() {
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) unlink(path);
  close_private(descriptor);
}
