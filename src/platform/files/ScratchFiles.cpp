/*
 * Tries a nameless open first, then falls back to a named temporary file that is unlinked while
 * its descriptor stays open, keeping the data reachable.
 */
#include "platform/files/ScratchFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace scratchfiles {

int openNameless(const QByteArray &folder, const char *stem) {
  int fd = -1;
#ifdef O_TMPFILE
  fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    QByteArray name = folder + '/' + stem + ".XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::unlink(name.constData());
    }
  }
  return fd;
}

} // namespace scratchfiles
