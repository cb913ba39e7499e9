#pragma once
// Where the folders that the program knows by their classic special-folder
// numbers lie on Linux. Every answer is an absolute folder path with a
// trailing "/", or empty when Linux has no such folder.
//
// The roots follow the XDG base directories and the FHS, and each of them can
// be pointed elsewhere through the environment (tests and the demo run in a
// temporary folder that way):
//
//   per-user data      XDG_DATA_HOME      (default ~/.local/share)
//   per-user config    XDG_CONFIG_HOME    (default ~/.config)
//   per-user temp/cache XDG_CACHE_HOME    (default ~/.cache)
//   documents          XDG_DOCUMENTS_DIR  (default the user-dirs Documents folder)
//   desktop            XDG_DESKTOP_DIR    (default the user-dirs Desktop folder)
//   machine-wide state MDR_SHARED_DIR     (default /var/lib), shared by every
//                                         copy, every user and the service
//   installation       MDR_INSTALL_DIR    (default: <prefix>/share/mendora when
//                                         the program lies in <prefix>/bin and
//                                         that folder exists, else the folder
//                                         of the running program file)
//   home               HOME

#include <QString>

namespace knownfolders {

// The classic special-folder numbers the program asks for.
enum Csidl : int {
  Desktop = 0,          // the user's desktop
  Personal = 5,         // the user's documents
  CommonDesktop = 25,   // no Linux counterpart: empty
  AppData = 26,         // per-user config
  LocalAppData = 28,    // per-user data
  CommonAppData = 35,   // machine-wide state
  System = 37,          // system libraries
  ProgramFiles = 38,    // add-on programs
  Profile = 40,         // home
  SystemX86 = 41,       // system libraries
  CommonDocuments = 46, // no Linux counterpart: empty
};

// The folder of a special-folder number; empty for a number Linux lacks.
QString path(int csidl);

// The installation folder of the program (see above).
QString installationFolder();

// The folder of the running program file, whatever MDR_INSTALL_DIR says.
QString programFileFolder();

// The per-user temporary root (XDG_CACHE_HOME): per user, never the shared /tmp.
QString userTemp();

// The folder that plays the part of the Windows folder (system programs and
// libraries live below /usr).
QString windowsFolder();

} // namespace knownfolders
