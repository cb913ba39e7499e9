#pragma once
// The modes of the program's state files, set explicitly whatever the
// process's umask (a copy started as root with umask 022 would otherwise
// leave them readable by every account). The machine-wide state is shared
// by the service and the desktop users through its group and gives nothing
// to others.
#include <QFileDevice>
#include <QString>

namespace statefiles {

// Settings files, the security database and the lock files beside them:
// rw-rw----.
constexpr QFileDevice::Permissions kShared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup;
// The stored credentials' pass phrase: rw-r-----.
constexpr QFileDevice::Permissions kPassPhrase = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadGroup;
// A copy's own caches and working copies: rw-------.
constexpr QFileDevice::Permissions kCache = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser;

// The same as numeric modes for open(2) and fchmod(2).
constexpr unsigned kSharedMode = 0660;
constexpr unsigned kPassPhraseMode = 0640;
constexpr unsigned kCacheMode = 0600;

} // namespace statefiles
