#pragma once
// Facts about the Linux computer and the running account, from the places
// Linux keeps them: /etc/os-release, the kernel, the user database.

#include <QMap>
#include <QString>

namespace sysinfo {

// The KEY=value pairs of an os-release file (quotes and escapes removed);
// empty when it cannot be read. The default is the system's file, with
// /usr/lib/os-release as the fallback the format prescribes.
QMap<QString, QString> osRelease(const QString &file = QString());

QString hostName();      // the computer's name (short form, without domain)
QString domainName();    // the DNS domain of the host, empty when none
QString userName();      // the effective user's login name from the user database
bool isSuperUser();      // the effective user is root
QString kernelVersion(); // for example 6.1.0-18-amd64
bool is64BitSystem();    // the kernel runs a 64-bit architecture

} // namespace sysinfo
