/*
 * Supplies the program's window title and the version stamped at build time.
 */
#include "loader/table/file_version.h"

#include "loader/version.h"

namespace loader {

const char* const kApplicationTitle = "Заливка звукоимитатора";

std::string FileVersionText() { return SNDLOAD_FILE_VERSION; }

}  // namespace loader
