#pragma once

#include <memory>

#include "platform/page_view.h"

namespace platform::win32 {

// Page windows with the system's WebBrowser control, hosted through plain
// COM (OLE in-place activation). The loop thread must have OLE initialised
// (OleInitialize). Where the control cannot be made (no web engine, as
// under Wine without one) that is logged and there are no pages; where a
// view cannot be activated, that view stays empty.
std::unique_ptr<PageWindowMaker> createBrowserPageWindowMaker();

}  // namespace platform::win32
