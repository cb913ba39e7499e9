/*
 * Passes the file check and the deletion of the stored path to gFiles().
 */
#include "messaging/clsMessageAttachment.h"

#include "environment/clsFiles.h"

bool clsMessageAttachment::DoesFileExist() const {
  return gFiles().DoesFileExist(filename_);
}

void clsMessageAttachment::DeleteFile() const {
  gFiles().DeleteFileIfItExists(filename_);
}
