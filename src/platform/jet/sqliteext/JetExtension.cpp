// The entry point of the loadable extension: the same registration as every
// connection of the program gets (jet::registerFunctions), on the
// connection of the program that loads it.
#include "platform/jet/Jet.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int
sqlite3_mdrjet_init(sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  SQLITE_EXTENSION_INIT2(api);
  if (!jet::registerFunctions(db)) {
    if (error) {
      *error = sqlite3_mprintf("%s", "the Jet functions cannot be registered");
    }
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}
