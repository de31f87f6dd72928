// How back ends in platform/ report a fault that the user should be able to
// find later (a settings file that could not be read, a missing session
// bus). The application installs a sink that writes such reports to its
// log; until then they go to standard error. Any thread may report.
#pragma once

#include <functional>
#include <string_view>

namespace lumo::platform {

using ReportSink = std::function<void(std::u16string_view message)>;

void setReportSink(ReportSink sink);
void report(std::u16string_view message);

}  // namespace lumo::platform
