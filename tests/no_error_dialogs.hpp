// SPDX-License-Identifier: MIT
#pragma once

#ifdef _MSC_VER
#include <crtdbg.h>
#include <cstdlib>
#endif

// Microsoft's debug runtime reports a failed check, and an abort(), in a
// dialog box that nobody will close, so that a test run hangs. A test program
// without GoogleTest, which does this for its own, calls this first. Elsewhere
// it does nothing.
inline void send_debug_reports_to_stderr()
{
#ifdef _MSC_VER
    // Failed checks (_CRT_ASSERT, as the checked iterators report) and the
    // runtime's errors go to standard error, where CTest reads them. Outside
    // the debug runtime these are no-ops.
    static_cast<void>(_CrtSetReportMode(_CRT_ASSERT, _CRTDBG_MODE_FILE));
    static_cast<void>(_CrtSetReportFile(_CRT_ASSERT, _CRTDBG_FILE_STDERR));
    static_cast<void>(_CrtSetReportMode(_CRT_ERROR, _CRTDBG_MODE_FILE));
    static_cast<void>(_CrtSetReportFile(_CRT_ERROR, _CRTDBG_FILE_STDERR));
    // abort(), as after an uncaught exception, neither shows its "abort() has
    // been called" box nor hands the crash to Windows Error Reporting, which
    // has a dialog of its own: the test just fails.
    static_cast<void>(_set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT));
#endif
}
