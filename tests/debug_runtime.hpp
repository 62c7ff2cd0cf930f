// SPDX-License-Identifier: MIT
#pragma once

#ifdef _MSC_VER
#include <crtdbg.h>
#endif

// Microsoft's debug runtime reports a failed check in a dialog box that nobody
// will close. A test program without GoogleTest, which does this for its own,
// calls this first, so that the report goes to standard error, where CTest
// reads it. Elsewhere it does nothing.
inline void send_debug_reports_to_stderr()
{
#ifdef _MSC_VER
    _CrtSetReportMode(_CRT_ASSERT, _CRTDBG_MODE_FILE);
    _CrtSetReportFile(_CRT_ASSERT, _CRTDBG_FILE_STDERR);
#endif
}
