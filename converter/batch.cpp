#include "converter/batch.h"
