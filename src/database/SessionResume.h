#pragma once
// The session taken up again after the shop connections were opened anew
// (a lost server answering again, an embedded file put back or replaced).

#include <QtGlobal>

namespace mod35Session {

// Takes this session's liveness lock again on the new connection, or adds a
// new Session row when the old one is gone (another copy took the session
// for dead meanwhile, or the file is another copy of the database). The
// print file stays as it is. Raises ado::Error where the database fails.
void ResumeSession(qint32 sessionType);

} // namespace mod35Session
