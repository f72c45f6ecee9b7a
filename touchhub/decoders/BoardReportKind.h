#pragma once

// What ReportKind tells the base loop's dispatch; any other value is a key code.
enum BoardReportKind
{
    REPORT_NONE = -1,          // the base's own ReportKind: no kind
    REPORT_TOUCH_T = 0,        // OnTouchT
    REPORT_TOUCH_S = 1,        // OnTouchS
    REPORT_RELEASE_T = 2,      // OnReleaseT
    REPORT_RELEASE_S = 3,      // OnReleaseS
    REPORT_FRONT_KEY = 4,      // OnFrontKey
    REPORT_BACK_KEY = 5,       // OnBackKey
    REPORT_SIZE = 6,           // OnSizeReport
    REPORT_KIND7 = 7,          // OnReportKind7
    REPORT_KIND8 = 8,          // OnReportKind8
    REPORT_KIND9 = 9,          // OnReportKind9
    REPORT_OWN_LOOP = 10,      // the classes of their own read loop, which never ask; in the usual routing a hard key code
};
