#include "loader/image/image_cli.h"

namespace loader::image {

int RunCardImageCli(int, char**) { return -1; }

}  // namespace loader::image
