#include "support/Failure.h"

#include <string>

namespace korvel {

void NotBuiltYet(const char* what, std::source_location where) {
  const std::string message = std::string(what) + " is not built yet";
  ReportFailure(where.file_name(), static_cast<int32_t>(where.line()), "0", message.c_str(),
                where.function_name());
}

}  // namespace korvel
