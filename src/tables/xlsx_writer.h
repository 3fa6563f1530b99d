#pragma once
// The XLSX side of exportClassifiedTable (see table_export.h).

#include <string>

#include "tables/table_export.h"

namespace vornix {

Result<void> writeClassifiedXlsx(const NumberList& list, const Classifier& classifier, const std::string& path,
                                 const TableExportOptions& options, const WorkControl& control);

}  // namespace vornix
