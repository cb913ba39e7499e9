#pragma once
// The shop-wide options (GlobalOptions) and memos (GlobalMemos) as the
// scheduler reads and writes them. Kept behind these four calls so that they
// can hand on to the settings module's shop-wide store once it exists.
#include "core/Variant.h"
#include <QString>

namespace globalstore {
// The stored value as text, or the default unchanged when there is no row.
rt::Variant GetGlobalSetting(const QString &property, const rt::Variant &def);
QString GetGlobalMemo(const QString &property, const rt::Variant &def);
void SaveGlobalSetting(const QString &property, const rt::Variant &value);
void SaveGlobalMemo(const QString &property, const QString &text);
// The same saves inside a setup dialog's one transaction: a database error
// is raised (ado::Error), so that the dialog undoes the whole save.
void WriteGlobalSetting(const QString &property, const rt::Variant &value);
void WriteGlobalMemo(const QString &property, const QString &text);
// A memo read by an unattended run: a database error is raised (ado::Error).
QString ReadGlobalMemo(const QString &property, const rt::Variant &def);
} // namespace globalstore
